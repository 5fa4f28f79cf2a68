/*
 * Answers the same character questions from the generated tables in character_tables.inc.
 * Properties are sorted, non-overlapping code point ranges searched by binary search. Case maps
 * are sorted per-code-point entries that point into a shared text array. Lowercasing adds the
 * Greek final-sigma rule on top of the table lookup.
 */
#include "platform/unicode/character_tables.h"

#include <algorithm>
#include <cstdint>
#include <span>

namespace horavanta::platform::unicode::character_tables {

namespace {

struct CodePointRange {
    char32_t first;
    char32_t last;
};

struct CaseMapping {
    char32_t code_point;
    std::uint16_t offset; // into the text array of the same case
    std::uint8_t length;
};

#include "character_tables.inc"

// Ranges must be sorted by first and must not overlap. With {[9,13],[32,32]}, 11 lands before
// [32,32], and [9,13] holds it. 20 fails 20 <= 13. 5 finds no earlier range, so it is false.
bool in_ranges(std::span<const CodePointRange> ranges, char32_t c)
{
    auto after = std::upper_bound(ranges.begin(), ranges.end(), c,
        [](char32_t value, const CodePointRange& range) { return value < range.first; });
    return after != ranges.begin() && c <= std::prev(after)->last;
}

bool is_cased(char32_t c) { return in_ranges(cased_ranges, c); }
bool is_case_ignorable(char32_t c) { return in_ranges(case_ignorable_ranges, c); }

// Unicode's Final_Sigma condition as ICU reads it: an ignorable character is
// skipped even when it is cased as well.
bool cased_letter_beside(std::u32string_view text, std::size_t index, int direction)
{
    // The walk starts next to index and stops at either end of the text without a cased letter; at
    // index 0 going left it never starts.
    for (auto i = static_cast<std::ptrdiff_t>(index) + direction;
         i >= 0 && i < static_cast<std::ptrdiff_t>(text.size()); i += direction) {
        char32_t c = text[static_cast<std::size_t>(i)];
        if (is_case_ignorable(c))
            continue;
        return is_cased(c);
    }
    return false;
}

void append_mapping(std::u32string& out, char32_t c, std::span<const CaseMapping> mappings, const char32_t* text)
{
    // Mappings must be sorted by code point. A code point missing from them maps to itself.
    auto found = std::lower_bound(mappings.begin(), mappings.end(), c,
        [](const CaseMapping& mapping, char32_t value) { return mapping.code_point < value; });
    if (found == mappings.end() || found->code_point != c) {
        out.push_back(c);
        return;
    }
    // One code point may map to several, up to length.
    out.append(text + found->offset, found->length);
}

}

bool is_white_space(char32_t code_point) { return in_ranges(white_space_ranges, code_point); }

bool is_grapheme_extend(char32_t code_point) { return in_ranges(grapheme_extend_ranges, code_point); }

bool has_printable_category(char32_t code_point) { return !in_ranges(non_printable_ranges, code_point); }

std::u32string map_case(std::u32string_view text, character_data::Case target)
{
    constexpr char32_t capital_sigma = 0x3A3;
    constexpr char32_t final_sigma = 0x3C2;
    std::u32string out;
    // The reserve is only a first guess, because a mapping can lengthen the text.
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        char32_t c = text[i];
        if (target == character_data::Case::Upper) {
            append_mapping(out, c, uppercase_mappings, uppercase_text);
        } else if (c == capital_sigma && cased_letter_beside(text, i, -1) && !cased_letter_beside(text, i, +1)) {
            out.push_back(final_sigma);
        } else {
            append_mapping(out, c, lowercase_mappings, lowercase_text);
        }
    }
    return out;
}

}
