/*
 * Tests of the hive-file backend of the registry, built only where there is no system registry.
 * Each test drives the public calls (create_key, set_value and its helpers, delete_value,
 * flush_key, open_key, query_value) against a temporary hive, then checks the file's bytes, kind
 * and permission bits, the files left beside it, and the warnings caught by log::Capture. Writes
 * reach the file at flush_key or when the key is destroyed, so most tests close a key in an inner
 * block before reading the file back. The concurrency tests use real threads, and one holds
 * hive::HiveLock directly to show that a save waits for it.
 */
#ifndef _WIN32

#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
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

// Google Test builds a fresh fixture for each test, so each test has its own TemporaryHive, whose
// file(), read_file and write_file give the hive's path and raw bytes.
class HiveBackendTest : public ::testing::Test {
protected:
    testing::TemporaryHive hive;
};

// The write replays only the changed values onto the file as read, so the Other section and the
// untouched "old" value come back unchanged.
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
        // Closed at the end of the block; flush_key has already cleared the pending changes, so
        // the destructor's commit returns at once without writing again.
        auto key = create_key("Software\\Mine");
        ASSERT_TRUE(key.has_value());
        ASSERT_TRUE(set_dword(*key, "replaced", 2).has_value());
        ASSERT_TRUE(set_string(*key, "new", "x").has_value());
        ASSERT_TRUE(flush_key(*key).has_value());
    }
    // apply_changes overwrites "replaced" where it stands and appends "new" at the end of the
    // section, which gives the order old, replaced, new.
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
    // The temporary Key is destroyed at the end of this statement. Its state is unstored, so
    // commit writes even with nothing pending, and ensure_key adds sections for Software and
    // Software\A before Software\A\B.
    ASSERT_TRUE(create_key("Software\\A\\B").has_value());
    EXPECT_EQ(testing::export_text(hive.read_file(hive.file())),
        "Windows Registry Editor Version 5.00\n\n"
        "[HKEY_CURRENT_USER\\Software]\n\n"
        "[HKEY_CURRENT_USER\\Software\\A]\n\n"
        "[HKEY_CURRENT_USER\\Software\\A\\B]\n\n");
}

// The registry holds keys at most 512 levels deep, the root's among them:
// the deepest is stored and read back, and one deeper is refused as
// Windows refuses it, rather than written and then dropped by the next
// read. Empty names count for nothing, as the file's reader counts them.
TEST_F(HiveBackendTest, AKeyDeeperThanTheRegistryHoldsIsRefused)
{
    // Builds a path of `levels` parts, each "k", joined by `separator`. For example, levels 3 with
    // one backslash gives k\k\k; with two it gives k\\k\\k, whose empty parts add no level.
    auto below_root = [](std::size_t levels, std::string_view separator) {
        std::string path = "k";
        for (std::size_t level = 1; level < levels; ++level)
            path += std::string(separator) + "k";
        return path;
    };
    // MAX_KEY_LEVELS - 1 parts below the root, plus the root itself, make exactly MAX_KEY_LEVELS
    // levels, the most valid_key_path lets through.
    const std::string deepest = below_root(hive::MAX_KEY_LEVELS - 1, "\\");
    {
        auto key = create_key(deepest);
        ASSERT_TRUE(key.has_value());
        ASSERT_TRUE(set_dword(*key, "kept", 1).has_value());
        ASSERT_TRUE(flush_key(*key).has_value());
    }
    // Taken after the deepest key is stored, so the refused calls below can be shown to leave the
    // file byte for byte as it was.
    const std::string before = hive.read_file(hive.file());
    auto read = open_key(deepest);
    ASSERT_TRUE(read.has_value());
    std::uint8_t data[4] {};
    auto kept = query_value(*read, "kept", data);
    ASSERT_TRUE(kept.has_value());
    EXPECT_EQ(data[0], 1);

    // The three paths are one level too deep, seven levels further, and one level too deep with
    // doubled separators, whose empty parts do not hide the extra level.
    for (const std::string& path : { below_root(hive::MAX_KEY_LEVELS, "\\"), below_root(hive::MAX_KEY_LEVELS + 7, "\\"),
             below_root(hive::MAX_KEY_LEVELS, "\\\\") }) {
        auto created = create_key(path);
        // Streaming the path's length names the failing case without printing hundreds of parts.
        ASSERT_TRUE(created.is_error()) << path.size();
        EXPECT_EQ(created.error(), SystemError { error_code::invalid_parameter }) << path.size();
        auto opened = open_key(path);
        ASSERT_TRUE(opened.is_error()) << path.size();
        EXPECT_EQ(opened.error(), SystemError { error_code::invalid_parameter }) << path.size();
    }
    // valid_key_path refuses before read_snapshot or commit runs, so neither the open nor the
    // create touches the file.
    EXPECT_EQ(hive.read_file(hive.file()), before);
    // With doubled separators at the deepest allowed count, the empty parts count for nothing, so
    // the key is accepted. Its temporary Key is also stored when destroyed.
    ASSERT_TRUE(create_key(below_root(hive::MAX_KEY_LEVELS - 1, "\\\\")).has_value()) << "doubled backslashes";
}

