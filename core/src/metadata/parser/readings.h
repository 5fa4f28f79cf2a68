#pragma once

// The readings of a formula's value that the metadata demands: true or false,
// a colour, a number. Texts count as well, since formulas often build them.

#include <optional>
#include <string_view>

#include "core/src/metadata/formula/formula.h"

namespace horavanta::core::metadata {

// A Boolean, or a Text that is exactly "true" or "false" once trimmed of
// white space; none for anything else.
[[nodiscard]] std::optional<bool> to_bool(const FormulaValue& value);

// A Color, or a Text that parse_hex_color reads; none for anything else.
[[nodiscard]] std::optional<Rgb> to_color(const FormulaValue& value);

// A Number, or a Text that reads as a 64-bit number text; none for anything
// else.
[[nodiscard]] std::optional<double> to_number(const FormulaValue& value);

// The kind of the value as problem texts name it: "a number", "true or
// false", "a color" or "a text".
[[nodiscard]] std::string_view kind_of(const FormulaValue& value);

}
