#pragma once

// The sizes and scales that text below an element is drawn at: each
// element's own font size and enlargement, and how <use> and the resources
// an element refers to scale what they draw. Internal to the SVG layer.

#include <cstdint>
#include <string_view>
#include <unordered_map>

#include "platform/svg/checks_internal.h"
#include "platform/svg/values_internal.h"

namespace horavanta::platform::svg::detail {

[[nodiscard]] bool is_svg_element(const Drawing& drawing, xml::Node node, std::string_view name);

// (x, y) with x·y = 0 where either is 0, also for an infinite other.
[[nodiscard]] inline double times(double x, double y) { return x == 0 || y == 0 ? 0 : x * y; }

// How the content of what an element reaches is drawn: `enlargement` times
// the element's own units; not `bounded` where that follows from the box of
// the element that uses it, which is not known here.
struct Scale {
    double enlargement { 1 };
    bool bounded { true };
};

class TextScales {
public:
    explicit TextScales(const Drawing& drawing);

    // The font size an element sets, from what it inherits.
    [[nodiscard]] FontSize own_font_size(xml::Node element, const ElementStyle& style) const;
    // How many times an element enlarges its children at most: its
    // transform, a pattern's transform, the view box of an inner <svg> or a
    // marker.
    [[nodiscard]] double own_enlargement(xml::Node element, const ElementStyle& style) const;
    // A <symbol> takes the size of the <use> that draws it.
    [[nodiscard]] double use_enlargement(xml::Node use, xml::Node target) const;
    // How a pattern, mask, clip path or marker draws its content for `user`.
    [[nodiscard]] Scale resource_scale(xml::Node user, xml::Node resource);
    // The largest font size `element` may have, in pixels of its own units.
    [[nodiscard]] double font_size_at(xml::Node element);

private:
    [[nodiscard]] double stroke_width_at(xml::Node element);
    [[nodiscard]] double viewport_enlargement(
        std::optional<std::string_view> width, std::optional<std::string_view> height, const Rect& view_box) const;

    const Drawing& m_drawing;
    Size m_viewport;
    std::unordered_map<std::uint32_t, double> m_font_sizes; // font_size_at
};

}
