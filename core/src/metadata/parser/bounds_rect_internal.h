#pragma once

// The <rect> that a face names as the frame of its drawing.

#include <string_view>

#include "core/src/metadata/parser/metadata.h"
#include "platform/base/result.h"
#include "platform/xml/xml.h"

namespace horavanta::core {

// The Bounds of the element whose `id` is exactly `id`: a <rect> with finite
// x and y (absent: 0) and a width and height from 1 to 2^23 units (the sides
// librsvg and cairo draw, platform/svg/svg.h), neither it nor an element
// around it transformed. Fails with "Failed to parse SVG: {}" when
// `svg` is no XML document, else with the problem text of the bounds line
// ("bounds {} must be a <rect>", ...; the id in double quotes).
[[nodiscard]] Result<Bounds> resolve_bounds(std::string_view svg, std::string_view id);

// As above, on a document already parsed.
[[nodiscard]] Result<Bounds> resolve_bounds(const platform::xml::Document& document, std::string_view id);

}
