#pragma once

// Framing a face's drawing to a rectangle: the root's view box, width and
// height are rewritten so that exactly the rectangle is drawn.

#include <string>
#include <string_view>

#include "platform/base/result.h"

namespace horavanta::core {

// The <rect> that frames a face's drawing, in user units of the drawing.
// After the metadata is parsed, all four are finite and width and height are
// above 0.
struct Bounds {
    float x { 0 };
    float y { 0 };
    float width { 0 };
    float height { 0 };
    bool operator==(const Bounds&) const = default;
};

// Returns `svg` with the root element's `width`, `height` and `viewBox`
// attributes (any prefix) removed and ` viewBox="x y w h" width="w"
// height="h"` inserted after the root's tag name; every other byte is kept.
// Fails with "Failed to parse SVG: {}" when `svg` is no XML document, and
// with "bounds {} must be finite with a width and a height above 0" (the four
// numbers) when they are not, so that no NaN reaches a view box.
[[nodiscard]] Result<std::string> apply_bounds(std::string_view svg, const Bounds& bounds);

}
