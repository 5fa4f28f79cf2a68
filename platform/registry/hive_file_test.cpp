/*
 * Checks that a file written by the registry editor reads into exactly the expected keys and
 * values, with no notes, and that formatting that hive gives back the very same bytes. Nothing
 * here runs on Windows.
 */
#ifndef _WIN32

#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "platform/registry/hive_format.h"

namespace horavanta::platform::registry::hive {
namespace {

// Reads the whole fixture in binary mode, so that the UTF-16 bytes and CRLF line ends reach the
// parser unchanged. A missing file gives an empty string, which the test's first assertion
// catches.
std::string fixture(std::string_view name)
{
    std::ifstream in(std::string(HV_REGISTRY_FIXTURES) + "/" + std::string(name), std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// Little-endian bytes, as a dword value's data holds them: 0x5a gives {0x5a, 0, 0, 0}.
std::vector<std::uint8_t> dword(std::uint32_t v)
{
    return { static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8), static_cast<std::uint8_t>(v >> 16),
        static_cast<std::uint8_t>(v >> 24) };
}

// What the editor itself exported (wine's regedit /E): the face's values
// beside a key with non-ASCII names, a line break, a multi-string and data
// long enough to wrap: after a long name, and right before the last byte.
TEST(HiveFile, AnExportOfTheEditorReadsWholeAndIsWrittenBackByteForByte)
{
    std::string exported = fixture("editor_export.reg");
    ASSERT_FALSE(exported.empty());
    auto parsed = parse_hive(exported);
    ASSERT_TRUE(parsed.has_value()) << parsed.error();
    EXPECT_TRUE(parsed->notes.empty());
    // The bytes 0 through 31. "bytes" holds all 32 of them and "wrapped" holds the first 22.
    std::vector<std::uint8_t> counting(32);
    for (std::size_t i = 0; i < counting.size(); ++i)
        counting[i] = static_cast<std::uint8_t>(i);
    // The first key has no values. "list" is the UTF-16LE text "a", then "b c", each ending in a
    // zero character, then one more zero character that ends the list. Values appear in the order
    // the file gives them.
    EXPECT_EQ(parsed->hive,
        (Hive { {
            { "HKEY_CURRENT_USER\\Software\\Horavanta", {} },
            { "HKEY_CURRENT_USER\\Software\\Horavanta\\Grüße 😀",
                {
                    { "a name long enough to push its data along to the end of the first line", ValueType::Binary,
                        { 0, 1, 2 } },
                    { "bytes", ValueType::Binary, counting },
                    { "lines", ValueType::String, string_value_data("first\nsecond") },
                    { "list", ValueType::MultiString,
                        { 'a', 0, 0, 0, 'b', 0, ' ', 0, 'c', 0, 0, 0, 0, 0 } },
                    { "path", ValueType::ExpandString, string_value_data("%HOME%") },
                    { "Straße", ValueType::String, string_value_data("grüß € 😀") },
                    { "wrapped", ValueType::Binary, std::vector<std::uint8_t>(counting.begin(), counting.begin() + 22) },
                } },
            { "HKEY_CURRENT_USER\\Software\\Horavanta\\Velmora",
                {
                    { "backgroundcolor", ValueType::String, string_value_data("#202020") },
                    { "color", ValueType::String, string_value_data("#ff2020") },
                    { "glass", ValueType::Dword, dword(1) },
                    { "nightbrightness", ValueType::Dword, dword(40) },
                    { "nightend", ValueType::Dword, dword(6) },
                    { "nightmode", ValueType::String, string_value_data("schedule") },
                    { "nightstart", ValueType::Dword, dword(22) },
                    { "seconds", ValueType::Dword, dword(0) },
                    { "size", ValueType::Dword, dword(75) },
                    { "timeformat", ValueType::String, string_value_data("24") },
                } },
        } }));
    // Compares whole byte strings, so any difference in encoding, line ends or where hex data
    // wraps fails the test.
    EXPECT_EQ(format_hive(parsed->hive), exported) << "written as the editor writes";
}

}
}

#endif
