/*
 * Rewrites the colour values of an SVG text for a list of recolour targets and copies every other
 * byte unchanged. color_mappings turns the targets into fills or OKLCh tints, and recolor parses
 * the text and finds each target id through IdIndex. For the found element and all its
 * descendants, paint_value_ranges yields the fill and stroke values, and url(#id) paints lead to
 * the stop colours of their gradient. Each colour's byte range gets a replacement keyed by its
 * start offset, and the replacements are spliced into a copy of the text in offset order. Tints go
 * through srgb_to_oklch, tint_color and oklch_to_srgb, which lowers chroma by bisection until the
 * colour fits in gamut.
 */
#include "core/src/svg/recolor/recolor.h"
#include "core/src/svg/recolor/recolor_internal.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <numbers>
#include <optional>
#include <unordered_map>
#include <unordered_set>

#include <fmt/format.h>

#include "core/src/settings/settings.h"
#include "core/src/svg/ids/ids.h"
#include "platform/base/verify.h"
#include "platform/log/log.h"
#include "platform/unicode/unicode.h"

namespace horavanta::core {

namespace {

using platform::xml::ByteRange;
using platform::xml::Document;
using platform::xml::Node;

// Log target of every warning here; the tests compare records against this exact string.
constexpr const char* log_target = "horavanta_core::svg::recolor";

// Linear-light sRGB channels, which may lie outside [0, 1] until the colour is brought into gamut.
struct Linear {
    double red { 0 };
    double green { 0 };
    double blue { 0 };
};

// Undoes the sRGB transfer curve with a linear segment below the threshold and a power curve above
// it, so 0 maps to 0 and 255 maps to 1.
double decode_channel(std::uint8_t channel)
{
    double v = channel / 255.0;
    return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
}

// Inverse of decode_channel, clamping first so that values just outside [0, 1] become 0 or 255;
// for example, linear 1 gives 1.055 - 0.055 = 1, which scales to 255.
std::uint8_t encode_channel(double linear)
{
    // NaN must not reach the integer conversion.
    if (!(linear > 0))
        linear = 0;
    linear = std::min(linear, 1.0);
    double v = linear <= 0.0031308 ? 12.92 * linear : 1.055 * std::pow(linear, 1 / 2.4) - 0.055;
    double scaled = std::round(v * 255);
    // The clamp keeps the cast inside the uint8 range whatever the floating-point rounding.
    return static_cast<std::uint8_t>(std::clamp(scaled, 0.0, 255.0));
}

// OKLab to linear sRGB with the published inverse matrices.
Linear oklab_to_linear(double lightness, double a, double b)
{
    double l = lightness + 0.3963377774 * a + 0.2158037573 * b;
    double m = lightness - 0.1055613458 * a - 0.0638541728 * b;
    double s = lightness - 0.0894841775 * a - 1.2914855480 * b;
    // Cubing undoes the cube root taken in srgb_to_oklch.
    l = l * l * l;
    m = m * m * m;
    s = s * s * s;
    return {
        4.0767416621 * l - 3.3077115913 * m + 0.2309699292 * s,
        -1.2684380046 * l + 2.6097574011 * m - 0.3413193965 * s,
        -0.0041960863 * l - 0.7034186147 * m + 1.7076147010 * s,
    };
}

Linear oklch_to_linear(double lightness, double chroma, double hue)
{
    // Polar to rectangular: a is chroma times cos(hue) and b is chroma times sin(hue), so any hue
    // range works, including the [0, 2pi) that tint_color produces.
    return oklab_to_linear(lightness, chroma * std::cos(hue), chroma * std::sin(hue));
}

bool in_gamut(const Linear& color)
{
    // The tolerance absorbs the rounding of a round trip, so a colour on the gamut edge, such as
    // pure red, does not start the chroma search.
    auto inside = [](double v) { return v >= -gamut_tolerance && v <= 1 + gamut_tolerance; };
    return inside(color.red) && inside(color.green) && inside(color.blue);
}

// "#rgb" as "#rrggbb", so that parse_hex_color reads both forms; other texts
// are unchanged.
std::string long_color_text(std::string_view text)
{
    // Only a 4-character text is expanded, and its first character is not checked: "#0F8" becomes
    // "#00FF88".
    if (text.size() != 4)
        return std::string(text);
    return { text[0], text[1], text[1], text[2], text[2], text[3], text[3] };
}

ByteRange trimmed(std::string_view svg, ByteRange range)
{
    // trim_white_space returns a view into piece, so the pointer difference is the number of
    // blanks skipped at the front; a value made only of blanks becomes an empty range at its
    // start.
    auto piece = svg.substr(range.start, range.size());
    auto kept = platform::unicode::trim_white_space(piece);
    if (kept.empty())
        return { range.start, range.start };
    auto start = range.start + static_cast<std::size_t>(kept.data() - piece.data());
    return { start, start + kept.size() };
}

bool is_plain(const platform::xml::Attribute& attribute)
{
    // Prefixed or namespaced attributes such as x:fill or x:id never count.
    return attribute.prefix.empty() && attribute.namespace_uri.empty();
}

// The first drawing element in document order of each plain id, found once
// per call; the metadata block's entries carry the same ids.
class IdIndex {
public:
    explicit IdIndex(const Document& document)
    {
        // Nodes of the metadata block are skipped so that its entries, which carry the same ids,
        // never shadow the drawing's elements; try_emplace keeps the first element of a duplicated
        // id.
        auto in_block = metadata_block_nodes(document);
        for (auto node : document.nodes()) {
            if (!node.is_element() || in_block[node.index()])
                continue;
            if (auto id = node.attribute("id"))
                m_elements.try_emplace(*id, node);
        }
    }