// A key that the file names only in the paths of its subkeys exists, as it
// does in the registry the file came from.
TEST_F(HiveBackendTest, AKeyWithoutASectionOfItsOwnExistsWhenItHasSubkeys)
{
    // The file holds only a section for Software\A\B; its parents appear only as parts of that
    // path.
    hive.write_file(hive.file(), "Windows Registry Editor Version 5.00\n\n[HKEY_CURRENT_USER\\Software\\A\\B]\n\"b\"=dword:1\n");
    struct Case {
        std::string_view path;
        bool exists;
    };
    // Opening for reading keeps only the key and those below it. If the key itself is absent but
    // something below it remains, it exists. Software\AB matches no section, because B must follow
    // a separator, and nothing lies below C or Other.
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
        if (c.exists) {
            EXPECT_TRUE(key.has_value()) << c.path;
        } else {
            ASSERT_TRUE(key.is_error()) << c.path;
            EXPECT_EQ(key.error(), SystemError { error_code::file_not_found }) << c.path;
        }
    }
}

// The editor's export in UTF-16 without its byte-order mark: no registry
// file, as the editor sees it too.
TEST_F(HiveBackendTest, AFileThatIsNoRegistryFileReadsAsCorruptAndIsKeptAsideByAWrite)
{
    // testing::export_bytes gives the export with a byte-order mark in front; dropping its first
    // two bytes leaves text that parse_hive does not take as a registry file.
    const std::string export_without_mark = testing::export_bytes(
        "Windows Registry Editor Version 5.00\n\n[HKEY_CURRENT_USER\\Software\\Mine]\n\"a\"=dword:00000001\n\n")
                                                .substr(2);
    hive.write_file(hive.file(), export_without_mark);
    log::Capture records;
    // open refuses a file that is no registry file only when the key is not being created, so
    // reading gives registry_corrupt.
    auto corrupt = open_key("Software\\Mine");
    ASSERT_TRUE(corrupt.is_error());
    EXPECT_EQ(corrupt.error(), SystemError { error_code::registry_corrupt });
    // The warning from read_snapshot is the only warning, and it carries the parser's own reason.
    EXPECT_EQ(records.messages(log::Level::Warn),
        std::vector<std::string> { hive.file()
            + " is not a registry file (the first line is not \"Windows Registry Editor Version 5.00\" or "
              "\"REGEDIT4\"): it reads as empty and is set aside at the next save" });
    // Round 0 sets the bad file aside as .damaged. Round 1 writes the same bytes back and expects
    // .damaged-2, because keep_damaged does not reuse a name already taken. Clearing the records
    // makes the last warning this round's.
    for (int round = 0; round < 2; ++round) {
        if (round == 1)
            hive.write_file(hive.file(), export_without_mark);
        records.clear();
        // create_key succeeds on a file that is no registry file, reading it as an empty hive;
        // commit then sees registry_file false and keeps the old bytes aside before replacing
        // them.
        auto key = create_key("Software\\Mine");
        ASSERT_TRUE(key.has_value());
        ASSERT_TRUE(set_dword(*key, "a", 1).has_value());
        ASSERT_TRUE(flush_key(*key).has_value());
        std::string kept = hive.file() + (round == 0 ? ".damaged" : ".damaged-2");
        auto warnings = records.messages(log::Level::Warn);
        ASSERT_FALSE(warnings.empty());
        // The aside warning uses HV_WARN, not HV_WARN_ONCE, so it appears in both rounds.
        EXPECT_EQ(warnings.back(), hive.file() + " is not a registry file: kept it as " + kept + " before saving");
        // Every record of the round, both warnings and any others, carries the registry log
        // target.
        for (const log::Record& record : records.records())
            EXPECT_EQ(record.target, "horavanta_platform::registry");
    }
    EXPECT_EQ(hive.read_file(hive.file() + ".damaged"), export_without_mark);
    EXPECT_EQ(hive.read_file(hive.file() + ".damaged-2"), export_without_mark) << "an older copy is not overwritten";
    // After the saves the file is a registry file again, so reading the key now succeeds.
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
        // The single warning comes from the read done by create_key; query_value reads only the
        // key's snapshot of values.
        EXPECT_EQ(records.messages(log::Level::Warn),
            std::vector<std::string> { hive.file() + ", line 5: skipped: value data of no known kind" });
        ASSERT_TRUE(set_dword(*key, "d", 4).has_value());
        ASSERT_TRUE(flush_key(*key).has_value());
    }
    // The file's digest still matches the snapshot taken at open, so commit reuses that hive
    // instead of reading the file again.
    EXPECT_EQ(records.messages(log::Level::Warn).size(), 1u) << "the save reads the file once, when it is opened";
    // The save formats the hive as parsed, so the skipped "b" line is gone, and "d" is appended
    // after the values that were read.
    EXPECT_EQ(testing::export_text(hive.read_file(hive.file())),
        "Windows Registry Editor Version 5.00\n\n"
        "[HKEY_CURRENT_USER\\Software\\Mine]\n"
        "\"a\"=dword:00000001\n"
        "\"c\"=dword:00000003\n"
        "\"d\"=dword:00000004\n\n");
    // Skipped lines do not make the file "no registry file", so nothing is set aside.
    EXPECT_FALSE(std::filesystem::exists(hive.file() + ".damaged"));
}

