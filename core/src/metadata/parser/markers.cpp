#include "core/src/metadata/parser/markers_internal.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <limits>
#include <string_view>
#include <utility>

#include <fmt/format.h>

#include "platform/svg/checks.h"
#include "platform/svg/svg.h"

namespace horavanta::core {

namespace {

std::optional<DrawingPoint> box_centre(const platform::svg::Document& drawing, std::string_view id)
{
    // The centre of the marker's shape: its outline, since the ink box of a
    // line or a straight path reaches to the origin.
    std::optional<platform::svg::Rect> box = drawing.outline_box(id);
    if (!box)
        return std::nullopt;
    return DrawingPoint {
        static_cast<float>(box->left + (box->right - box->left) * 0.5),
        static_cast<float>(box->top + (box->bottom - box->top) * 0.5),
    };
}

Result<ViewBoxFit> root_fit(const platform::svg::Document& drawing, std::string_view working_svg)
{
    auto document = platform::xml::Document::parse(working_svg, { std::nullopt, true });
    if (document.is_error())
        return error(fmt::format("Failed to parse SVG: {}", document.error()));
    std::optional<std::string_view> text = document->root().attribute("viewBox");
    if (!text)
        return ViewBoxFit {};
    // The box is read by librsvg's own rule, so that the places land where
    // it draws: a text that does not begin with four of its numbers is the
    // face's fault and refused. Four numbers that it does not use (a negative
    // side, one past the 32-bit range) or that make a box without area size
    // the drawing as if there were none, and so the places too.
    Result<std::optional<platform::svg::Rect>> read = platform::svg::read_view_box_text(*text);
    if (read.is_error())
        return error(fmt::format("viewBox must be four numbers, got '{}'", *text));
    const std::optional<platform::svg::Rect>& box = *read;
    if (!box)
        return ViewBoxFit {};
    const std::array<float, 4> view_box { static_cast<float>(box->left), static_cast<float>(box->top),
        static_cast<float>(box->width()), static_cast<float>(box->height()) };
    platform::svg::Size size = drawing.size();
    return fit_view_box(static_cast<float>(size.width), static_cast<float>(size.height), view_box);
}

}

LayerAnchor element_anchor(const ClockElement& element)
{
    if (const auto* sprite = std::get_if<ElementTransform::Sprite>(&element.transform.value)) {
        if (sprite->glyphs)
            return LayerAnchor::Id { sprite->glyphs->marker };
        return LayerAnchor::FramePrefix { sprite->frames };
    }
    return LayerAnchor::Id { element.id };
}

DrawingPoint ViewBoxFit::apply(DrawingPoint point) const
{
    return { point.x * scale + tx, point.y * scale + ty };
}

ViewBoxFit fit_view_box(float width, float height, const std::array<float, 4>& view_box)
{
    auto [x, y, w, h] = view_box;
    // fmin takes the other side when one is not a number.
    float scale = std::fmin(width / w, height / h);
    return {
        scale,
        (width - w * scale) * 0.5f - x * scale,
        (height - h * scale) * 0.5f - y * scale,
    };
}

bool needs_markers(const std::vector<ClockElement>& elements)
{
    return std::any_of(elements.begin(), elements.end(), [](const ClockElement& element) {
        if (const auto* rotate = std::get_if<ElementTransform::Rotate>(&element.transform.value))
            return rotate->center.has_value() || rotate->pivot.has_value();
        return std::get<ElementTransform::Sprite>(element.transform.value).glyphs.has_value();
    });
}

Status<> place_markers(std::vector<ClockElement>& elements, std::string_view working_svg)
{
    if (!needs_markers(elements))
        return Ok {};
    auto drawing = platform::svg::Document::parse(working_svg);
    if (drawing.is_error())
        return error(fmt::format("Failed to parse SVG for markers: {}", drawing.error()));
    // Where no drawing can be measured, no marker can be placed.
    if (auto size = platform::svg::check_drawing_size(drawing->size()); size.is_error())
        return error(fmt::format("Failed to parse SVG for markers: {}", size.error()));
    ViewBoxFit fit = HV_TRY(root_fit(*drawing, working_svg));

    for (ClockElement& element : elements) {
        if (auto* rotate = std::get_if<ElementTransform::Rotate>(&element.transform.value)) {
            if (rotate->pivot) {
                if (rotate->center)
                    return error(fmt::format(
                        "Element '{}' has both pivot and center-x/center-y, use one of them", element.id));
                rotate->center = box_centre(*drawing, *rotate->pivot);
                if (!rotate->center)
                    return error(fmt::format("Pivot marker '{}' of element '{}' not found", *rotate->pivot, element.id));
            } else if (rotate->center) {
                rotate->center = fit.apply(*rotate->center);
            }
            continue;
        }
        auto& sprite = std::get<ElementTransform::Sprite>(element.transform.value);
        if (!sprite.glyphs)
            continue;
        sprite.glyphs->position = box_centre(*drawing, sprite.glyphs->marker);
        if (!sprite.glyphs->position)
            return error(fmt::format("Marker '{}' of element '{}' not found", sprite.glyphs->marker, element.id));
    }
    return Ok {};
}

void order_elements(std::vector<ClockElement>& elements, const platform::xml::Document& document)
{
    if (elements.size() < 2)
        return;
    std::vector<std::pair<std::size_t, ClockElement>> keyed;
    keyed.reserve(elements.size());
    for (ClockElement& element : elements) {
        std::optional<platform::xml::Node> anchor = find_element_by_id(document, element_anchor(element));
        std::size_t key = anchor ? anchor->range().start : std::numeric_limits<std::size_t>::max();
        keyed.emplace_back(key, std::move(element));
    }
    std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (std::size_t i = 0; i < keyed.size(); ++i)
        elements[i] = std::move(keyed[i].second);
}

}