    [[nodiscard]] std::optional<Node> find(std::string_view id) const
    {
        auto found = m_elements.find(id);
        if (found == m_elements.end())
            return std::nullopt;
        return found->second;
    }

private:
    // The keys are views, so the text they refer to must outlive the index.
    std::unordered_map<std::string_view, Node> m_elements;
};

constexpr std::array<std::string_view, 2> paint_names { "fill", "stroke" };
constexpr std::array<std::string_view, 1> stop_names { "stop-color" };

// The gradient id of a paint such as url(#g) or url( '#g' ), if it is one.
std::optional<std::string_view> gradient_reference(std::string_view value)
{
    value = platform::unicode::trim_white_space(value);
    if (!value.starts_with("url("))
        return std::nullopt;
    auto close = value.find(')', 4);
    if (close == std::string_view::npos)
        return std::nullopt;
    auto inner = platform::unicode::trim_white_space(value.substr(4, close - 4));
    auto is_quote = [](char c) { return c == '\'' || c == '"'; };
    while (!inner.empty() && is_quote(inner.front()))
        inner.remove_prefix(1);
    while (!inner.empty() && is_quote(inner.back()))
        inner.remove_suffix(1);
    if (!inner.starts_with('#'))
        return std::nullopt;
    return inner.substr(1);
}

void collect_stop_colors(std::string_view svg, const IdIndex& index, std::string_view gradient_id,
    std::vector<ByteRange>& out)
{
    auto element = index.find(gradient_id);
    if (!element) {
        HV_WARN(log_target, "Gradient {} not found or has no stops", gradient_id);
        return;
    }
    // Gradients inherit their stops through href: follow the chain until an
    // element has stops, ending silently where the chain loops.
    std::unordered_set<std::size_t> visited;
    for (;;) {
        std::vector<Node> stops;
        for (auto child : element->children()) {
            if (child.is_element() && child.local_name() == "stop")
                stops.push_back(child);
        }
        // The first element in the chain that has any stop element supplies all the colours, and
        // stop colours that are not hex text are skipped.
        if (!stops.empty()) {
            for (auto stop : stops) {
                for (auto range : paint_value_ranges(svg, stop, stop_names)) {
                    if (is_color_text(svg, range))
                        out.push_back(range);
                }
            }
            return;
        }
        if (!visited.insert(element->index()).second)
            return;
        // A plain href is tried before xlink:href.
        auto href = element->find_attribute("href");
        if (!href)
            href = element->find_attribute(platform::xml::xlink_namespace, "href");
        std::optional<Node> next;
        // Only '#id' hrefs are followed; href="p" ends the chain with a warning. The warning names
        // the gradient of the paint, not the element where the chain broke.
        if (href && href->value.starts_with('#'))
            next = index.find(std::string_view(href->value).substr(1));
        if (!next) {
            HV_WARN(log_target, "Gradient {} not found or has no stops", gradient_id);
            return;
        }
        element = next;
    }
}

}

// Decodes the channels to linear light, mixes them into l, m and s, takes cube roots, mixes again
// into lightness, a and b, then goes polar: hypot gives chroma of at least 0, and atan2 gives a
// hue in (-pi, pi].
Oklch srgb_to_oklch(Rgb color)
{
    double r = decode_channel(color.red);
    double g = decode_channel(color.green);
    double b = decode_channel(color.blue);
    double l = std::cbrt(0.4122214708 * r + 0.5363325363 * g + 0.0514459929 * b);
    double m = std::cbrt(0.2119034982 * r + 0.6806995451 * g + 0.1073969566 * b);
    double s = std::cbrt(0.0883024619 * r + 0.2817188376 * g + 0.6299787005 * b);
    double lightness = 0.2104542553 * l + 0.7936177850 * m - 0.0040720468 * s;
    double a = 1.9779984951 * l - 2.4285922050 * m + 0.4505937099 * s;
    double bb = 0.0259040371 * l + 0.7827717662 * m - 0.8086757660 * s;
    return { lightness, std::hypot(a, bb), std::atan2(bb, a) };
}

Rgb oklch_to_srgb(const Oklch& color)
{
    // NaN lightness becomes 0 and any other value is clamped to [0, 1]. Chroma that is negative or
    // NaN fails the > 0 test and becomes 0, and a non-finite hue becomes 0, so {-1, NaN, 0} gives
    // black.
    double lightness = std::isnan(color.lightness) ? 0 : std::clamp(color.lightness, 0.0, 1.0);
    double chroma = color.chroma > 0 ? color.chroma : 0;
    double hue = std::isfinite(color.hue) ? color.hue : 0;
    auto linear = oklch_to_linear(lightness, chroma, hue);
    if (!in_gamut(linear)) {
        double low = 0;
        double high = chroma;
        // Bisection on [0, chroma]: low only ever moves to a chroma that tested in gamut. After 24
        // halvings the interval is chroma / 2^24 wide, about 3e-7 of a chroma of 5.
        for (int step = 0; step < gamut_search_steps; ++step) {
            double mid = (low + high) / 2;
            if (in_gamut(oklch_to_linear(lightness, mid, hue)))
                low = mid;
            else
                high = mid;
        }
        linear = oklch_to_linear(lightness, low, hue);
    }
    return { encode_channel(linear.red), encode_channel(linear.green), encode_channel(linear.blue) };
}

Rgb tint_color(Rgb color, const TintMapping& tint)
{
    auto current = srgb_to_oklch(color);
    double k = 1;
    // A from-lightness of 0 (black) leaves k at 1. Otherwise k is to/from capped at 1, so green to
    // red gives about 0.628 / 0.866, roughly 0.725, while a lighter `to` changes nothing.
    if (tint.from.lightness > 0) {
        double quotient = tint.to.lightness / tint.from.lightness;
        k = std::isnan(quotient) ? 1 : std::min(quotient, 1.0);
    }
    Oklch result { current.lightness * k, 0, 0 };
    // The hue of a grey `from` means nothing, so the hue of `to` and its absolute chroma replace
    // the colour's own. Otherwise from.chroma is at least grey_chroma, so the division is defined.
    if (tint.from.chroma < grey_chroma) {
        result.chroma = tint.to.chroma;
        result.hue = tint.to.hue;
    } else {
        constexpr double turn = 2 * std::numbers::pi;
        result.chroma = current.chroma * tint.to.chroma / tint.from.chroma;
        // fmod keeps the sign of its first argument, so a negative result gets one turn added. For
        // example, -1 + 0.5 - 2 = -2.5 becomes about 3.78.
        result.hue = std::fmod(current.hue + tint.to.hue - tint.from.hue, turn);
        if (result.hue < 0)
            result.hue += turn;
    }
    return oklch_to_srgb(result);
}

bool is_color_text(std::string_view svg, ByteRange range)
{
    // A range outside the text gives false instead of a substr exception.
    if (range.end > svg.size() || range.start > range.end)
        return false;
    auto text = svg.substr(range.start, range.size());
    if ((text.size() != 4 && text.size() != 7) || text[0] != '#')
        return false;
    // Exactly one '#' and no blanks: parse_hex_color would allow either.
    return parse_hex_color(long_color_text(text)).has_value();
}

Rgb read_color_text(std::string_view text)
{
    auto color = parse_hex_color(long_color_text(text));
    // Callers check is_color_text first; verify stops the process otherwise.
    verify(color.has_value(), "read_color_text needs a colour text");
    return *color;
}

std::vector<ByteRange> paint_value_ranges(std::string_view svg, Node element, std::span<const std::string_view> names)
{
    auto is_name = [&](std::string_view name) { return std::find(names.begin(), names.end(), name) != names.end(); };
    std::vector<ByteRange> ranges;
    // Ranges cover the raw bytes between the quotes, so entities such as &#35; are never decoded
    // and fail the colour check later.
    for (const auto& attribute : element.attributes()) {
        if (!is_plain(attribute))
            continue;
        if (is_name(attribute.local_name)) {
            ranges.push_back(trimmed(svg, attribute.value_range));
            continue;
        }
        if (attribute.local_name != "style")
            continue;
        auto raw = attribute.value_range;
        std::size_t start = raw.start;
        // Splits the style on ';' and matches each declaration's trimmed name exactly. For
        // "stroke: #00ff00; fill:none", the first piece has its colon at 6 and yields " #00ff00",
        // trimmed. A piece without ':' is skipped, and start passing raw.end ends the loop even
        // after a trailing ';' or on an empty style.
        while (start <= raw.end) {
            auto semicolon = svg.substr(start, raw.end - start).find(';');
            std::size_t end = semicolon == std::string_view::npos ? raw.end : start + semicolon;
            auto declaration = svg.substr(start, end - start);
            auto colon = declaration.find(':');
            if (colon != std::string_view::npos
                && is_name(platform::unicode::trim_white_space(declaration.substr(0, colon))))
                ranges.push_back(trimmed(svg, { start + colon + 1, end }));
            start = end + 1;
        }
    }
    return ranges;
}

std::vector<ColorMapping> color_mappings(std::span<const RecolorTarget> targets)
{
    std::vector<ColorMapping> mappings;
    for (const auto& target : targets) {
        if (const auto* fill = std::get_if<RecolorFill>(&target.change)) {
            mappings.push_back({ target.ids, fill->color });
            continue;
        }
        const auto& tint = std::get<RecolorTint>(target.change);
        // A tint with equal ends is dropped, so it claims no values and a later target can
        // recolour them.
        if (tint.from == tint.to)
            continue;
        mappings.push_back({ target.ids, TintMapping { srgb_to_oklch(tint.from), srgb_to_oklch(tint.to) } });
    }
    return mappings;
}

Result<std::string> recolor(std::string_view svg, std::span<const RecolorTarget> targets)
{
    auto mappings = color_mappings(targets);
    // Without an effective target the text is returned without being parsed, so even malformed XML
    // passes.
    if (mappings.empty())
        return std::string(svg);
    auto document = Document::parse(svg, { std::nullopt, true });
    if (document.is_error())
        return error(fmt::format("Failed to parse SVG: {}", document.error()));
    IdIndex index(*document);

    // Start of a colour value -> (its end, the new colour). The first target
    // to reach a value keeps it.
    std::map<std::size_t, std::pair<std::size_t, std::string>> replacements;
    for (const auto& mapping : mappings) {
        std::vector<ByteRange> ranges;
        for (const auto& id : mapping.ids) {
            auto group = index.find(id);
            if (!group) {
                HV_WARN(log_target, "Recolor target {} not found in the drawing", id);
                continue;
            }
            // For each fill or stroke value, a url(#id) paint contributes its gradient's stop
            // colours and a hex colour contributes itself. A gradient inside the group counts only
            // through such a paint, since stop-color is not a paint name.
            auto collect = [&](Node element) {
                for (auto range : paint_value_ranges(svg, element, paint_names)) {
                    if (auto gradient = gradient_reference(svg.substr(range.start, range.size())))
                        collect_stop_colors(svg, index, *gradient, ranges);
                    else if (is_color_text(svg, range))
                        ranges.push_back(range);
                }
            };
            collect(*group);
            for (auto node : group->descendants()) {
                if (node.is_element())
                    collect(node);
            }
        }
        for (auto range : ranges) {
            if (replacements.contains(range.start))
                continue;
            auto color = read_color_text(svg.substr(range.start, range.size()));
            Rgb changed = std::holds_alternative<Rgb>(mapping.change)
                ? std::get<Rgb>(mapping.change)
                : tint_color(color, std::get<TintMapping>(mapping.change));
            replacements.emplace(range.start, std::pair { range.end, format_hex_color(changed) });
        }
    }

    std::string out;
    out.reserve(svg.size());
    std::size_t cursor = 0;
    // Copies the text between replacements. A padded value such as fill=" #0F0 " had its range
    // trimmed, so it becomes " #ff0000 " with its blanks kept.
    for (const auto& [start, replacement] : replacements) {
        out.append(svg.substr(cursor, start - cursor));
        out.append(replacement.second);
        cursor = replacement.first;
    }
    out.append(svg.substr(cursor));
    return out;
}

}