// A process that dies after writing the new text but before renaming it
// leaves its temporary file behind, and an older build left "<file>.tmp":
// the file stays as it was, and the next save goes through beside them
// without reading or writing either.
TEST_F(HiveBackendTest, ASaveInterruptedBeforeTheRenameLeavesTheOldFile)
{
    {
        // The value is stored when the key is destroyed at the end of the block, without a flush.
        auto key = create_key("Software\\Mine");
        ASSERT_TRUE(key.has_value());
        ASSERT_TRUE(set_dword(*key, "a", 1).has_value());
    }
    std::string before = hive.read_file(hive.file());
    const std::string left_behind = "Windows Registry Editor Version 5.00\n\n[HKEY_CURRENT_USER\\X]\n";
    // Two leftover names beside the hive file, each holding a complete registry text with a key X
    // that must not be picked up.
    const std::string leftovers[] = { hive.file() + ".tmp", hive.file() + ".tmp-Ab12Cd" };
    for (const std::string& leftover : leftovers)
        hive.write_file(leftover, left_behind);
    // Writing the leftovers does not change the hive file.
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
    // The save's hive does not hold X, so neither leftover was read as the hive.
    auto parsed = hive::parse_hive(hive.read_file(hive.file()));
    ASSERT_TRUE(parsed.has_value());
    EXPECT_EQ(hive::find_key(parsed->hive, "HKEY_CURRENT_USER\\X"), nullptr);
    for (const std::string& leftover : leftovers)
        EXPECT_EQ(hive.read_file(leftover), left_behind) << leftover;
    // Counts every entry in the hive's folder, lock included.
    std::size_t files = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(std::filesystem::path(hive.file()).parent_path()))
        ++files;
    EXPECT_EQ(files, 4u) << "the file, its lock and the two left behind: the save's own temporary is gone";
}

namespace fs = std::filesystem;

// Keeps only the permission bits, without the set-user and set-group bits or the sticky bit.
fs::perms permissions_of(const std::string& path) { return fs::status(path).permissions() & fs::perms::mask; }

