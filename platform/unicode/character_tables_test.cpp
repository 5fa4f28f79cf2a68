#include <gtest/gtest.h>

#include "platform/unicode/character_data.h"
#include "platform/unicode/character_tables.h"

namespace horavanta::platform::unicode {
namespace {

using character_data::Case;

bool is_surrogate(char32_t c) { return c >= 0xD800 && c <= 0xDFFF; }

// The tables stand in for ICU in the Windows build: every answer must be
// ICU's, for every code point.
TEST(CharacterTables, AgreeWithIcuOnEveryCodePoint)
{
    int mismatches = 0;
    for (char32_t c = 0; c <= 0x10FFFF && mismatches < 10; ++c) {
        bool same = character_tables::is_white_space(c) == character_data::is_white_space(c)
            && character_tables::is_grapheme_extend(c) == character_data::is_grapheme_extend(c)
            && character_tables::has_printable_category(c) == character_data::has_printable_category(c);
        if (!is_surrogate(c)) {
            std::u32string one(1, c);
            same = same && character_tables::map_case(one, Case::Lower) == character_data::map_case(one, Case::Lower)
                && character_tables::map_case(one, Case::Upper) == character_data::map_case(one, Case::Upper);
        }
        if (!same) {
            ADD_FAILURE() << "U+" << std::hex << static_cast<unsigned>(c);
            ++mismatches;
        }
    }
}

TEST(CharacterTables, FinalSigmaFollowsIcu)
{
    const std::u32string cases[] = {
        U"\u039F\u0394\u039F\u03A3",                 // word end: final form
        U"\u03A3",                                   // alone: not final
        U"\u039F\u03A3\u039F",                       // inside a word
        U"\u039F\u03A3.",                            // before punctuation
        U"\u039F\u03A3'\u039F",                      // an ignorable apostrophe between letters
        U"\u039F'\u03A3",                            // after an ignorable
        U"\u039F\u03A3\u0301",                       // before a combining mark
        U"1\u03A3",                                  // after a digit, which is not cased
        U"\u039F\u03A3 \u03A3\u039F",
    };
    for (const auto& text : cases)
        EXPECT_EQ(character_tables::map_case(text, Case::Lower), character_data::map_case(text, Case::Lower));
}

}
}
