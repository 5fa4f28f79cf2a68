#pragma once

// Attribute and property values read as librsvg reads them: numbers in CSS's
// syntax held in 32 bits, lengths, view boxes, font sizes and how far a
// transform can enlarge. Internal to the SVG layer.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/svg/svg.h"

namespace horavanta::platform::svg::detail {

enum class Unit : std::uint8_t {
    Px,
    In,
    Cm,
    Mm,
    Pt,
    Pc,
    Em,
    Ex,
    Percent,
};

struct Length {
    double value { 0 };
    Unit unit { Unit::Px };
};

// A CSS number: an optional sign, digits with an optional fraction (".5",
// not "5."), an optional exponent. librsvg holds it in 32 bits: a number
// past the largest 32-bit float is no number. White space around is
// skipped. None for anything else.
[[nodiscard]] std::optional<double> read_number(std::string_view text);

// A number with no unit or one of px, in, cm, mm, pt, pc, em, ex and %
// (in any letter case) right after it; white space around is skipped.
[[nodiscard]] std::optional<Length> read_length(std::string_view text);

// Pixels at 96 DPI of a length, with em and ex of `font_size` pixels (an ex
// is half an em, as librsvg takes it); none for a percentage.
[[nodiscard]] std::optional<double> to_pixels(Length length, double font_size);

// Pixels at 96 DPI of a length in an absolute unit; none for em, ex and a
// percentage.
[[nodiscard]] std::optional<double> absolute_pixels(Length length);

// The four numbers at the start of a viewBox text as librsvg's tokenizer
// finds them: CSS numbers apart by white space, comments and at most one
// comma; whatever follows the fourth is ignored. A number past the 32-bit
// range is infinite. None when the text does not begin with four numbers.
[[nodiscard]] std::optional<std::array<double, 4>> view_box_numbers(std::string_view text);

// A viewBox as librsvg reads it: view_box_numbers, none where librsvg
// ignores them (a number past the 32-bit range, a negative side). A side of
// 0 is read: such a box draws nothing.
[[nodiscard]] std::optional<Rect> read_view_box(std::string_view text);

// A bound of a font size given the parent's: at most `absolute` pixels or
// `relative` times the parent's size, whichever is more.
struct FontSize {
    double absolute { 0 };
    double relative { 0 };
};

// A font-size value: a length (a percentage or em, ex of the parent's size),
// a keyword, or "inherit"; none for what librsvg ignores (a negative size, a
// unit it does not know). The keywords are taken at their largest.
[[nodiscard]] std::optional<FontSize> read_font_size(std::string_view text);

// The font size in a `font` shorthand: the first word, before any "/" and
// the line height, that is a font size; none when there is none.
[[nodiscard]] std::optional<FontSize> read_font_shorthand(std::string_view text);

// The font size that a declaration of `property` gives: read_font_shorthand
// for "font", read_font_size for "font-size".
[[nodiscard]] std::optional<FontSize> font_size_of(std::string_view property, std::string_view value);

// At most how many times a transform list (of the attribute or of CSS's
// property) enlarges a length: the product of a bound for each function
// (matrix, scale, skew; rotations and translations keep lengths), infinite
// where a bound is no number. 1 for "none"; none for a text that is no list
// of known functions of numbers.
[[nodiscard]] std::optional<double> transform_enlargement(std::string_view text);

// How many times a viewport of width x height enlarges the user units of
// `view_box` at most (whatever the aspect ratio rule).
[[nodiscard]] double view_box_enlargement(double width, double height, const Rect& view_box);

// ASCII helpers; white space is CSS's (space, tab, line feed, carriage
// return, form feed).
[[nodiscard]] bool is_space(char character);
[[nodiscard]] bool is_digit(char character);
[[nodiscard]] char lower(char character);
[[nodiscard]] std::string lowered(std::string_view text);
// The words of a text split at white space, none empty.
[[nodiscard]] std::vector<std::string_view> words(std::string_view text);
// The items of a list split at white space and commas, none empty.
[[nodiscard]] std::vector<std::string_view> list_items(std::string_view text);
[[nodiscard]] std::string_view trim(std::string_view text);
[[nodiscard]] bool equals_ignoring_case(std::string_view a, std::string_view b);

}
