#include "platform/unicode/character_data.h"

#include "platform/unicode/character_tables.h"

// Windows 10 ships ICU as icu.dll only from version 1903 on, and in an older
// Unicode version than the Linux build; the generated tables give both
// builds the same answers on every Windows.
namespace horavanta::platform::unicode::character_data {

bool is_white_space(char32_t code_point) { return character_tables::is_white_space(code_point); }

bool is_grapheme_extend(char32_t code_point) { return character_tables::is_grapheme_extend(code_point); }

bool has_printable_category(char32_t code_point) { return character_tables::has_printable_category(code_point); }

std::u32string map_case(std::u32string_view text, Case target) { return character_tables::map_case(text, target); }

}
