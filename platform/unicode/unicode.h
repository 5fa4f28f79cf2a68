#pragma once

// Unicode text services over UTF-8, backed by ICU (which stays out of this
// header). Every function accepts arbitrary bytes: malformed UTF-8 is read as
// U+FFFD, one replacement per maximal ill-formed subsequence.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace horavanta::platform::unicode {

// One code point read from UTF-8.
struct DecodedChar {
    char32_t code_point { 0 }; // U+FFFD for malformed input
    std::size_t length { 0 };  // bytes consumed, at least 1 unless at the end
};

// Reads the code point that starts at byte `offset` of `utf8`. Returns
// length 0 when `offset` is at or past the end; malformed bytes give U+FFFD
// with the length of the ill-formed sequence (at least 1).
[[nodiscard]] DecodedChar decode_next(std::string_view utf8, std::size_t offset);

// Returns the code points of `utf8`; malformed bytes become U+FFFD.
[[nodiscard]] std::u32string decode_utf8(std::string_view utf8);

// Appends the UTF-8 form of `code_point` to `out`; surrogates and values past
// U+10FFFF are written as U+FFFD.
void append_utf8(std::string& out, char32_t code_point);

// Returns the UTF-8 form of UTF-16 text; an unpaired surrogate becomes
// U+FFFD.
[[nodiscard]] std::string utf16_to_utf8(std::u16string_view utf16);

// Appends the UTF-16 form of `code_point` (one unit or a surrogate pair) to
// `out`; surrogates and values past U+10FFFF are written as U+FFFD.
void append_utf16(std::u16string& out, char32_t code_point);

// Returns the UTF-16 form of `utf8`; malformed bytes become U+FFFD.
[[nodiscard]] std::u16string utf8_to_utf16(std::string_view utf8);

// Returns whether `code_point` has the White_Space property.
[[nodiscard]] bool is_white_space(char32_t code_point);

// Returns `utf8` without White_Space characters at both ends (a view into it).
[[nodiscard]] std::string_view trim_white_space(std::string_view utf8);

// Returns the pieces of `utf8` between runs of White_Space; empty pieces are
// dropped, so a blank text gives no pieces.
[[nodiscard]] std::vector<std::string_view> split_white_space(std::string_view utf8);

// Returns the full lower-case mapping of `utf8` in the root locale (final
// sigma included). Malformed bytes come out as U+FFFD.
[[nodiscard]] std::string to_lowercase(std::string_view utf8);

// Returns the full upper-case mapping of `utf8` in the root locale ("ß"
// becomes "SS"). Malformed bytes come out as U+FFFD.
[[nodiscard]] std::string to_uppercase(std::string_view utf8);

// Returns whether `code_point` has the Grapheme_Extend property (combining
// marks and the like).
[[nodiscard]] bool is_grapheme_extend(char32_t code_point);

// Returns whether `code_point` may be shown as itself in diagnostic text:
// false for controls, format characters, surrogates, private-use and
// unassigned code points and for separators other than the ASCII space.
[[nodiscard]] bool is_printable(char32_t code_point);

}
