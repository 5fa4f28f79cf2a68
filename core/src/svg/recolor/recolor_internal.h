#pragma once

// The steps of the recolouring, for the recolouring itself and its tests.

#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "core/src/color/recolor_target.h"
#include "platform/xml/xml.h"

namespace horavanta::core {

// A colour in OKLCh: lightness (0 to 1), chroma and hue in radians in
// (-pi, pi].
struct Oklch {
    double lightness { 0 };
    double chroma { 0 };
    double hue { 0 };
};

// Below this chroma a colour counts as grey: its hue means nothing.
inline constexpr double grey_chroma = 0.0001;
// How far a linear channel may lie outside [0, 1] and still be in gamut.
inline constexpr double gamut_tolerance = 0.000001;
// Halvings of the chroma when a colour is brought into the sRGB gamut.
inline constexpr int gamut_search_steps = 24;

// A tint from the colour the parts are drawn in to the one they are to have.
struct TintMapping {
    Oklch from;
    Oklch to;
};

// One effective recolour target: its ids, and the fill colour or the tint.
struct ColorMapping {
    std::vector<std::string> ids;
    std::variant<Rgb, TintMapping> change;
};

// The mappings of the targets: fills as they are, tints in OKLCh, tints
// whose `from` equals `to` left out.
[[nodiscard]] std::vector<ColorMapping> color_mappings(std::span<const RecolorTarget> targets);

// The colour that `color` becomes under the tint: lightness scaled down by
// to/from (never up), chroma scaled and hue turned as from is to `to`.
[[nodiscard]] Rgb tint_color(Rgb color, const TintMapping& tint);

// The OKLCh form of an sRGB colour (hue in (-pi, pi], chroma near 0 for
// greys, whose hue means nothing). Total: every colour has one.
[[nodiscard]] Oklch srgb_to_oklch(Rgb color);

// The sRGB colour of `color`, with its chroma reduced (by bisection, hue and
// lightness kept) until it lies in the sRGB gamut.
[[nodiscard]] Rgb oklch_to_srgb(const Oklch& color);

// Whether the bytes of `range` are "#" and exactly 3 or 6 ASCII hex digits.
[[nodiscard]] bool is_color_text(std::string_view svg, platform::xml::ByteRange range);

// The colour of a text for which is_color_text holds (#rgb or #rrggbb);
// other texts are a caller's fault and abort the process.
[[nodiscard]] Rgb read_color_text(std::string_view text);

// The byte ranges of the values of the properties `names` on one element, in
// attribute order: plain attributes of those names (raw value between the
// quotes, white space trimmed) and declarations in its `style` attribute
// (the value after the ':', white space trimmed). Names are case-sensitive.
[[nodiscard]] std::vector<platform::xml::ByteRange> paint_value_ranges(
    std::string_view svg, platform::xml::Node element, std::span<const std::string_view> names);

}