TEST_F(HiveBackendTest, ASaveKeepsThePermissionBitsOfTheFileAndGivesANewOneToItsOwnerAlone)
{
    struct Case {
        std::optional<fs::perms> before; // nothing: no file yet
        fs::perms after;
    };
    using fs::perms;
    // With no file, a save creates one for its owner alone. An existing file keeps its bits
    // exactly, group write included.
    const Case cases[] = {
        { std::nullopt, perms::owner_read | perms::owner_write },
        { perms::owner_read | perms::owner_write | perms::group_read | perms::others_read,
            perms::owner_read | perms::owner_write | perms::group_read | perms::others_read },
        { perms::owner_read | perms::owner_write | perms::group_read | perms::group_write,
            perms::owner_read | perms::owner_write | perms::group_read | perms::group_write },
    };
    for (const Case& c : cases) {
        // Removing the file first makes the first case start with no file; the later cases write a
        // bare header file and set its bits.
        fs::remove(hive.file());
        if (c.before) {
            hive.write_file(hive.file(), "Windows Registry Editor Version 5.00\n");
            fs::permissions(hive.file(), *c.before);
        }
        auto key = create_key("Software\\Mine");
        ASSERT_TRUE(key.has_value());
        ASSERT_TRUE(set_dword(*key, "a", 1).has_value());
        ASSERT_TRUE(flush_key(*key).has_value());
        // On failure, prints the starting bits as an integer to tell the cases apart.
        EXPECT_EQ(permissions_of(hive.file()), c.after) << static_cast<int>(c.before.value_or(perms::none));
    }
}

// The same rule holds for root, who could write anyway.
TEST_F(HiveBackendTest, AFileItsOwnerMayNotWriteIsNotReplaced)
{
    using fs::perms;
    // The first two cases deny the owner write access while giving it to others. The last is no
    // registry file at all: the permission check in commit comes before keep_damaged, so nothing
    // is set aside.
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
            auto flushed = flush_key(*key);
            // commit returns before clearing the pending changes, so the destructor at the end of
            // the block tries the same save again and fails again; its result is discarded.
            ASSERT_TRUE(flushed.is_error()) << "the owner may not write the file";
            EXPECT_EQ(flushed.error(), SystemError { error_code::access_denied });
        }
        EXPECT_EQ(hive.read_file(hive.file()), c.text) << "closing the key tries again, and fails again";
        EXPECT_EQ(permissions_of(hive.file()), c.permissions);
        // Neither a temporary file nor a damaged copy is left behind.
        for (const char* suffix : { ".tmp", ".damaged" })
            EXPECT_FALSE(fs::exists(hive.file() + suffix)) << suffix;
        // Gives the owner every right back, so the next case starts from a file its owner may
        // write.
        fs::permissions(hive.file(), perms::owner_all);
    }
}

TEST_F(HiveBackendTest, ASaveWritesThroughASymbolicLinkAndTheLinkStays)
{
    // The hive's folder sits in `folder`, rebuilt by each case as folder / "horavanta", beside
    // "elsewhere", which holds the link's target.
    const fs::path folder = fs::path(hive.file()).parent_path().parent_path();
    const std::string target = (folder / "elsewhere" / "settings.reg").string();
    const std::string other = "Windows Registry Editor Version 5.00\n\n[HKEY_CURRENT_USER\\Software\\Other]\n\"kept\"=dword:00000007\n";
    struct Case {
        std::string_view name;
        fs::path link_target; // of the hive file
        bool target_exists;
    };
    // A relative link is resolved from the link's own folder. The second case goes through
    // second-link to the same target. The third names a target not made yet, which the save
    // creates with new-file permissions.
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
            // The extra group-read bit on the target shows that the save keeps the target's bits,
            // not the link's.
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
        // replace_file writes to the path follow_links resolved, so the link itself, relative form
        // included, is unchanged.
        EXPECT_EQ(fs::read_symlink(hive.file()), c.link_target) << c.name;
        auto parsed = hive::parse_hive(hive.read_file(target));
        ASSERT_TRUE(parsed.has_value()) << c.name;
        EXPECT_NE(hive::find_key(parsed->hive, "HKEY_CURRENT_USER\\Software\\Mine"), nullptr) << c.name;
        // Other is in the result only when the target held it before the save.
        EXPECT_EQ(hive::find_key(parsed->hive, "HKEY_CURRENT_USER\\Software\\Other") != nullptr, c.target_exists) << c.name;
        EXPECT_EQ(permissions_of(target),
            c.target_exists ? fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read
                            : fs::perms::owner_read | fs::perms::owner_write)
            << c.name;
        // Lock files are left out of the count; anything else beyond the link and the target would
        // be a leftover temporary.
        std::size_t files = 0;
        for (const fs::path& dir : { folder / "horavanta", folder / "elsewhere" })
            for (const auto& entry : fs::directory_iterator(dir))
                files += entry.path().extension() != ".lock";
        EXPECT_EQ(files, 2u) << c.name << ": the link and its target, nothing else";
    }
}

