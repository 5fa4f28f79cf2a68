// The store where the registry is a file of its own.
#ifndef _WIN32

#include <filesystem>

#include <gtest/gtest.h>

#include "platform/registry/hive_file.h"
#include "platform/registry/testing/temporary_hive.h"
#include "windows/src/settings_store/settings_store.h"

namespace horavanta::windows {
namespace {

namespace registry = platform::registry;
using core::BUILTIN_OPTIONS;
using core::Settings;

class SettingsStoreFileTest : public ::testing::Test {
protected:
    registry::testing::TemporaryHive hive;
};

TEST_F(SettingsStoreFileTest, TheHiveNamesTheFacesKey)
{
    ASSERT_TRUE(save_settings("Velmora", BUILTIN_OPTIONS, Settings { { "size", 75 } }).has_value());
    EXPECT_EQ(hive.read_file(hive.file()),
        "Windows Registry Editor Version 5.00\n\n"
        "[HKEY_CURRENT_USER\\Software]\n\n"
        "[HKEY_CURRENT_USER\\Software\\Horavanta]\n\n"
        "[HKEY_CURRENT_USER\\Software\\Horavanta\\Velmora]\n"
        "\"size\"=dword:0000004b\n\n");
}

TEST_F(SettingsStoreFileTest, ADamagedFileLoadsEmptyAndIsKeptAsideOnSave)
{
    const std::string damaged = "Windows Registry Editor Version 5.00\n\n"
                                "[HKEY_CURRENT_USER\\Software\\Horavanta\\Velmora]\n"
                                "\"size\"=dword:0000004b\n"
                                "\"glass\"=dwo";
    hive.write_file(hive.file(), damaged);
    EXPECT_TRUE(load_settings("Velmora", BUILTIN_OPTIONS).empty());
    ASSERT_TRUE(save_settings("Velmora", BUILTIN_OPTIONS, Settings { { "glass", true } }).has_value());
    EXPECT_EQ(hive.read_file(hive.file() + ".damaged"), damaged);
    EXPECT_EQ(load_settings("Velmora", BUILTIN_OPTIONS), (Settings { { "glass", true } }));
}

TEST_F(SettingsStoreFileTest, OtherKeysSurviveASave)
{
    const std::string other = "[HKEY_CURRENT_USER\\Software\\Someone\\Else]\n"
                              "\"path\"=hex(2):25,00,48,00,00,00\n"
                              "@=\"default\"\n\n";
    hive.write_file(hive.file(), "Windows Registry Editor Version 5.00\n\n" + other);
    ASSERT_TRUE(save_settings("Velmora", BUILTIN_OPTIONS, Settings { { "glass", true } }).has_value());
    std::string text = hive.read_file(hive.file());
    EXPECT_TRUE(text.starts_with("Windows Registry Editor Version 5.00\n\n" + other)) << text;
}

TEST_F(SettingsStoreFileTest, ASaveInterruptedBeforeTheRenameLeavesTheOldSettings)
{
    Settings before { { "size", 60 }, { "seconds", false } };
    ASSERT_TRUE(save_settings("Velmora", BUILTIN_OPTIONS, before).has_value());
    std::string file_before = hive.read_file(hive.file());
    // The first half of a later save, then the crash.
    ASSERT_TRUE(registry::hive::write_temporary(hive.file(), "Windows Registry Editor Version 5.00\n\n").has_value());
    EXPECT_EQ(hive.read_file(hive.file()), file_before);
    EXPECT_EQ(load_settings("Velmora", BUILTIN_OPTIONS), before);
}

TEST_F(SettingsStoreFileTest, ASaveThatCannotWriteReportsTheSystemError)
{
    // The configuration folder's "horavanta" is a file, so no hive fits.
    hive.write_file(std::filesystem::path(hive.file()).parent_path().string(), "in the way");
    auto saved = save_settings("Velmora", BUILTIN_OPTIONS, Settings { { "glass", true } });
    ASSERT_TRUE(saved.is_error());
    EXPECT_EQ(saved.error(), registry::SystemError { registry::error_code::path_not_found });
    EXPECT_TRUE(load_settings("Velmora", BUILTIN_OPTIONS).empty());
}

}
}

#endif
