#pragma once

// Framing a face's drawing to a rectangle: the root's view box, width and
// height are rewritten so that exactly the rectangle is drawn.

#include <string>
#include <string_view>

#include "core/src/metadata/parser/metadata.h"
#include "platform/base/result.h"

namespace horavanta::core {

// Returns `svg` with the root element's `width`, `height` and `viewBox`
// attributes (any prefix) removed and ` viewBox="x y w h" width="w"
// height="h"` inserted after the root's tag name; every other byte is kept.
// Fails with "Failed to parse SVG: {}" when `svg` is no XML document, and
// with "bounds {} must be finite with a width and a height above 0" (the four
// numbers) when they are not, so that no NaN reaches a view box.
[[nodiscard]] Result<std::string> apply_bounds(std::string_view svg, const Bounds& bounds);

}
