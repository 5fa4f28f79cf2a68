/*
 * Checks the functions of unicode.h against fixed bytes and code points: decoding, encoding,
 * UTF-16 conversion, white space, case mapping and character classes. The malformed cases fix how
 * many U+FFFD each ill-formed sequence gives.
 */
#include <gtest/gtest.h>

#include "platform/unicode/unicode.h"

namespace horavanta::platform::unicode {
namespace {

TEST(Utf8, DecodesAndReplacesMalformedBytes)
{
    // C0 is not an accepted lead, so C0 AF gives two replacements. A0 is above ED's limit of 9F,
    // and 90 is above F4's limit of 8F, so each byte of those sequences gives its own U+FFFD. The
    // NUL case gives an explicit length so the NUL is kept.
    const std::pair<std::string, std::u32string> cases[] = {
        { "a\xc3\xa9\xe2\x82\xac\xf0\x9f\x95\x90", U"a\u00e9\u20ac\U0001F550" },
        { "\xff", U"\uFFFD" },
        { "\xc3", U"\uFFFD" },                   // truncated at the end
        { "\xe2\x82z", U"\uFFFDz" },             // truncated before an ASCII byte
        { "\xc0\xaf", U"\uFFFD\uFFFD" },         // overlong
        { "\xed\xa0\x80", U"\uFFFD\uFFFD\uFFFD" }, // surrogate
        { "\xf4\x90\x80\x80", U"\uFFFD\uFFFD\uFFFD\uFFFD" }, // past U+10FFFF
        { std::string("\0x", 2), std::u32string(U"\0x", 2) },
    };
    for (const auto& [bytes, expected] : cases)
        EXPECT_EQ(decode_utf8(bytes), expected);
}

TEST(Utf8, EncodesWhatItDecodes)
{
    std::string out;
    // Iterating over the literal includes its terminating U'\0', which is why the expected bytes
    // end with a NUL.
    for (char32_t c : U"a\u00e9\u20ac\U0001F550")
        append_utf8(out, c);
    EXPECT_EQ(out, std::string("a\xc3\xa9\xe2\x82\xac\xf0\x9f\x95\x90", 10) + std::string(1, '\0'));
    std::string bad;
    append_utf8(bad, 0xD800);
    append_utf8(bad, 0x110000);
    // EF BF BD is the UTF-8 form of U+FFFD, written once for each rejected value.
    EXPECT_EQ(bad, "\xef\xbf\xbd\xef\xbf\xbd");
}

TEST(Utf8, DecodeNextReportsTheBytesItConsumed)
{
    struct Case {
        std::string_view bytes;
        std::size_t offset;
        char32_t code_point;
        std::size_t length;
    };
    const Case cases[] = {
        { "ab", 1, U'b', 1 },
        { "ab", 2, 0, 0 },  // at the end
        { "ab", 7, 0, 0 },  // past the end
        { "x\xe2\x82\xac", 1, 0x20AC, 3 },
        { "\xe2\x82", 0, 0xFFFD, 2 }, // truncated: both bytes in one replacement
        { "\xe0\x80", 0, 0xFFFD, 1 }, // overlong lead alone, the next byte read anew
        { "\x80", 0, 0xFFFD, 1 },
    };
    for (const auto& c : cases) {
        auto decoded = decode_next(c.bytes, c.offset);
        EXPECT_EQ(decoded.code_point, c.code_point) << c.offset;
        EXPECT_EQ(decoded.length, c.length) << c.offset;
    }
}

TEST(Utf8, EncodesEveryLengthAtItsBounds)
{
    // The values sit on both sides of each length boundary and of the surrogate gap. The test
    // checks that decode_next consumes exactly the bytes append_utf8 wrote.
    for (char32_t c : { 0x00, 0x7F, 0x80, 0x7FF, 0x800, 0xD7FF, 0xE000, 0xFFFF, 0x10000, 0x10FFFF }) {
        std::string out;
        append_utf8(out, c);
        auto decoded = decode_next(out, 0);
        EXPECT_EQ(decoded.code_point, c) << std::hex << static_cast<unsigned>(c);
        EXPECT_EQ(decoded.length, out.size()) << std::hex << static_cast<unsigned>(c);
    }
}

TEST(Utf16, ConvertsBothWaysAndReplacesUnpairedSurrogates)
{
    const std::pair<std::u16string, std::string> cases[] = {
        { u"a\u00e9\u20ac\U0001F550", "a\xc3\xa9\xe2\x82\xac\xf0\x9f\x95\x90" },
        { std::u16string(1, char16_t(0xD800)) + u"x", "\xef\xbf\xbdx" }, // high alone
        { u"x" + std::u16string(1, char16_t(0xDC00)), "x\xef\xbf\xbd" }, // low alone
        { std::u16string { char16_t(0xDC00), char16_t(0xD800) }, "\xef\xbf\xbd\xef\xbf\xbd" }, // wrong order
        { std::u16string(u"\0a", 2), std::string("\0a", 2) },
    };
    for (const auto& [utf16, utf8] : cases)
        EXPECT_EQ(utf16_to_utf8(utf16), utf8);
    EXPECT_EQ(utf8_to_utf16("a\xc3\xa9\xe2\x82\xac\xf0\x9f\x95\x90"), u"a\u00e9\u20ac\U0001F550");
    EXPECT_EQ(utf8_to_utf16("\xff!"), u"\uFFFD!");
    std::u16string appended;
    for (char32_t c : { char32_t(0x1F550), char32_t(0xDC00), char32_t(0x110000) })
        append_utf16(appended, c);
    EXPECT_EQ(appended, u"\U0001F550\uFFFD\uFFFD");
}

TEST(WhiteSpace, PropertySet)
{
    // NEL (0x85) and the no-break spaces are White_Space. The zero-width space 0x200B and 0xFEFF
    // are not, and neither are the controls outside 0x09 to 0x0D.
    for (char32_t c : { 0x09, 0x0A, 0x0D, 0x20, 0x85, 0xA0, 0x1680, 0x2000, 0x200A, 0x2028, 0x2029, 0x202F, 0x205F, 0x3000 })
        EXPECT_TRUE(is_white_space(c)) << std::hex << static_cast<unsigned>(c);
    for (char32_t c : { 0x00, 0x01, 0x1F, 0x200B, 0xFEFF, 0x41 })
        EXPECT_FALSE(is_white_space(c)) << std::hex << static_cast<unsigned>(c);
}

TEST(WhiteSpace, TrimAndSplit)
{
    // E3 80 80 is U+3000, the ideographic space, so it is trimmed like an ASCII space.
    EXPECT_EQ(trim_white_space(" \t a b \xe3\x80\x80"), "a b");
    EXPECT_EQ(trim_white_space("   "), "");
    EXPECT_EQ(trim_white_space(""), "");
    EXPECT_EQ(trim_white_space("\xc2\xa0x"), "x");
    // The literal is split so that the escape \xa0 does not take the following 'f' as another hex
    // digit.
    EXPECT_EQ(split_white_space("  one two\n\nthree\xc2\xa0" "four  "),
        (std::vector<std::string_view> { "one", "two", "three", "four" }));
    EXPECT_TRUE(split_white_space(" \t ").empty());
}

TEST(CaseMapping, FullMappingsInTheRootLocale)
{
    // The literal is split so that the escape \x9f does not take the 'e' as another hex digit.
    EXPECT_EQ(to_uppercase("stra\xc3\x9f" "e"), "STRASSE");
    // A capital sigma at the end of a word lowers to the final form ς (CF 82), not to σ.
    EXPECT_EQ(to_lowercase("\xce\x9f\xce\x94\xce\x9f\xce\xa3"), "\xce\xbf\xce\xb4\xce\xbf\xcf\x82"); // final sigma
    EXPECT_EQ(to_lowercase("ABC xyz"), "abc xyz");
    EXPECT_EQ(to_uppercase("i"), "I"); // no Turkish dotted capital in the root locale
    EXPECT_EQ(to_uppercase(""), "");
    // The malformed FF survives case mapping as U+FFFD.
    EXPECT_EQ(to_uppercase("a\xff"), "A\xef\xbf\xbd");
}

TEST(CharacterClasses, GraphemeExtendAndPrintable)
{
    EXPECT_TRUE(is_grapheme_extend(0x301));
    EXPECT_FALSE(is_grapheme_extend('a'));
    for (char32_t c : { U'a', U' ', U'~', U'\u00e9', U'\u20ac', U'\U0001F550', U'\uFFFD' })
        EXPECT_TRUE(is_printable(c)) << std::hex << static_cast<unsigned>(c);
    // 0xA0 is a separator, 0xAD and 0x200B are format characters, 0x2028 is a line separator,
    // 0xE000 is private use, 0xD800 is a surrogate, 0x10FFFF is unassigned and 0x110000 is out of
    // range.
    for (char32_t c : { 0x00, 0x07, 0x7F, 0x9F, 0xA0, 0xAD, 0x200B, 0x2028, 0xE000, 0xD800, 0x10FFFF, 0x110000 })
        EXPECT_FALSE(is_printable(c)) << std::hex << static_cast<unsigned>(c);
}

}
}
