#ifndef _WIN32

#include "platform/registry/hive_file.h"

#include <gtest/gtest.h>

namespace horavanta::platform::registry::hive {
namespace {

std::vector<std::uint8_t> bytes(std::initializer_list<int> list)
{
    std::vector<std::uint8_t> out;
    for (int b : list)
        out.push_back(static_cast<std::uint8_t>(b));
    return out;
}

TEST(HiveFile, EveryValueTypeRoundTripsByteForByte)
{
    std::vector<std::uint8_t> long_binary(200);
    for (std::size_t i = 0; i < long_binary.size(); ++i)
        long_binary[i] = static_cast<std::uint8_t>(i * 7);
    Hive hive { {
        { "HKEY_CURRENT_USER\\Software", {} },
        { "HKEY_CURRENT_USER\\Software\\Test",
            {
                { "sz", ValueType::String, string_value_data("#00ff00 \"q\" \\ ü 😀") },
                { "", ValueType::String, string_value_data("default") },
                { "sz no terminator", ValueType::String, bytes({ 'a', 0 }) },
                { "sz inner nul", ValueType::String, bytes({ 'a', 0, 0, 0, 'b', 0, 0, 0 }) },
                { "sz odd length", ValueType::String, bytes({ 'a', 0, 0 }) },
                { "sz line break", ValueType::String, string_value_data("a\nb") },
                { "sz lone surrogate", ValueType::String, bytes({ 0x00, 0xd8, 0, 0 }) },
                { "dword", ValueType::Dword, bytes({ 0x2a, 0, 0, 0x80 }) },
                { "dword short", ValueType::Dword, bytes({ 1, 2 }) },
                { "big endian", ValueType::DwordBigEndian, bytes({ 0, 0, 0, 0x16 }) },
                { "expand", ValueType::ExpandString, string_value_data("%HOME%") },
                { "multi", ValueType::MultiString, bytes({ '1', 0, '2', 0, 0, 0, 'x', 0, 0, 0, 0, 0 }) },
                { "binary empty", ValueType::Binary, {} },
                { "binary long", ValueType::Binary, long_binary },
                { "qword", ValueType::Qword, bytes({ 1, 2, 3, 4, 5, 6, 7, 8 }) },
                { "none", ValueType::None, bytes({ 9 }) },
                { "unknown type", static_cast<ValueType>(0x20), bytes({ 0xff }) },
                { "name with \"quotes\" and \\", ValueType::Dword, bytes({ 1, 0, 0, 0 }) },
            } },
        { "HKEY_LOCAL_MACHINE\\Other root", { { "kept", ValueType::Dword, bytes({ 0, 0, 0, 0 }) } } },
    } };
    std::string text = format_hive(hive);
    auto parsed = parse_hive(text);
    ASSERT_TRUE(parsed.has_value()) << parsed.error() << "\n" << text;
    EXPECT_EQ(parsed.value(), hive) << text;
    for (std::string_view line : { std::string_view("\"sz\"=\"#00ff00 \\\"q\\\" \\\\ ü 😀\""),
             std::string_view("@=\"default\""), std::string_view("\"dword\"=dword:8000002a"),
             std::string_view("\"big endian\"=hex(5):00,00,00,16"), std::string_view("\"binary empty\"=hex:") })
        EXPECT_NE(text.find(std::string(line) + "\n"), std::string::npos) << line << "\n" << text;
    for (std::size_t start = 0, end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
        EXPECT_LE(end - start, 80u) << text.substr(start, end - start);
}

// What the registry editor exports: UTF-16LE with a byte-order mark, CRLF,
// hex data wrapped onto continuation lines.
TEST(HiveFile, ReadsAnExportOfTheRegistryEditor)
{
    std::string utf8 = "Windows Registry Editor Version 5.00\r\n\r\n"
                       "[HKEY_CURRENT_USER\\Software\\Horavanta\\Velmora]\r\n"
                       "\"seconds\"=dword:00000000\r\n"
                       "\"timeformat\"=hex(7):31,00,32,00,00,\\\r\n"
                       "  00,00,00\r\n"
                       "\"color\"=\"#FF0000\"\r\n"
                       "\"gone\"=dword:1\r\n"
                       "\"gone\"=-\r\n"
                       "\r\n"
                       "[-HKEY_CURRENT_USER\\Software\\Removed]\r\n"
                       "\"ignored\"=dword:1\r\n";
    std::string text = "\xff\xfe";
    for (std::uint8_t b : string_value_data(utf8))
        text.push_back(static_cast<char>(b));
    text.resize(text.size() - 2); // no NUL at the end of a file
    auto parsed = parse_hive(text);
    ASSERT_TRUE(parsed.has_value()) << parsed.error();
    ASSERT_EQ(parsed->keys.size(), 1u);
    const KeySection& key = parsed->keys[0];
    EXPECT_EQ(key.path, "HKEY_CURRENT_USER\\Software\\Horavanta\\Velmora");
    EXPECT_EQ(key.values, (std::vector<Value> {
                              { "seconds", ValueType::Dword, bytes({ 0, 0, 0, 0 }) },
                              { "timeformat", ValueType::MultiString, bytes({ '1', 0, '2', 0, 0, 0, 0, 0 }) },
                              { "color", ValueType::String, string_value_data("#FF0000") },
                          }));
}

TEST(HiveFile, DamagedTextsAreRefusedWithTheirLine)
{
    struct Case {
        std::string_view text;
        std::string_view message;
    };
    const Case cases[] = {
        { "", "no \"Windows Registry Editor Version 5.00\" header" },
        { "REGEDIT4\n", "line 1: not a registry file" },
        { "Windows Registry Editor Version 5.00\n\"a\"=dword:1\n", "line 2: a value before the first key" },
        { "Windows Registry Editor Version 5.00\n[K\n", "line 2: a key line must end with ]" },
        { "Windows Registry Editor Version 5.00\n[K]\n\"a=dword:1\n", "line 3: the value name has no closing quote" },
        { "Windows Registry Editor Version 5.00\n[K]\n\"a\" dword:1\n", "line 3: expected = after the value name" },
        { "Windows Registry Editor Version 5.00\n[K]\n\"a\"=dword:123456789\n", "line 3: value data" },
        { "Windows Registry Editor Version 5.00\n[K]\n\"a\"=hex:1g\n", "line 3: value data" },
        { "Windows Registry Editor Version 5.00\n[K]\n\"a\"=\"open\n", "line 3: value data" },
        { "Windows Registry Editor Version 5.00\n[K]\n\"a\"=hex(7:00\n", "line 3: value data" },
        { "Windows Registry Editor Version 5.00\n[K]\ngarbage\n", "line 3: expected a key in brackets or a value" },
        { std::string_view("\x00\x01\x02\x03", 4), "not a registry file" },
    };
    for (const Case& c : cases) {
        auto parsed = parse_hive(c.text);
        ASSERT_TRUE(parsed.is_error()) << c.text;
        EXPECT_NE(parsed.error().find(c.message), std::string::npos) << c.text << " -> " << parsed.error();
    }
}

}
}

#endif