// The lock goes with the file that the links name, so two links to one
// file lock each other out; none is made beside the link.
TEST_F(HiveBackendTest, TheLockIsTakenBesideTheFileThatTheLinkNames)
{
    const fs::path folder = fs::path(hive.file()).parent_path().parent_path();
    const std::string target = (folder / "elsewhere" / "settings.reg").string();
    fs::create_directories(folder / "elsewhere");
    fs::create_directories(fs::path(hive.file()).parent_path());
    fs::create_symlink(target, hive.file());
    // The test takes the lock on the resolved target itself, as another process would, before the
    // saver thread starts.
    auto held = hive::HiveLock::acquire(target);
    ASSERT_TRUE(held.has_value());
    std::atomic<bool> released { false };
    std::atomic<bool> saved_while_held { false };
    // A failed ASSERT inside the thread only returns from the lambda. saved_while_held is true if
    // the flush finished before `released` was set.
    std::thread saver([&] {
        auto key = create_key("Software\\Mine");
        ASSERT_TRUE(key.has_value());
        ASSERT_TRUE(set_dword(*key, "a", 1).has_value());
        ASSERT_TRUE(flush_key(*key).has_value());
        saved_while_held = !released;
    });
    // Gives the saver time to reach the lock and block on it.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    // Set before the lock is dropped, so a save that waited always sees it true.
    released = true;
    // Replacing the Result drops the HiveLock it held.
    held = Error { SystemError {} }; // releases the lock
    saver.join();
    EXPECT_FALSE(saved_while_held) << "the save went on while another process held the lock";
    // commit locks after follow_links, so the lock file sits beside the target and none is made
    // beside the link.
    EXPECT_TRUE(fs::exists(target + ".lock"));
    EXPECT_FALSE(fs::exists(hive.file() + ".lock"));
}

// The lock file is ours alone: a link planted in its place is refused as
// a file of the wrong kind, whether it leads to a file or nowhere, and
// nothing is made or changed through it.
TEST_F(HiveBackendTest, APlantedLockLinkIsRefusedAsTheWrongKindOfFile)
{
    const fs::path folder = fs::path(hive.file()).parent_path();
    const std::string victim = (folder.parent_path() / "victim.txt").string();
    fs::create_directories(folder);
    // The lock path is made a symbolic link to victim.txt, which exists in the first round and is
    // missing in the second.
    for (const bool dangling : { false, true }) {
        fs::remove(victim);
        fs::remove(hive.file() + ".lock");
        if (!dangling)
            hive.write_file(victim, "precious");
        fs::create_symlink(victim, hive.file() + ".lock");
        // Opening the key takes no lock, so only the flush meets the link.
        auto key = create_key("Software\\Mine");
        ASSERT_TRUE(key.has_value()) << dangling;
        ASSERT_TRUE(set_dword(*key, "a", 1).has_value()) << dangling;
        auto flushed = flush_key(*key);
        ASSERT_TRUE(flushed.is_error()) << dangling;
        // HiveLock::acquire fails before file_mode or replace_file runs, so the save stops there
        // with bad_file_type.
        EXPECT_EQ(flushed.error(), SystemError { error_code::bad_file_type }) << dangling;
        if (dangling)
            EXPECT_FALSE(fs::exists(victim)) << "nothing was made through the dangling link";
        else
            EXPECT_EQ(hive.read_file(victim), "precious");
        // The hive file is never made, because the save stops at the lock.
        EXPECT_FALSE(fs::exists(hive.file())) << dangling;
    }
}

// A link planted where older builds made their temporary file leads
// nowhere: the file it names stays as it was, and the hive stays a file.
TEST_F(HiveBackendTest, APlantedTemporaryLinkChangesNothingElsewhere)
{
    const fs::path folder = fs::path(hive.file()).parent_path();
    const std::string victim = (folder.parent_path() / "victim.txt").string();
    hive.write_file(victim, "precious");
    fs::permissions(victim, fs::perms::owner_read | fs::perms::owner_write | fs::perms::others_read);
    fs::create_directories(folder);
    // A relative link named like an old temporary, pointing at victim.txt.
    fs::create_symlink("../victim.txt", hive.file() + ".tmp");
    {
        auto key = create_key("Software\\Mine");
        ASSERT_TRUE(key.has_value());
        ASSERT_TRUE(set_dword(*key, "a", 1).has_value());
        ASSERT_TRUE(flush_key(*key).has_value());
    }
    // The save neither writes through the link nor changes the bits of the file it names.
    EXPECT_EQ(hive.read_file(victim), "precious");
    EXPECT_EQ(permissions_of(victim), fs::perms::owner_read | fs::perms::owner_write | fs::perms::others_read);
    // symlink_status looks at the hive path itself, so a link left there would fail this check.
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(hive.file())));
    EXPECT_EQ(fs::read_symlink(hive.file() + ".tmp"), "../victim.txt");
}

