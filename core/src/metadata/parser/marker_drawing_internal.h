#pragma once

// The part of a drawing that the boxes of its markers depend on. Parsing a
// whole drawing with the SVG renderer costs far more than the XML tree (some
// 2.5 KB of memory for every element of it), and the markers are a few
// small shapes.

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/src/metadata/parser/metadata.h"
#include "platform/xml/xml.h"

namespace horavanta::core {

// The ids of the pivot and glyph markers that the elements name.
[[nodiscard]] std::vector<std::string> marker_ids(const std::vector<ClockElement>& elements);

// `svg` (whose tree is `document`) without the rendered subtrees that hold
// none of `ids` and no element that anything refers to (href="#...",
// url(#...)). Resources, the children of a <switch> and markup from entities
// stay. A drawing with a <style> element is returned whole: its selectors
// may match elements by their siblings. The root, its size and view box, and
// the box of every element that stays are those of the whole drawing.
[[nodiscard]] std::string marker_drawing(
    const platform::xml::Document& document, std::string_view svg, std::span<const std::string> ids);

}
