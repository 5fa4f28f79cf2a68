// The registry editor itself as the peer of the hive file where there is no
// system registry: wine's regedit imports what the hive writer wrote, values
// and settings read back through the Win32 registry, and the hive reader
// reads what regedit exported. One wine prefix serves every test binary, so
// the keys here carry the process id.

#include <windows.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "platform/registry/hive_format.h"
#include "platform/registry/registry.h"
#include "platform/registry/testing/temporary_hive.h"
#include "windows/src/settings_store/settings_store.h"

namespace horavanta::windows {
namespace {

namespace registry = platform::registry;
namespace hive = registry::hive;
using core::BUILTIN_OPTIONS;
using core::Settings;
using registry::ValueType;

// Each char is copied into one wchar_t, so only ASCII text keeps its meaning; the callers pass
// only fixed ASCII paths and the process id.
std::wstring widened(std::string_view ascii) { return std::wstring(ascii.begin(), ascii.end()); }

std::string face_name() { return "Peer-" + std::to_string(GetCurrentProcessId()); }
// A path relative to the current user's root, with no root name, for open_key, create_key and
// RegDeleteTreeW.
std::string other_key() { return "Software\\HoravantaPeer-" + std::to_string(GetCurrentProcessId()); }
// Prefixes the hive root name so paths take the form hive sections and regedit use, e.g.
// "Software\\HoravantaPeer-42" becomes CURRENT_USER + "\\Software\\HoravantaPeer-42"; the readers
// strip it off again by its size plus one for the backslash.
std::string with_root(std::string_view path) { return std::string(hive::CURRENT_USER) + "\\" + std::string(path); }

// regedit.exe with `arguments`, run to its end; its exit code.
std::optional<DWORD> run_regedit(const std::wstring& arguments)
{
    // CreateProcessW may write into its command-line buffer, so it gets the mutable data() of this
    // local string and not a literal.
    std::wstring command = L"regedit.exe " + arguments;
    STARTUPINFOW startup {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process {};
    // With no application name, regedit.exe is located from the first token of the command line.
    if (!CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process))
        return std::nullopt;
    std::optional<DWORD> code;
    DWORD exit_code = 0;
    // Waits at most 120000 ms; a timeout or a failed exit-code query leaves nullopt, so the
    // caller's comparison with 0 fails instead of passing.
    if (WaitForSingleObject(process.hProcess, 120000) == WAIT_OBJECT_0 && GetExitCodeProcess(process.hProcess, &exit_code))
        code = exit_code;
    // Both handles CreateProcessW returned are closed on every path that reaches here.
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return code;
}

// Each int is narrowed to its low byte, so the lists can be written with plain character and hex
// literals.
std::vector<std::uint8_t> bytes(std::initializer_list<int> list)
{
    std::vector<std::uint8_t> out;
    for (int b : list)
        out.push_back(static_cast<std::uint8_t>(b));
    return out;
}

// Keys with non-ASCII names, text with line breaks, a multi-string, data
// long enough to wrap, a name long enough to push its data along.
std::vector<hive::KeySection> other_keys()
{
    // Byte i holds i * 7 taken modulo 256, e.g. i = 40 gives 280, stored as 24.
    std::vector<std::uint8_t> long_data(100);
    for (std::size_t i = 0; i < long_data.size(); ++i)
        long_data[i] = static_cast<std::uint8_t>(i * 7);
    // The first section holds only the default value, whose name is empty.
    return {
        { with_root(other_key()), { { "", ValueType::String, registry::string_value_data("default") } } },
        { with_root(other_key() + "\\Grüße 😀 [x]"),
            {
                { "Straße €", ValueType::String, registry::string_value_data("grüß € 😀") },
                { "lines", ValueType::String, registry::string_value_data("first\nsecond\r\nthird \\n") },
                { "two\nlines \"quoted\" \\", ValueType::Dword, bytes({ 7, 0, 0, 0 }) },
                { "list", ValueType::MultiString, bytes({ 'a', 0, 0, 0, 'b', 0, ' ', 0, 0xfc, 0, 0, 0, 0, 0 }) },
                { "path", ValueType::ExpandString, registry::string_value_data("%SystemRoot%\\ü") },
                { "data", ValueType::Binary, long_data },
                { "a name long enough to push its data along to the end of the first line", ValueType::Binary,
                    std::vector<std::uint8_t>(long_data.begin(), long_data.begin() + 30) },
                { "big", ValueType::DwordBigEndian, bytes({ 0, 0, 0, 0x16 }) },
                { "qword", ValueType::Qword, bytes({ 1, 2, 3, 4, 5, 6, 7, 8 }) },
            } },
    };
}

// With a unique number of 0, GetTempFileNameW picks a fresh name and creates the empty file; the
// tests overwrite it and TearDown removes it.
std::filesystem::path temporary_file()
{
    wchar_t folder[MAX_PATH + 1] = {};
    wchar_t file[MAX_PATH + 1] = {};
    GetTempPathW(MAX_PATH, folder);
    GetTempFileNameW(folder, L"hvp", 0, file);
    return file;
}

class PeerEditorTest : public ::testing::Test {
protected:
    // Runs even after a failed assertion, so the keys and the file never outlast the test; results
    // are ignored because a key may never have been made.
    void TearDown() override
    {
        RegDeleteTreeW(HKEY_CURRENT_USER, widened(settings_key_path(face_name())).c_str());
        RegDeleteTreeW(HKEY_CURRENT_USER, widened(other_key()).c_str());
        std::filesystem::remove(file);
    }

