#pragma once

// The character properties and case mappings behind the Unicode layer. ICU
// serves them on Linux (character_data_icu.cpp); on Windows tables generated
// from the same ICU at build time do (character_tables.h).

#include <string>
#include <string_view>

namespace horavanta::platform::unicode::character_data {

enum class Case { Lower, Upper };

[[nodiscard]] bool is_white_space(char32_t code_point);
[[nodiscard]] bool is_grapheme_extend(char32_t code_point);
// False for the general categories Cc, Cf, Cs, Co, Cn, Zs, Zl and Zp.
[[nodiscard]] bool has_printable_category(char32_t code_point);
// The full mapping of `text` in the root locale, final sigma included. No
// code point in `text` is a surrogate or lies past U+10FFFF.
[[nodiscard]] std::u32string map_case(std::u32string_view text, Case target);

}
