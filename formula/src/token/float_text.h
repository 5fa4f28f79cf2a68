#pragma once

// Decimal float texts: an optional sign, digits with an optional point and
// fraction (at least one digit in all), an optional exponent (e or E, an
// optional sign, digits); or inf, infinity or nan in any letter case after
// the optional sign. Nothing else may stand in the text, white space
// included: callers that allow blanks trim them first.

#include <optional>
#include <string_view>

namespace horavanta::formula {

// Returns the 64-bit float nearest to the number in `text` (ties to even), or
// nothing when `text` is not in the syntax above. A number too large gives
// an infinity, one too small a zero, both with the text's sign; a NaN
// carries no sign.
[[nodiscard]] std::optional<double> read_float_text(std::string_view text);

// As read_float_text, but the 32-bit float nearest to the decimal number
// itself, not the double's nearest float (which can differ by rounding twice).
[[nodiscard]] std::optional<float> read_float_text32(std::string_view text);

}
