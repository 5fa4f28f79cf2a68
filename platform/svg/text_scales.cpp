// librsvg draws the content of a pattern, mask or clip path in the units of
// the element that uses it (or of its box, with objectBoundingBox content
// units or a pattern's view box over a tile of the box), a marker's in
// stroke widths of that element unless its markerUnits are userSpaceOnUse,
// and an feImage's element in the filtered element's units; FreeType then
// fails on such text past 65,536 pixels as on any other.

#include <algorithm>
#include <array>
#include <vector>

#include "platform/svg/text_scales_internal.h"

namespace horavanta::platform::svg::detail {

namespace {

bool is_object_box_units(xml::Node element, std::string_view attribute)
{
    return element.attribute(attribute) == std::optional<std::string_view>("objectBoundingBox");
}

std::optional<Rect> view_box_of(xml::Node element)
{
    const std::optional<std::string_view> text = element.attribute("viewBox");
    return text ? read_view_box(*text) : std::nullopt;
}

bool is_font_size(std::string_view property, std::string_view value)
{
    return font_size_of(property, value).has_value();
}

}

bool is_svg_element(const Drawing& drawing, xml::Node node, std::string_view name)
{
    return node.is_element() && node.local_name() == name && node.namespace_uri() == drawing.root.namespace_uri();
}

TextScales::TextScales(const Drawing& drawing)
    : m_drawing(drawing)
{
    const Rect viewport = drawing.view_box.value_or(
        Rect { 0, 0, drawing.size ? drawing.size->width : 100, drawing.size ? drawing.size->height : 100 });
    m_viewport = { viewport.width(), viewport.height() };
}

// In the user's units, scaled by the user's box, or (a marker) by the
// user's stroke width; a pattern's transform and a marker's view box are the
// resource's own enlargement.
Scale TextScales::resource_scale(xml::Node user, xml::Node resource)
{
    if (is_svg_element(m_drawing, resource, "pattern")) {
        const std::optional<Rect> box = view_box_of(resource);
        if (!box)
            return { 1, !is_object_box_units(resource, "patternContentUnits") };
        // The view box fills a tile of the user's box unless the tile is
        // given in the user's units.
        if (resource.attribute("patternUnits") != std::optional<std::string_view>("userSpaceOnUse"))
            return { 1, false };
        return { viewport_enlargement(resource.attribute("width").value_or("0"),
            resource.attribute("height").value_or("0"), *box) };
    }
    if (is_svg_element(m_drawing, resource, "mask"))
        return { 1, !is_object_box_units(resource, "maskContentUnits") };
    if (is_svg_element(m_drawing, resource, "clipPath"))
        return { 1, !is_object_box_units(resource, "clipPathUnits") };
    if (is_svg_element(m_drawing, resource, "marker")
        && resource.attribute("markerUnits") != std::optional<std::string_view>("userSpaceOnUse"))
        return { stroke_width_at(user) };
    return {};
}

// The largest stroke width `element` may have, in its own units.
double TextScales::stroke_width_at(xml::Node element)
{
    static constexpr std::array<std::string_view, 1> properties { "stroke-width" };
    const auto is_width = [](std::string_view, std::string_view value) {
        const std::optional<Length> length = read_length(value);
        return length && length->value >= 0;
    };
    double width = 0;
    for (std::optional<xml::Node> at = element; at; at = at->parent()) {
        const Cascaded cascaded = m_drawing.sheets.cascade(*at, properties, "stroke-width", is_width);
        for (const Candidate& candidate : cascaded.candidates) {
            const Length length = *read_length(candidate.value);
            width = std::max(width,
                length.unit == Unit::Percent
                    ? length.value / 100 * std::max(m_viewport.width, m_viewport.height)
                    : *to_pixels(length, font_size_at(*at)));
        }
        if (!cascaded.inherits)
            return width;
    }
    return std::max(width, 1.0);
}

double TextScales::font_size_at(xml::Node element)
{
    // The chain up to the nearest element already known, then down.
    std::vector<xml::Node> chain;
    double size = default_font_size;
    for (std::optional<xml::Node> at = element; at; at = at->parent()) {
        const auto known = m_font_sizes.find(static_cast<std::uint32_t>(at->index()));
        if (known != m_font_sizes.end()) {
            size = known->second;
            break;
        }
        chain.push_back(*at);
    }
    for (auto at = chain.rbegin(); at != chain.rend(); ++at) {
        const FontSize own = own_font_size(*at, m_drawing.sheets.style_of(*at));
        size = std::max(own.absolute, times(own.relative, size));
        m_font_sizes.emplace(static_cast<std::uint32_t>(at->index()), size);
    }
    return size;
}

double TextScales::use_enlargement(xml::Node use, xml::Node target) const
{
    if (!is_svg_element(m_drawing, target, "symbol"))
        return 1;
    const std::optional<Rect> box = view_box_of(target);
    return box ? viewport_enlargement(use.attribute("width"), use.attribute("height"), *box) : 1;
}

FontSize TextScales::own_font_size(xml::Node element, const ElementStyle& style) const
{
    static constexpr std::array<std::string_view, 2> properties { "font-size", "font" };
    const Cascaded cascaded = m_drawing.sheets.cascade(element, style, properties, "font-size", is_font_size);
    FontSize bound { 0, cascaded.inherits ? 1.0 : 0.0 };
    for (const Candidate& candidate : cascaded.candidates) {
        const std::optional<FontSize> size = font_size_of(candidate.property, candidate.value);
        bound = { std::max(bound.absolute, size->absolute), std::max(bound.relative, size->relative) };
    }
    return bound;
}

double TextScales::own_enlargement(xml::Node element, const ElementStyle& style) const
{
    static constexpr std::array<std::string_view, 1> properties { "transform" };
    const Cascaded cascaded = m_drawing.sheets.cascade(element, style, properties, "transform",
        [](std::string_view, std::string_view value) { return transform_enlargement(value).has_value(); });
    double enlargement = cascaded.inherits ? 1 : 0;
    for (const Candidate& candidate : cascaded.candidates)
        enlargement = std::max(enlargement, *transform_enlargement(candidate.value));
    if (const std::optional<std::string_view> pattern = element.attribute("patternTransform"))
        enlargement *= transform_enlargement(*pattern).value_or(1);
    const std::optional<Rect> box = view_box_of(element);
    if (box && is_svg_element(m_drawing, element, "svg") && !(element == m_drawing.root))
        enlargement *= viewport_enlargement(element.attribute("width"), element.attribute("height"), *box);
    if (box && is_svg_element(m_drawing, element, "marker"))
        enlargement *= viewport_enlargement(element.attribute("markerWidth").value_or("3"),
            element.attribute("markerHeight").value_or("3"), *box);
    return enlargement;
}

// The enlargement of a viewport whose sides are given in the parent's
// units, a percentage being one of the root's viewport.
double TextScales::viewport_enlargement(
    std::optional<std::string_view> width, std::optional<std::string_view> height, const Rect& view_box) const
{
    const auto side = [](std::optional<std::string_view> text, double whole) {
        const std::optional<Length> length = text ? read_length(*text) : std::nullopt;
        if (!length || length->value < 0 || length->unit == Unit::Percent)
            return length && length->value >= 0 ? whole * length->value / 100 : whole;
        return *to_pixels(*length, default_font_size);
    };
    return view_box_enlargement(side(width, m_viewport.width), side(height, m_viewport.height), view_box);
}

}