// What is no regular file of at most 16 MiB is neither read nor replaced:
// the key reads as missing (the settings take their defaults), once with a
// warning, and a save fails with an error that says why; the file stays as
// it was, whatever it is.
TEST_F(HiveBackendTest, AFileThatIsNotReadIsLeftAsItIs)
{
    // Each case puts something other than a regular file within the bound at the hive's path.
    // remove_all clears the previous case, a folder included.
    const fs::path file = hive.file();
    fs::create_directories(file.parent_path());
    struct Case {
        const char* what;
        std::function<void()> make;
        std::uint32_t code;
        std::string reason;
    };
    const Case cases[] = {
        { "a pipe", [&] { ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0); }, error_code::bad_file_type,
            "it is a named pipe, not a regular file" },
        { "a link to a device", [&] { fs::create_symlink("/dev/zero", file); }, error_code::bad_file_type,
            "it is a character device, not a regular file" },
        { "a folder", [&] { fs::create_directory(file); }, error_code::bad_file_type, "Is a directory" },
        { "a file too large", [&] {
             // resize_file pads with zero bytes to one past the bound: 16 MiB is 16777216 bytes,
             // so 16777217, the count the reason names.
             hive.write_file(file.string(), "Windows Registry Editor Version 5.00\n");
             fs::resize_file(file, hive::MAX_HIVE_BYTES + 1);
         },
            error_code::file_too_large, "it is larger than 16 MiB (16777217 bytes)" },
    };
    for (const Case& c : cases) {
        fs::remove_all(file);
        c.make();
        auto before = fs::symlink_status(file).type();
        log::Capture records;
        // read_snapshot returns the read failure's code before any parsing, for reading and for
        // creating alike.
        auto read = open_key("Software\\Mine");
        ASSERT_TRUE(read.is_error()) << c.what;
        EXPECT_EQ(read.error(), SystemError { c.code }) << c.what;
        {
            auto key = create_key("Software\\Mine");
            ASSERT_TRUE(key.is_error()) << c.what;
            EXPECT_EQ(key.error(), SystemError { c.code }) << c.what;
        }
        // One warning for both calls: the first gives it, and the create call's read of the same
        // file gives no second.
        EXPECT_EQ(records.messages(log::Level::Warn),
            std::vector<std::string> { file.string() + " is not read (" + c.reason
                + "): it is left as it is, and no save replaces it" })
            << c.what;
        // symlink_status compares the path itself, so the link to a device must still be a link,
        // and the pipe still a pipe.
        EXPECT_EQ(fs::symlink_status(file).type(), before) << c.what;
        for (const char* suffix : { ".damaged", ".tmp" })
            EXPECT_FALSE(fs::exists(file.string() + suffix)) << c.what << suffix;
    }
    // describe_error gives the fixed sentence for each of the two codes this layer uses for files
    // it will not read.
    EXPECT_EQ(describe_error(SystemError { error_code::bad_file_type }),
        "The file type being saved or retrieved has been blocked (error 222)");
    EXPECT_EQ(describe_error(SystemError { error_code::file_too_large }),
        "The file size exceeds the limit allowed and cannot be saved (error 223)");
}

// A file that becomes a pipe after the key was opened is not saved over
// either.
TEST_F(HiveBackendTest, ASaveOverAFileThatBecameAPipeFails)
{
    // The key is opened before the pipe exists, so the open succeeds and only the later save meets
    // the pipe.
    auto key = create_key("Software\\Mine");
    ASSERT_TRUE(key.has_value());
    ASSERT_TRUE(set_dword(*key, "a", 1).has_value());
    fs::create_directories(fs::path(hive.file()).parent_path());
    // mkfifo needs the folder, which may not exist until a save creates it.
    ASSERT_EQ(::mkfifo(hive.file().c_str(), 0600), 0);
    auto flushed = flush_key(*key);
    ASSERT_TRUE(flushed.is_error());
    EXPECT_EQ(flushed.error(), SystemError { error_code::bad_file_type });
    // The failed save leaves the pipe in place.
    EXPECT_TRUE(fs::is_fifo(hive.file()));
}

