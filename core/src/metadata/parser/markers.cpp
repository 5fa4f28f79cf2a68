#include "core/src/metadata/parser/markers_internal.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <limits>
#include <string_view>
#include <utility>

#include <fmt/format.h>

#include "core/src/number_text/number_text.h"
#include "platform/svg/checks.h"
#include "platform/svg/svg.h"
#include "platform/unicode/unicode.h"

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
    std::optional<std::vector<float>> numbers = parse_view_box(*text);
    if (!numbers || numbers->size() != 4)
        return error(fmt::format("viewBox must be four numbers, got '{}'", *text));
    // librsvg ignores a box that it does not read (an infinite or negative
    // side, a number past the 32-bit range) and draws nothing in one without
    // area; the drawing is sized as if there were none, and so are the places.
    std::optional<platform::svg::Rect> box = platform::svg::root_view_box(*document);
    if (!box)
        return ViewBoxFit {};
    const std::array<float, 4> view_box { static_cast<float>(box->left), static_cast<float>(box->top),
        static_cast<float>(box->width()), static_cast<float>(box->height()) };
    platform::svg::Size size = drawing.size();
    return fit_view_box(static_cast<float>(size.width), static_cast<float>(size.height), view_box);
}

}

std::optional<std::vector<float>> parse_view_box(std::string_view text)
{
    std::vector<float> numbers;
    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t comma = text.find(',', start);
        std::string_view part = text.substr(start, comma == std::string_view::npos ? std::string_view::npos : comma - start);
        for (std::string_view piece : platform::unicode::split_white_space(part)) {
            std::optional<float> number = read_number32(piece);
            if (!number)
                return std::nullopt;
            numbers.push_back(*number);
        }
        if (comma == std::string_view::npos)
            break;
        start = comma + 1;
    }
    return numbers;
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
