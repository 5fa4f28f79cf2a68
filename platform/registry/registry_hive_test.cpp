#ifndef _WIN32

#include <filesystem>
#include <optional>
#include <thread>

#include <gtest/gtest.h>

#include "platform/log/log.h"
#include "platform/registry/hive_file.h"
#include "platform/registry/hive_format.h"
#include "platform/registry/registry.h"
#include "platform/registry/testing/export_form.h"
#include "platform/registry/testing/temporary_hive.h"

namespace horavanta::platform::registry {
namespace {

class HiveBackendTest : public ::testing::Test {
protected:
    testing::TemporaryHive hive;
};

TEST_F(HiveBackendTest, OtherKeysAndValuesSurviveAWrite)
{
    std::string original = "Windows Registry Editor Version 5.00\n\n"
                           "[HKEY_CURRENT_USER\\Software\\Other]\n"
                           "\"kept\"=hex(b):01,02,03,04,05,06,07,08\n\n"
                           "[HKEY_CURRENT_USER\\Software\\Mine]\n"
                           "\"old\"=hex(2):25,00,00,00\n"
                           "\"replaced\"=dword:00000001\n\n";
    hive.write_file(hive.file(), original);
    {
        auto key = create_key("Software\\Mine");
        ASSERT_TRUE(key.has_value());
        ASSERT_TRUE(set_dword(*key, "replaced", 2).has_value());
        ASSERT_TRUE(set_string(*key, "new", "x").has_value());
        ASSERT_TRUE(flush_key(*key).has_value());
    }
    EXPECT_EQ(testing::export_text(hive.read_file(hive.file())),
        "Windows Registry Editor Version 5.00\n\n"
        "[HKEY_CURRENT_USER\\Software\\Other]\n"
        "\"kept\"=hex(b):01,02,03,04,05,06,07,08\n\n"
        "[HKEY_CURRENT_USER\\Software\\Mine]\n"
        "\"old\"=hex(2):25,00,00,00\n"
        "\"replaced\"=dword:00000002\n"
        "\"new\"=\"x\"\n\n");
}

TEST_F(HiveBackendTest, ACreatedKeyAndItsParentsAreStoredEvenWithoutValues)
{
    ASSERT_TRUE(create_key("Software\\A\\B").has_value());
    EXPECT_EQ(testing::export_text(hive.read_file(hive.file())),
        "Windows Registry Editor Version 5.00\n\n"
        "[HKEY_CURRENT_USER\\Software]\n\n"
        "[HKEY_CURRENT_USER\\Software\\A]\n\n"
        "[HKEY_CURRENT_USER\\Software\\A\\B]\n\n");
}

// A key that the file names only in the paths of its subkeys exists, as it
// does in the registry the file came from.
TEST_F(HiveBackendTest, AKeyWithoutASectionOfItsOwnExistsWhenItHasSubkeys)
{
    hive.write_file(hive.file(), "Windows Registry Editor Version 5.00\n\n[HKEY_CURRENT_USER\\Software\\A\\B]\n\"b\"=dword:1\n");
    struct Case {
        std::string_view path;
        bool exists;
    };
    const Case cases[] = {
        { "Software", true },
        { "software\\a", true },
        { "Software\\A\\B", true },
        { "Software\\AB", false },
        { "Software\\A\\B\\C", false },
        { "Other", false },
    };
    for (const Case& c : cases) {
        auto key = open_key(c.path);
        EXPECT_EQ(key.has_value(), c.exists) << c.path;
        if (!c.exists) {
            EXPECT_EQ(key.error(), SystemError { error_code::file_not_found }) << c.path;
        }
    }
}

// The editor's export in UTF-16 without its byte-order mark: no registry
// file, as the editor sees it too.
TEST_F(HiveBackendTest, AFileThatIsNoRegistryFileReadsAsCorruptAndIsKeptAsideByAWrite)
{
    const std::string export_without_mark = testing::export_bytes(
        "Windows Registry Editor Version 5.00\n\n[HKEY_CURRENT_USER\\Software\\Mine]\n\"a\"=dword:00000001\n\n")
                                                .substr(2);
    hive.write_file(hive.file(), export_without_mark);
    log::Capture records;
    EXPECT_EQ(open_key("Software\\Mine").error(), SystemError { error_code::registry_corrupt });
    EXPECT_EQ(records.messages(log::Level::Warn),
        std::vector<std::string> { hive.file()
            + " is not a registry file (the first line is not \"Windows Registry Editor Version 5.00\" or "
              "\"REGEDIT4\"): it reads as empty and is set aside at the next save" });
    for (int round = 0; round < 2; ++round) {
        if (round == 1)
            hive.write_file(hive.file(), export_without_mark);
        records.clear();
        auto key = create_key("Software\\Mine");
        ASSERT_TRUE(key.has_value());
        ASSERT_TRUE(set_dword(*key, "a", 1).has_value());
        ASSERT_TRUE(flush_key(*key).has_value());
        std::string kept = hive.file() + (round == 0 ? ".damaged" : ".damaged-2");
        auto warnings = records.messages(log::Level::Warn);
        ASSERT_FALSE(warnings.empty());
        EXPECT_EQ(warnings.back(), hive.file() + " is not a registry file: kept it as " + kept + " before saving");
        for (const log::Record& record : records.records())
            EXPECT_EQ(record.target, "horavanta_platform::registry");
    }
    EXPECT_EQ(hive.read_file(hive.file() + ".damaged"), export_without_mark);
    EXPECT_EQ(hive.read_file(hive.file() + ".damaged-2"), export_without_mark) << "an older copy is not overwritten";
    auto key = open_key("Software\\Mine");
    ASSERT_TRUE(key.has_value());
}

TEST_F(HiveBackendTest, ABadLineIsSkippedWithAWarningAndDroppedByTheNextSave)
{
    hive.write_file(hive.file(),
        "Windows Registry Editor Version 5.00\n\n"
        "[HKEY_CURRENT_USER\\Software\\Mine]\n"
        "\"a\"=dword:00000001\n"
        "\"b\"=dwrd:00000002\n"
        "\"c\"=dword:00000003\n");
    log::Capture records;
    {
        auto key = create_key("Software\\Mine");
        ASSERT_TRUE(key.has_value());
        std::uint8_t buffer[4];
        EXPECT_TRUE(query_value(*key, "a", buffer).has_value());
        EXPECT_TRUE(query_value(*key, "c", buffer).has_value());
        EXPECT_EQ(records.messages(log::Level::Warn),
            std::vector<std::string> { hive.file() + ", line 5: skipped: value data of no known kind" });
        ASSERT_TRUE(set_dword(*key, "d", 4).has_value());
        ASSERT_TRUE(flush_key(*key).has_value());
    }
    EXPECT_EQ(records.messages(log::Level::Warn).size(), 1u) << "the save reads the file once, when it is opened";
    EXPECT_EQ(testing::export_text(hive.read_file(hive.file())),
        "Windows Registry Editor Version 5.00\n\n"
        "[HKEY_CURRENT_USER\\Software\\Mine]\n"
        "\"a\"=dword:00000001\n"
        "\"c\"=dword:00000003\n"
        "\"d\"=dword:00000004\n\n");
    EXPECT_FALSE(std::filesystem::exists(hive.file() + ".damaged"));
}

// A process that dies after writing the new text but before renaming it
// leaves the old file as it was, and the next save goes through.
TEST_F(HiveBackendTest, ASaveInterruptedBeforeTheRenameLeavesTheOldFile)
{
    {
        auto key = create_key("Software\\Mine");
        ASSERT_TRUE(key.has_value());
        ASSERT_TRUE(set_dword(*key, "a", 1).has_value());
    }
    std::string before = hive.read_file(hive.file());
    ASSERT_TRUE(hive::write_temporary(hive.file(), "Windows Registry Editor Version 5.00\n\n[HKEY_CURRENT_USER\\X]\n")
                    .has_value());
    EXPECT_EQ(hive.read_file(hive.file()), before);
    {
        auto key = open_key("Software\\Mine");
        ASSERT_TRUE(key.has_value());
        std::uint8_t buffer[4];
        EXPECT_TRUE(query_value(*key, "a", buffer).has_value());
    }
    auto key = create_key("Software\\Mine");
    ASSERT_TRUE(key.has_value());
    ASSERT_TRUE(set_dword(*key, "b", 2).has_value());
    ASSERT_TRUE(flush_key(*key).has_value());
    auto parsed = hive::parse_hive(hive.read_file(hive.file()));
    ASSERT_TRUE(parsed.has_value());
    EXPECT_EQ(hive::find_key(parsed->hive, "HKEY_CURRENT_USER\\X"), nullptr);
    EXPECT_FALSE(std::filesystem::exists(hive.file() + ".tmp"));
}

namespace fs = std::filesystem;

fs::perms permissions_of(const std::string& path) { return fs::status(path).permissions() & fs::perms::mask; }

TEST_F(HiveBackendTest, ASaveKeepsThePermissionBitsOfTheFileAndGivesANewOneToItsOwnerAlone)
{
    struct Case {
        std::optional<fs::perms> before; // nothing: no file yet
        fs::perms after;
    };
    using fs::perms;
    const Case cases[] = {
        { std::nullopt, perms::owner_read | perms::owner_write },
        { perms::owner_read | perms::owner_write | perms::group_read | perms::others_read,
            perms::owner_read | perms::owner_write | perms::group_read | perms::others_read },
        { perms::owner_read | perms::owner_write | perms::group_read | perms::group_write,
            perms::owner_read | perms::owner_write | perms::group_read | perms::group_write },
    };
    for (const Case& c : cases) {
        fs::remove(hive.file());
        if (c.before) {
            hive.write_file(hive.file(), "Windows Registry Editor Version 5.00\n");
            fs::permissions(hive.file(), *c.before);
        }
        auto key = create_key("Software\\Mine");
        ASSERT_TRUE(key.has_value());
        ASSERT_TRUE(set_dword(*key, "a", 1).has_value());
        ASSERT_TRUE(flush_key(*key).has_value());
        EXPECT_EQ(permissions_of(hive.file()), c.after) << static_cast<int>(c.before.value_or(perms::none));
    }
}

// The same rule holds for root, who could write anyway.
TEST_F(HiveBackendTest, AFileItsOwnerMayNotWriteIsNotReplaced)
{
    using fs::perms;
    const std::string registry_file = "Windows Registry Editor Version 5.00\n\n[HKEY_CURRENT_USER\\Software\\Mine]\n\"a\"=dword:00000001\n";
    struct Case {
        std::string text;
        fs::perms permissions;
    };
    const Case cases[] = {
        { registry_file, perms::owner_read | perms::group_read | perms::others_read },
        { registry_file, perms::owner_read | perms::group_all | perms::others_all },
        { "no registry file", perms::owner_read },
    };
    for (const Case& c : cases) {
        hive.write_file(hive.file(), c.text);
        fs::permissions(hive.file(), c.permissions);
        {
            auto key = create_key("Software\\Mine");
            ASSERT_TRUE(key.has_value());
            ASSERT_TRUE(set_dword(*key, "a", 2).has_value());
            EXPECT_EQ(flush_key(*key).error(), SystemError { error_code::access_denied });
        }
        EXPECT_EQ(hive.read_file(hive.file()), c.text) << "closing the key tries again, and fails again";
        EXPECT_EQ(permissions_of(hive.file()), c.permissions);
        for (const char* suffix : { ".tmp", ".damaged" })
            EXPECT_FALSE(fs::exists(hive.file() + suffix)) << suffix;
        fs::permissions(hive.file(), perms::owner_all);
    }
}

TEST_F(HiveBackendTest, ASaveWritesThroughASymbolicLinkAndTheLinkStays)
{
    const fs::path folder = fs::path(hive.file()).parent_path().parent_path();
    const std::string target = (folder / "elsewhere" / "settings.reg").string();
    const std::string other = "Windows Registry Editor Version 5.00\n\n[HKEY_CURRENT_USER\\Software\\Other]\n\"kept\"=dword:00000007\n";
    struct Case {
        std::string_view name;
        fs::path link_target; // of the hive file
        bool target_exists;
    };
    const Case cases[] = {
        { "relative link", "../elsewhere/settings.reg", true },
        { "link to a link", folder / "second-link", true },
        { "link to nothing yet", target, false },
    };
    for (const Case& c : cases) {
        fs::remove_all(folder / "horavanta");
        fs::remove_all(folder / "elsewhere");
        fs::remove(folder / "second-link");
        fs::create_directories(folder / "horavanta");
        fs::create_directories(folder / "elsewhere");
        fs::create_symlink(target, folder / "second-link");
        if (c.target_exists) {
            hive.write_file(target, other);
            fs::permissions(target, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
        }
        fs::create_symlink(c.link_target, hive.file());
        {
            auto key = create_key("Software\\Mine");
            ASSERT_TRUE(key.has_value()) << c.name;
            ASSERT_TRUE(set_dword(*key, "a", 1).has_value());
            ASSERT_TRUE(flush_key(*key).has_value()) << c.name;
        }
        EXPECT_TRUE(fs::is_symlink(hive.file())) << c.name;
        EXPECT_EQ(fs::read_symlink(hive.file()), c.link_target) << c.name;
        auto parsed = hive::parse_hive(hive.read_file(target));
        ASSERT_TRUE(parsed.has_value()) << c.name;
        EXPECT_NE(hive::find_key(parsed->hive, "HKEY_CURRENT_USER\\Software\\Mine"), nullptr) << c.name;
        EXPECT_EQ(hive::find_key(parsed->hive, "HKEY_CURRENT_USER\\Software\\Other") != nullptr, c.target_exists) << c.name;
        EXPECT_EQ(permissions_of(target),
            c.target_exists ? fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read
                            : fs::perms::owner_read | fs::perms::owner_write)
            << c.name;
        std::size_t files = 0;
        for (const fs::path& dir : { folder / "horavanta", folder / "elsewhere" })
            for (const auto& entry : fs::directory_iterator(dir))
                files += entry.path().extension() != ".lock";
        EXPECT_EQ(files, 2u) << c.name << ": the link and its target, nothing else";
    }
}

// An export of the editor, read and saved with a value set to what it
// already holds, comes back byte for byte: nothing the program does not know
// is lost or rewritten.
TEST_F(HiveBackendTest, AnEditorExportSavedWithoutChangesComesBackByteForByte)
{
    std::string exported = hive.read_file(std::string(HV_REGISTRY_FIXTURES) + "/editor_export.reg");
    ASSERT_FALSE(exported.empty());
    hive.write_file(hive.file(), exported);
    {
        auto key = create_key("Software\\Horavanta\\Velmora");
        ASSERT_TRUE(key.has_value());
        ASSERT_TRUE(set_dword(*key, "size", 75).has_value());
        ASSERT_TRUE(flush_key(*key).has_value());
    }
    EXPECT_EQ(hive.read_file(hive.file()), exported) << testing::export_text(hive.read_file(hive.file()));
}

// A key keeps what it read for its save, but only while nobody changed the
// file since.
TEST_F(HiveBackendTest, ASaveKeepsWhatWasStoredAfterItsKeyWasOpened)
{
    auto first = create_key("Software\\First");
    ASSERT_TRUE(first.has_value());
    {
        auto second = create_key("Software\\Second");
        ASSERT_TRUE(second.has_value());
        ASSERT_TRUE(set_dword(*second, "b", 2).has_value());
        ASSERT_TRUE(flush_key(*second).has_value());
    }
    ASSERT_TRUE(set_dword(*first, "a", 1).has_value());
    ASSERT_TRUE(flush_key(*first).has_value());
    auto parsed = hive::parse_hive(hive.read_file(hive.file()));
    ASSERT_TRUE(parsed.has_value());
    for (std::string_view path : { "HKEY_CURRENT_USER\\Software\\First", "HKEY_CURRENT_USER\\Software\\Second" }) {
        hive::KeySection* key = hive::find_key(parsed->hive, path);
        ASSERT_NE(key, nullptr) << path;
        EXPECT_EQ(key->values.size(), 1u) << path;
    }
}

TEST_F(HiveBackendTest, ConcurrentWritersLeaveOneCompleteResult)
{
    auto writer = [](std::uint32_t mark) {
        for (int round = 0; round < 20; ++round) {
            auto key = create_key("Software\\Mine");
            ASSERT_TRUE(key.has_value());
            for (char name = 'a'; name <= 'j'; ++name)
                ASSERT_TRUE(set_dword(*key, std::string(1, name), mark).has_value());
            ASSERT_TRUE(flush_key(*key).has_value());
        }
    };
    std::thread first(writer, 1);
    std::thread second(writer, 2);
    first.join();
    second.join();
    auto parsed = hive::parse_hive(hive.read_file(hive.file()));
    ASSERT_TRUE(parsed.has_value()) << parsed.error();
    hive::KeySection* key = hive::find_key(parsed->hive, "HKEY_CURRENT_USER\\Software\\Mine");
    ASSERT_NE(key, nullptr);
    ASSERT_EQ(key->values.size(), 10u);
    for (const hive::Value& value : key->values)
        EXPECT_EQ(value.data, key->values[0].data) << value.name << ": values of both writers mixed";
}

}
}

#endif