    // Every value of `keys`, as the Win32 registry now holds it.
    void expect_in_registry(const std::vector<hive::KeySection>& keys)
    {
        for (const hive::KeySection& section : keys) {
            // Drops the root name and its backslash to get the path open_key takes.
            auto key = registry::open_key(std::string_view(section.path).substr(hive::CURRENT_USER.size() + 1));
            ASSERT_TRUE(key.has_value()) << section.path;
            for (const hive::Value& value : section.values) {
                // 4096 bytes exceeds every value used here, the longest being 100 bytes; the
                // buffer is then cut to the size the query reports so the comparison sees only the
                // data.
                std::vector<std::uint8_t> buffer(4096);
                auto info = registry::query_value(*key, value.name, buffer);
                ASSERT_TRUE(info.has_value()) << section.path << " " << value.name;
                buffer.resize(info->size);
                EXPECT_EQ(info->type, value.type) << value.name;
                EXPECT_EQ(buffer, value.data) << value.name;
            }
        }
    }

    // Initialised per fixture instance, so each test gets its own file.
    std::filesystem::path file = temporary_file();
};

TEST_F(PeerEditorTest, TheEditorImportsWhatTheHiveWriterWrote)
{
    const Settings saved {
        { "backgroundcolor", core::Rgb { 0x20, 0x20, 0x20 } },
        { "seconds", false },
        { "glass", true },
        { "timeformat", core::TimeFormat::Hours24 },
        { "color", core::Rgb { 0xff, 0x20, 0x20 } },
        { "size", 75 },
        { "nightmode", std::string("schedule") },
        { "nightstart", 22 },
        { "nightend", 6 },
        { "nightbrightness", 40 },
    };
    // The face's values as the store writes them, taken from a registry of
    // this process alone.
    hive::KeySection face { with_root(settings_key_path(face_name())), {} };
    {
        // Confined to this block so that save_settings and the reads below go to it, while the
        // calls after the block, including load_settings, do not.
        registry::testing::TemporaryHive stand_in;
        ASSERT_TRUE(save_settings(face_name(), BUILTIN_OPTIONS, saved).has_value());
        auto key = registry::open_key(settings_key_path(face_name()));
        ASSERT_TRUE(key.has_value());
        for (const core::OptionSpec& option : BUILTIN_OPTIONS) {
            // Option values here are short; resizing to the reported size keeps exactly the bytes
            // save_settings wrote.
            std::vector<std::uint8_t> buffer(64);
            auto info = registry::query_value(*key, option.name, buffer);
            ASSERT_TRUE(info.has_value()) << option.name;
            buffer.resize(info->size);
            // One value per built-in option in table order, keeping the type the store chose.
            face.values.push_back({ std::string(option.name), info->type, buffer });
        }
    }
    hive::Hive written { other_keys() };
    written.keys.push_back(face);
    // Binary mode, so the hive text reaches the file byte for byte with no newline translation.
    std::ofstream(file, std::ios::binary) << hive::format_hive(written);

    // /S imports the file without prompting; a nonzero code or a timeout stops the test here.
    ASSERT_EQ(run_regedit(L"/S \"" + file.wstring() + L"\""), 0u);
    expect_in_registry(written.keys);
    // The last check goes through the store itself: the imported values must load as the same
    // settings that were saved.
    EXPECT_EQ(load_settings(face_name(), BUILTIN_OPTIONS), saved);
}

TEST_F(PeerEditorTest, TheHiveReaderReadsWhatTheEditorExported)
{
    const std::vector<hive::KeySection> keys = other_keys();
    for (const hive::KeySection& section : keys) {
        // Builds the same keys and values directly through the registry interface, this time for
        // regedit to export.
        auto key = registry::create_key(std::string_view(section.path).substr(hive::CURRENT_USER.size() + 1));
        ASSERT_TRUE(key.has_value()) << section.path;
        for (const hive::Value& value : section.values)
            ASSERT_TRUE(registry::set_value(*key, value.name, value.type, value.data).has_value()) << value.name;
    }
    // /E exports only the subtree rooted at other_key, which covers both sections of other_keys.
    ASSERT_EQ(run_regedit(L"/E \"" + file.wstring() + L"\" \"" + widened(with_root(other_key())) + L"\""), 0u);
    std::ifstream in(file, std::ios::binary);
    std::stringstream exported;
    // The whole export is read in binary so the parser and the final comparison see its exact
    // bytes.
    exported << in.rdbuf();

    auto parsed = hive::parse_hive(exported.str());
    ASSERT_TRUE(parsed.has_value()) << parsed.error();
    // The parser must report no notes about the exported text.
    EXPECT_TRUE(parsed->notes.empty());
    for (const hive::KeySection& section : keys) {
        hive::KeySection* read = hive::find_key(parsed->hive, section.path);
        ASSERT_NE(read, nullptr) << section.path;
        // Matching counts ensure the export has no values beyond those set.
        EXPECT_EQ(read->values.size(), section.values.size()) << section.path;
        for (const hive::Value& value : section.values) {
            hive::Value* found = hive::find_value(*read, value.name);
            ASSERT_NE(found, nullptr) << value.name;
            EXPECT_EQ(*found, value);
        }
    }
    // Formatting the parsed hive must reproduce the export exactly, not merely the same values.
    EXPECT_EQ(hive::format_hive(parsed->hive), exported.str()) << "the hive writer writes as the editor does";
}

}
}
