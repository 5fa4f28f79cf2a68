#pragma once

// The colour functions of face formulas: darken(color, share),
// lighten(color, share) and mix(color, color, share).

#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "core/src/settings/settings.h"
#include "formula/src/error/error.h"
#include "formula/src/value/value.h"

namespace horavanta::core {

enum class BlendKind : std::uint8_t {
    Darken,  // towards black
    Lighten, // towards white
    Mix,     // towards a second colour
};

// Moves each channel of `color` towards the target (black, white or the same
// channel of `other`, which only Mix reads) by `share`: (t - c) * s + c with s
// clamped to 0..1, rounded half away from zero and clamped to 0..255. A share
// that is not a number gives channels of 0.
[[nodiscard]] Rgb blend_color(BlendKind kind, Rgb color, Rgb other, double share);

[[nodiscard]] inline Rgb darken(Rgb color, double share) { return blend_color(BlendKind::Darken, color, {}, share); }
[[nodiscard]] inline Rgb lighten(Rgb color, double share) { return blend_color(BlendKind::Lighten, color, {}, share); }
[[nodiscard]] inline Rgb mix(Rgb color, Rgb other, double share) { return blend_color(BlendKind::Mix, color, other, share); }

// The colours of `values`, in order, when every one is a String holding a
// colour text (parse_hex_color); nothing otherwise.
[[nodiscard]] std::optional<std::vector<Rgb>> colors_from_args(std::span<const formula::Value> values);

// Answers a call of darken, lighten or mix with the engine's argument value:
// a String "#rrggbb", or the Custom error "write darken(color, share)" (and
// likewise) when the arguments do not suit. Nothing for any other name.
[[nodiscard]] std::optional<formula::FormulaResult<formula::Value>> call_color_function(
    std::string_view identifier, const formula::Value& argument);

}
