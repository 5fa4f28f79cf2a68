#pragma once

// The answers of character_data.h from tables generated out of the build
// host's ICU (platform/unicode/generator), for builds without ICU.

#include <string>
#include <string_view>

#include "platform/unicode/character_data.h"

namespace horavanta::platform::unicode::character_tables {

[[nodiscard]] bool is_white_space(char32_t code_point);
[[nodiscard]] bool is_grapheme_extend(char32_t code_point);
[[nodiscard]] bool has_printable_category(char32_t code_point);
[[nodiscard]] std::u32string map_case(std::u32string_view text, character_data::Case target);

}