// What a save writes must be read back: a hive past the bound is not
// written, and the file stays.
TEST_F(HiveBackendTest, ASaveThatWouldPassTheSizeBoundFails)
{
    {
        // Stores a=1 first, so there is a file to compare with after the refused save.
        auto key = create_key("Software\\Mine");
        ASSERT_TRUE(key.has_value());
        ASSERT_TRUE(set_dword(*key, "a", 1).has_value());
    }
    const std::string before = hive.read_file(hive.file());
    auto key = create_key("Software\\Mine");
    ASSERT_TRUE(key.has_value());
    // Each byte takes three characters of hex data, two bytes each.
    std::vector<std::uint8_t> data(hive::MAX_HIVE_BYTES / 6 + 1);
    ASSERT_TRUE(set_value(*key, "large", ValueType::Binary, data).has_value());
    auto flushed = flush_key(*key);
    ASSERT_TRUE(flushed.is_error());
    // replace_file refuses to write text past the bound, and the file keeps its earlier bytes.
    EXPECT_EQ(flushed.error(), SystemError { error_code::file_too_large });
    EXPECT_EQ(hive.read_file(hive.file()), before);
    // pending now holds the set and then this delete; the destructor replays both, so the text it
    // stores is small again.
    ASSERT_TRUE(delete_value(*key, "large").has_value()); // so closing stores nothing large
}

// The bound applies to the text as a save writes it (UTF-16LE, CRLF),
// whatever the file's own encoding: a file in 8 bits, or with bare line
// feeds, is read up to the size that a save could write back, and one past
// it is refused and left as it is rather than read with no save possible.
TEST_F(HiveBackendTest, AFileIsReadOnlyWhenASaveCouldWriteItBack)
{
    const std::string file = hive.file();
    fs::create_directories(fs::path(file).parent_path());
    // The editor's form of a key whose text, saved, takes `bytes`.
    auto saved_form = [](std::uint64_t bytes) {
        auto form = [](std::size_t length) {
            hive::Hive made;
            made.keys.push_back({ "HKEY_CURRENT_USER\\Software\\Mine",
                { { "small", ValueType::Dword, dword_value_data(1) },
                    { "big", ValueType::String, string_value_data(std::string(length, 'a')) } } });
            return hive::format_hive(made);
        };
        const std::size_t base = form(0).size();
        return form(static_cast<std::size_t>((bytes - base) / 2));
    };
    // Skips the first two bytes, the byte-order mark, and decodes the rest to UTF-8.
    auto utf8_of = [](const std::string& utf16le) {
        return decode_utf16le(std::span(reinterpret_cast<const std::uint8_t*>(utf16le.data()) + 2, utf16le.size() - 2));
    };
    auto without_cr = [](std::string text) {
        std::erase(text, '\r');
        return text;
    };
    // Keeps the first unit, then copies every UTF-16 unit except CR, so CRLF line ends become LF.
    auto utf16_lf = [](const std::string& utf16le) {
        std::string out = utf16le.substr(0, 2);
        for (std::size_t i = 2; i + 1 < utf16le.size(); i += 2)
            if (!(utf16le[i] == '\r' && utf16le[i + 1] == '\0'))
                out += utf16le.substr(i, 2);
        return out;
    };
    const std::string reason = "it would be larger than 16 MiB as saved, in UTF-16";
    struct Case {
        const char* what;
        std::function<std::string(const std::string&)> encode;
    };
    const Case cases[] = {
        { "UTF-8", [&](const std::string& saved) { return utf8_of(saved); } },
        { "UTF-8 with LF line ends", [&](const std::string& saved) { return without_cr(utf8_of(saved)); } },
        { "UTF-16 with LF line ends", utf16_lf },
    };
    for (const Case& c : cases) {
        for (const bool past : { false, true }) {
            // "past" adds two bytes, one unit, to the saved size, so it lies just over the bound
            // while the 8-bit or LF-only file itself stays within it.
            const std::string text = c.encode(saved_form(hive::MAX_HIVE_BYTES + (past ? 2 : 0)));
            ASSERT_LE(text.size(), hive::MAX_HIVE_BYTES) << c.what << ": the file itself is within the bound";
            hive.write_file(file, text);
            log::Capture records;
            auto key = create_key("Software\\Mine");
            if (!past) {
                ASSERT_TRUE(key.has_value()) << c.what;
                // Deleting "small" gives the save a change to store, and the text it writes stays
                // within the bound.
                ASSERT_TRUE(delete_value(*key, "small").has_value()) << c.what;
                EXPECT_TRUE(flush_key(*key).has_value()) << c.what << ": the file read is saved back";
                EXPECT_TRUE(records.messages(log::Level::Warn).empty()) << c.what;
                continue;
            }
            ASSERT_TRUE(key.is_error()) << c.what;
            EXPECT_EQ(key.error(), SystemError { error_code::file_too_large }) << c.what;
            EXPECT_EQ(records.messages(log::Level::Warn),
                std::vector<std::string> { file + " is not read (" + reason
                    + "): it is left as it is, and no save replaces it" })
                << c.what;
            // A file refused for its saved size is neither read nor rewritten.
            EXPECT_EQ(hive.read_file(file), text) << c.what;
        }
    }
}

