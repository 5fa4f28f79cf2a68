/*
 * Turns the element that a face names as the frame of its drawing into Bounds. The string overload
 * parses the SVG and passes the document to the other overload. That overload checks, in order,
 * that the element exists, that it is a <rect>, and that neither it nor any ancestor has a
 * transform attribute. It then reads x, y, width and height and checks both sides against the
 * platform's drawing size limits, failing at the first check that does not hold.
 */
#include "core/src/metadata/parser/bounds_rect_internal.h"

#include <cmath>
#include <optional>

#include <fmt/format.h>

#include "core/src/number_text/number_text.h"
#include "core/src/svg/ids/ids.h"
#include "formula/src/value/value.h"
#include "platform/svg/svg.h"

namespace horavanta::core {

namespace {

bool is_transformed(platform::xml::Node element)
{
    // Walks up from the element through every ancestor; the mere presence of a transform attribute
    // counts, whatever its value.
    for (std::optional<platform::xml::Node> node = element; node; node = node->parent()) {
        if (node->find_attribute("transform"))
            return true;
    }
    return false;
}

}

Result<Bounds> resolve_bounds(std::string_view svg, std::string_view id)
{
    auto document = platform::xml::Document::parse(svg, { std::nullopt, true });
    if (document.is_error())
        return error(fmt::format("Failed to parse SVG: {}", document.error()));
    return resolve_bounds(*document, id);
}

Result<Bounds> resolve_bounds(const platform::xml::Document& document, std::string_view id)
{
    // The id is quoted once and used in every message below.
    std::string quoted_id = formula::debug_text(id);
    std::optional<platform::xml::Node> rect = find_drawing_element(document, id);
    if (!rect)
        return error(fmt::format("bounds {}: there is no element with this id", quoted_id));
    if (rect->local_name() != "rect")
        return error(fmt::format("bounds {} must be a <rect>", quoted_id));
    if (is_transformed(*rect))
        return error(fmt::format("bounds {} must not be transformed", quoted_id));

    // A NaN or an infinity is no plain number: it would end up in the
    // viewBox of the framed drawing.
    auto read = [&](std::string_view name, std::optional<float> absent) -> Result<float> {
        std::optional<std::string_view> text = rect->attribute(name);
        // A missing x or y falls back to 0, while a missing width or height stays none and fails;
        // a present attribute that does not read as a number fails too and never falls back.
        std::optional<float> value = text ? read_number32(*text) : absent;
        if (!value || !std::isfinite(*value))
            return error(fmt::format("bounds {} needs {} as a plain number", quoted_id, name));
        return *value;
    };
    Bounds bounds;
    bounds.x = HV_TRY(read("x", 0.0f));
    bounds.y = HV_TRY(read("y", 0.0f));
    bounds.width = HV_TRY(read("width", std::nullopt));
    bounds.height = HV_TRY(read("height", std::nullopt));
    // Zero and negative sides get this message before the range check below.
    if (bounds.width <= 0 || bounds.height <= 0)
        return error(fmt::format("bounds {} must have a width and a height", quoted_id));
    // The rectangle becomes the drawing's size in pixels.
    using platform::svg::max_drawing_side;
    using platform::svg::min_drawing_side;
    const auto fits = [](float side) { return side >= min_drawing_side && side <= max_drawing_side; };
    if (!fits(bounds.width) || !fits(bounds.height))
        return error(fmt::format("bounds {} must be from {} to {} units wide and high, not {} x {}", quoted_id,
            min_drawing_side, max_drawing_side, bounds.width, bounds.height));
    return bounds;
}

}
