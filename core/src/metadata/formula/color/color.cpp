/*
 * Implements the colour functions darken, lighten and mix for face formulas. call_color_function
 * finds the name in a fixed table and checks that the engine's argument is a tuple of exactly that
 * entry's arity. It reads the leading elements as colour texts through colors_from_args and the
 * last element as a Float or Int share. blend_color then moves each channel towards black, white
 * or the second colour, and the result goes back to the engine as a colour text. A name outside
 * the table gives nothing at all rather than an error, so the caller can answer it another way.
 */
#include "core/src/metadata/formula/color/color.h"

#include <cmath>

namespace horavanta::core {

namespace {

// Linear interpolation from channel towards target: share 0 keeps the channel and share 1 reaches
// the target. Example: target 0, channel 255 and share 0.5 give 127.5, which std::round takes half
// away from zero to 128.
std::uint8_t blend_channel(double target, double channel, double share)
{
    double blended = (target - channel) * share + channel;
    if (std::isnan(blended))
        return 0;
    // Clamp before converting: a float outside the integer's range is
    // undefined behaviour.
    double rounded = std::round(blended);
    // The ends are clamped so that only values in 0..255 reach the cast.
    if (rounded <= 0.0)
        return 0;
    if (rounded >= 255.0)
        return 255;
    return static_cast<std::uint8_t>(rounded);
}

// One table entry. arity counts every tuple element including the trailing share, so mix has 3.
// usage is the exact text placed after "write " in the error.
struct ColorFunction {
    std::string_view name;
    BlendKind kind;
    std::size_t arity;
    std::string_view usage;
};

// call_color_function searches this table by exact, case-sensitive name.
constexpr ColorFunction COLOR_FUNCTIONS[] = {
    { "darken", BlendKind::Darken, 2, "darken(color, share)" },
    { "lighten", BlendKind::Lighten, 2, "lighten(color, share)" },
    { "mix", BlendKind::Mix, 3, "mix(color, color, share)" },
};

}

// The share is clamped to 0..1 first, so an infinite share acts as 0 or 1.
Rgb blend_color(BlendKind kind, Rgb color, Rgb other, double share)
{
    // A NaN share stays NaN and so gives 0 in every channel.
    if (share < 0.0)
        share = 0.0;
    else if (share > 1.0)
        share = 1.0;
    // Picks the value each channel moves towards. Only Mix reads the channel of other.
    auto target = [&](std::uint8_t other_channel) -> double {
        switch (kind) {
        case BlendKind::Darken:
            return 0.0;
        case BlendKind::Lighten:
            return 255.0;
        case BlendKind::Mix:
            return other_channel;
        }
        // Reached only by a kind outside the three enumerators, which then darkens.
        return 0.0;
    };
    return Rgb {
        blend_channel(target(other.red), color.red, share),
        blend_channel(target(other.green), color.green, share),
        blend_channel(target(other.blue), color.blue, share),
    };
}

// Fails as a whole at the first element that is not a String or does not parse as a colour.
// Partial results are dropped.
std::optional<std::vector<Rgb>> colors_from_args(std::span<const formula::Value> values)
{
    std::vector<Rgb> colors;
    colors.reserve(values.size());
    for (auto& value : values) {
        auto* text = value.as_string();
        if (!text)
            return std::nullopt;
        auto color = parse_hex_color(*text);
        if (!color)
            return std::nullopt;
        colors.push_back(*color);
    }
    return colors;
}

std::optional<formula::FormulaResult<formula::Value>> call_color_function(
    std::string_view identifier, const formula::Value& argument)
{
    // Names must match exactly, so "Darken" is not found.
    const ColorFunction* function = nullptr;
    for (auto& candidate : COLOR_FUNCTIONS)
        if (candidate.name == identifier)
            function = &candidate;
    if (!function)
        return std::nullopt;

    // Every argument fault, whatever its cause, gives the same message built from the entry's
    // usage text.
    auto usage_error = [&] {
        return formula::FormulaResult<formula::Value>(
            Error { formula::FormulaError::custom("write " + std::string(function->usage)) });
    };
    // A bare value, as in darken(#ff0000), is not a tuple and fails here, as does any tuple whose
    // length differs from the arity.
    auto* elements = argument.as_tuple();
    if (!elements || elements->size() != function->arity)
        return usage_error();
    // The colours are all elements but the last: one for darken and lighten, two for mix.
    auto colors = colors_from_args(std::span(*elements).first(function->arity - 1));
    if (!colors)
        return usage_error();
    // The last element is the share. An Int is widened, so lighten(#000000, 1) gives white.
    auto& last = elements->back();
    double share;
    if (auto* number = last.as_float())
        share = *number;
    else if (auto* integer = last.as_int())
        share = static_cast<double>(*integer);
    else
        return usage_error();

    // Darken and Lighten pass a default Rgb that blend_color never reads.
    Rgb other = function->kind == BlendKind::Mix ? (*colors)[1] : Rgb {};
    auto blended = blend_color(function->kind, (*colors)[0], other, share);
    // The colour returns as a "#rrggbb" text, and CompiledFormula::evaluate turns such texts back
    // into an Rgb.
    return formula::FormulaResult<formula::Value>(formula::Value::from_string(format_hex_color(blended)));
}

}