// Many bad lines give the first warnings whole and then their count, and
// a run that reads the file twice (the dialog: its values, then the save)
// warns once.
TEST_F(HiveBackendTest, BadLinesAreWarnedOnceAndPastTheFirstOnlyCounted)
{
    std::string text = "Windows Registry Editor Version 5.00\n\n[HKEY_CURRENT_USER\\Software\\Mine]\n";
    for (int line = 0; line < 25; ++line)
        text += "junk\n";
    hive.write_file(hive.file(), text);
    log::Capture records;
    {
        auto read = open_key("Software\\Mine");
        ASSERT_TRUE(read.has_value());
    }
    // create_key reads the whole file again; the second read repeats no warning, and the save
    // reuses its snapshot.
    auto key = create_key("Software\\Mine");
    ASSERT_TRUE(key.has_value());
    ASSERT_TRUE(set_dword(*key, "a", 1).has_value());
    ASSERT_TRUE(flush_key(*key).has_value());
    auto warnings = records.messages(log::Level::Warn);
    ASSERT_EQ(warnings.size(), hive::MAX_NOTES + 1);
    EXPECT_EQ(warnings.front(), hive.file() + ", line 4: skipped: neither a key in brackets nor a value");
    EXPECT_EQ(warnings[hive::MAX_NOTES - 1], hive.file() + ", line 23: skipped: neither a key in brackets nor a value");
    EXPECT_EQ(warnings.back(), hive.file() + ": 5 more lines skipped or read otherwise than written, after line 23");
}

// An export of the editor, read and saved with a value set to what it
// already holds, comes back byte for byte: nothing the program does not know
// is lost or rewritten.
TEST_F(HiveBackendTest, AnEditorExportSavedWithoutChangesComesBackByteForByte)
{
    // HV_REGISTRY_FIXTURES is the folder of the test's fixture files, a macro from outside this
    // file.
    std::string exported = hive.read_file(std::string(HV_REGISTRY_FIXTURES) + "/editor_export.reg");
    ASSERT_FALSE(exported.empty());
    hive.write_file(hive.file(), exported);
    {
        auto key = create_key("Software\\Horavanta\\Velmora");
        ASSERT_TRUE(key.has_value());
        ASSERT_TRUE(set_dword(*key, "size", 75).has_value());
        ASSERT_TRUE(flush_key(*key).has_value());
    }
    // commit formats the whole hive again, so an equal result shows that format_hive writes back
    // exactly what parse_hive read. On failure, the message shows the written text.
    EXPECT_EQ(hive.read_file(hive.file()), exported) << testing::export_text(hive.read_file(hive.file()));
}

// A key keeps what it read for its save, but only while nobody changed the
// file since.
TEST_F(HiveBackendTest, ASaveKeepsWhatWasStoredAfterItsKeyWasOpened)
{
    // First is opened, and its snapshot taken, before Second is stored.
    auto first = create_key("Software\\First");
    ASSERT_TRUE(first.has_value());
    {
        auto second = create_key("Software\\Second");
        ASSERT_TRUE(second.has_value());
        ASSERT_TRUE(set_dword(*second, "b", 2).has_value());
        ASSERT_TRUE(flush_key(*second).has_value());
    }
    ASSERT_TRUE(set_dword(*first, "a", 1).has_value());
    // The file's digest no longer matches First's snapshot, so commit reads the file again and
    // keeps Second's value.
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
    // Each writer sets all ten values to its own mark, 20 times. Every flush replays all ten under
    // the lock in one replace, so the result should hold one writer's ten values, never a mix.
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
    // On a parse failure, the parser's reason is printed.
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
