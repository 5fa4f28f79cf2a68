// The store where the registry is a file of its own.
#ifndef _WIN32

#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <iterator>

#include <gtest/gtest.h>

#include "platform/log/log.h"
#include "platform/registry/hive_file.h"
#include "platform/registry/hive_format.h"
#include "platform/registry/testing/export_form.h"
#include "platform/registry/testing/temporary_hive.h"
#include "windows/src/settings_store/settings_store.h"

namespace horavanta::windows {
namespace {

namespace registry = platform::registry;
using core::BUILTIN_OPTIONS;
using core::Settings;
namespace log = platform::log;
using registry::testing::export_text;

// Each test gets a fresh TemporaryHive. The store reads and writes the file that hive.file()
// names, while read_file and write_file let the test see and damage its bytes directly.
class SettingsStoreFileTest : public ::testing::Test {
protected:
    registry::testing::TemporaryHive hive;
};

TEST_F(SettingsStoreFileTest, TheHiveNamesTheFacesKey)
{
    // Size 75 is saved as dword 0000004b. The export shows each parent key as its own section
    // before the face's key.
    ASSERT_TRUE(save_settings("Velmora", BUILTIN_OPTIONS, Settings { { "size", 75 } }).has_value());
    EXPECT_EQ(export_text(hive.read_file(hive.file())),
        "Windows Registry Editor Version 5.00\n\n"
        "[HKEY_CURRENT_USER\\Software]\n\n"
        "[HKEY_CURRENT_USER\\Software\\Horavanta]\n\n"
        "[HKEY_CURRENT_USER\\Software\\Horavanta\\Velmora]\n"
        "\"size\"=dword:0000004b\n\n");
}

// One mistyped line, and a last line cut off: each loses only itself. The
// registry layer warns; the store says nothing.
TEST_F(SettingsStoreFileTest, ABadLineLosesOnlyItself)
{
    const std::string face_key = "[HKEY_CURRENT_USER\\Software\\Horavanta\\Velmora]\n";
    struct Case {
        std::string text;
        std::string warning;
    };
    const Case cases[] = {
        { "Windows Registry Editor Version 5.00\n\n" + face_key
                + "\"color\"=\"#ff2020\"\n\"glass\"=dwrd:00000001\n\"seconds\"=dword:00000000\n",
            ", line 5: skipped: value data of no known kind" },
        { "Windows Registry Editor Version 5.00\n\n" + face_key
                + "\"color\"=\"#ff2020\"\n\"seconds\"=dword:00000000\n\"glass\"=dwo",
            ", line 6: skipped: value data of no known kind" },
    };
    for (const Case& c : cases) {
        hive.write_file(hive.file(), c.text);
        log::Capture records;
        // Only the good lines survive. Since the store logs nothing, the single record is the
        // registry layer's warning.
        const Settings stored { { "color", core::Rgb { 0xff, 0x20, 0x20 } }, { "seconds", false } };
        EXPECT_EQ(load_settings("Velmora", BUILTIN_OPTIONS), stored);
        ASSERT_EQ(records.records().size(), 1u);
        EXPECT_EQ(records.records()[0].level, log::Level::Warn);
        EXPECT_EQ(records.records()[0].target, "horavanta_platform::registry");
        EXPECT_EQ(records.records()[0].message, hive.file() + c.warning);

        // A save after a partly bad load rewrites the file. Because its header was valid, no
        // ".damaged" copy is made, and the new contents load back unchanged.
        Settings from_dialog = stored;
        from_dialog.insert_or_assign("size", 75);
        ASSERT_TRUE(save_settings("Velmora", BUILTIN_OPTIONS, from_dialog).has_value());
        EXPECT_EQ(load_settings("Velmora", BUILTIN_OPTIONS), from_dialog);
        EXPECT_FALSE(std::filesystem::exists(hive.file() + ".damaged"));
    }
}

TEST_F(SettingsStoreFileTest, ARegEdit4FileLoads)
{
    // A REGEDIT4 file with CRLF line ends: the multi-string loads as the Hours24 time format, and
    // the REG_SZ "on" is kept as a choice word.
    hive.write_file(hive.file(),
        "REGEDIT4\r\n\r\n"
        "[HKEY_CURRENT_USER\\Software\\Horavanta\\Velmora]\r\n"
        "\"timeformat\"=hex(7):32,34,00,00\r\n"
        "\"nightmode\"=\"on\"\r\n"
        "\"size\"=dword:00000032\r\n");
    EXPECT_EQ(load_settings("Velmora", BUILTIN_OPTIONS),
        (Settings { { "timeformat", core::TimeFormat::Hours24 }, { "nightmode", std::string("on") }, { "size", 50 } }));
}

// No header at all: the file is kept aside whole before the save replaces
// it, and a warning says where.
TEST_F(SettingsStoreFileTest, AFileThatIsNoRegistryFileLoadsEmptyAndIsKeptAsideOnSave)
{
    // Valid lines without the header line: the whole file is treated as no registry file, so
    // nothing loads.
    const std::string damaged = "[HKEY_CURRENT_USER\\Software\\Horavanta\\Velmora]\n\"size\"=dword:0000004b\n";
    hive.write_file(hive.file(), damaged);
    log::Capture records;
    EXPECT_TRUE(load_settings("Velmora", BUILTIN_OPTIONS).empty());
    ASSERT_TRUE(save_settings("Velmora", BUILTIN_OPTIONS, Settings { { "glass", true } }).has_value());
    EXPECT_EQ(hive.read_file(hive.file() + ".damaged"), damaged);
    auto warnings = records.messages(log::Level::Warn);
    ASSERT_FALSE(warnings.empty());
    EXPECT_EQ(warnings.back(), hive.file() + " is not a registry file: kept it as " + hive.file() + ".damaged before saving");
    EXPECT_EQ(load_settings("Velmora", BUILTIN_OPTIONS), (Settings { { "glass", true } }));
}

TEST_F(SettingsStoreFileTest, OtherKeysSurviveASave)
{
    // A foreign key with an expand-string and a default value "@". The save must keep it unchanged
    // at the start of the file.
    const std::string other = "[HKEY_CURRENT_USER\\Software\\Someone\\Else]\n"
                              "\"path\"=hex(2):25,00,48,00,00,00\n"
                              "@=\"default\"\n\n";
    hive.write_file(hive.file(), "Windows Registry Editor Version 5.00\n\n" + other);
    ASSERT_TRUE(save_settings("Velmora", BUILTIN_OPTIONS, Settings { { "glass", true } }).has_value());
    std::string text = export_text(hive.read_file(hive.file()));
    EXPECT_TRUE(text.starts_with("Windows Registry Editor Version 5.00\n\n" + other)) << text;
}

TEST_F(SettingsStoreFileTest, ASaveInterruptedBeforeTheRenameLeavesTheOldSettings)
{
    Settings before { { "size", 60 }, { "seconds", false } };
    ASSERT_TRUE(save_settings("Velmora", BUILTIN_OPTIONS, before).has_value());
    std::string file_before = hive.read_file(hive.file());
    // The first half of a later save, then the crash: its temporary file
    // stays, as does one that an older build named "<file>.tmp".
    for (const char* leftover : { ".tmp-Ab12Cd", ".tmp" })
        hive.write_file(hive.file() + leftover, "Windows Registry Editor Version 5.00\n\n");
    // Leftover temporary files from an interrupted save neither replace the file nor affect
    // loading; both match the last complete save.
    EXPECT_EQ(hive.read_file(hive.file()), file_before);
    EXPECT_EQ(load_settings("Velmora", BUILTIN_OPTIONS), before);
}

// The same for root: the owner's bits decide.
TEST_F(SettingsStoreFileTest, AFileWithoutWritePermissionIsNotReplaced)
{
    ASSERT_TRUE(save_settings("Velmora", BUILTIN_OPTIONS, Settings { { "size", 60 } }).has_value());
    std::string before = hive.read_file(hive.file());
    // Only owner_read remains. As the comment above says, the owner's bits decide even for root,
    // so the save fails with Windows error 5.
    std::filesystem::permissions(hive.file(), std::filesystem::perms::owner_read);
    auto saved = save_settings("Velmora", BUILTIN_OPTIONS, Settings { { "size", 70 } });
    ASSERT_TRUE(saved.is_error());
    EXPECT_EQ(saved.error(), registry::SystemError { registry::error_code::access_denied });
    EXPECT_EQ(registry::describe_error(saved.error()), "Access is denied (error 5)");
    // The failed save leaves the file byte for byte as before, and the earlier value still loads.
    EXPECT_EQ(hive.read_file(hive.file()), before);
    EXPECT_EQ(load_settings("Velmora", BUILTIN_OPTIONS), (Settings { { "size", 60 } }));
}

// A hive file that is no regular file within its bound gives the defaults
// with one warning, even when the dialog reads it and then saves, and the
// save fails with the error that the dialog shows; the file is left as it
// is.
TEST_F(SettingsStoreFileTest, AFileThatIsNotReadGivesTheDefaultsAndIsNotSavedOver)
{
    namespace fs = std::filesystem;
    const fs::path file = hive.file();
    fs::create_directories(file.parent_path());
    struct Case {
        const char* what;
        std::function<void()> make;
        std::string error_text;
    };
    // A FIFO, a symlink to an endless device, and a regular file larger than the store will read:
    // each is refused with the error text the dialog would show.
    const Case cases[] = {
        { "a pipe", [&] { ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0); },
            "The file type being saved or retrieved has been blocked (error 222)" },
        { "a link to /dev/zero", [&] { fs::create_symlink("/dev/zero", file); },
            "The file type being saved or retrieved has been blocked (error 222)" },
        { "a file of 17 MiB", [&] {
             hive.write_file(file.string(), "Windows Registry Editor Version 5.00\n");
             fs::resize_file(file, std::uintmax_t { 17 } << 20);
         },
            "The file size exceeds the limit allowed and cannot be saved (error 223)" },
    };
    for (const Case& c : cases) {
        fs::remove_all(file);
        ASSERT_NO_FATAL_FAILURE(c.make()) << c.what;
        // The entry's type is recorded before and compared after, so the pipe stays a pipe and the
        // link stays a link instead of being replaced by a regular file.
        const auto kind = fs::symlink_status(file).type();
        log::Capture records;
        EXPECT_TRUE(load_settings("Velmora", BUILTIN_OPTIONS).empty()) << c.what;
        auto saved = save_settings("Velmora", BUILTIN_OPTIONS, Settings { { "glass", true } });
        ASSERT_TRUE(saved.is_error()) << c.what;
        EXPECT_EQ(registry::describe_error(saved.error()), c.error_text) << c.what;
        // The load and the failed save together give exactly one warning.
        EXPECT_EQ(records.messages(log::Level::Warn).size(), 1u) << c.what;
        EXPECT_EQ(fs::symlink_status(file).type(), kind) << c.what;
        // The directory must still hold only the original entry, with no temporary or ".damaged"
        // file left behind.
        EXPECT_EQ(std::distance(fs::directory_iterator(file.parent_path()), fs::directory_iterator {}), 1) << c.what;
    }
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
