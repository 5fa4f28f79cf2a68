#pragma once

// Number texts of a face: trimmed of white space, then an optional sign and
// digits with an optional fraction and exponent, or inf, infinity or nan in
// any letter case (the syntax of the formula engine's float literals).
// Coordinates and sizes of the drawing are read as 32-bit floats, formula
// results as 64-bit floats. Written numbers use the shortest digits that
// read back as the same float, never an exponent.

#include <optional>
#include <string>
#include <string_view>

namespace horavanta::core {

// Returns the 32-bit float nearest to a number text, or nothing when `text`
// is not one. Magnitudes past the float range give an infinity, tiny ones 0.
[[nodiscard]] std::optional<float> read_number32(std::string_view text);

// Returns the 64-bit value of a number text, or nothing when `text` is not one.
[[nodiscard]] std::optional<double> read_number64(std::string_view text);

// "3", "0.1", "1000000000000000000000", "-0", "inf", "-inf", "NaN".
[[nodiscard]] std::string format_number64(double number);

// As format_number64 with the shortest digits of the 32-bit float: 0.1f
// gives "0.1", 1e16f "10000000000000000".
[[nodiscard]] std::string format_number32(float number);

}
