#pragma once

// Number texts of a face: trimmed of white space, then an optional sign and
// digits with an optional fraction and exponent, or inf, infinity or nan in
// any letter case. Coordinates and sizes of the drawing are read as 32-bit
// floats, formula results as 64-bit floats.

#include <optional>
#include <string_view>

namespace horavanta::core::metadata {

// Returns the 32-bit float nearest to a number text, or nothing when `text`
// is not one. Magnitudes past the float range give an infinity, tiny ones 0.
[[nodiscard]] std::optional<float> read_number32(std::string_view text);

// Returns the 64-bit value of a number text, or nothing when `text` is not one.
[[nodiscard]] std::optional<double> read_number64(std::string_view text);

}
