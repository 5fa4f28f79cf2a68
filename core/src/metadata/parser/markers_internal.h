#pragma once

// The last two steps of reading a face's metadata: turning the places that
// the face names (centre points, pivot and glyph markers) into drawing units,
// and putting the moving elements into the document order of their anchors.

#include <array>
#include <optional>
#include <string_view>
#include <vector>

#include "core/src/metadata/parser/metadata.h"
#include "core/src/svg/processor/layers.h"
#include "platform/base/result.h"
#include "platform/xml/xml.h"

namespace horavanta::core {

// Maps a point of the root's view box into drawing units: (x·scale + tx,
// y·scale + ty).
struct ViewBoxFit {
    float scale { 1 };
    float tx { 0 };
    float ty { 0 };

    [[nodiscard]] DrawingPoint apply(DrawingPoint point) const;
};

// The view box [x, y, w, h] fitted into a drawing of `width` x `height`
// drawing units, centred, aspect kept (preserveAspectRatio is not read).
[[nodiscard]] ViewBoxFit fit_view_box(float width, float height, const std::array<float, 4>& view_box);

// Whether some element names a place that place_markers has to resolve.
[[nodiscard]] bool needs_markers(const std::vector<ClockElement>& elements);

// Resolves, on the (framed) drawing `working_svg`, every Rotate centre into
// drawing units, every pivot marker into its centre and every glyph marker
// into the glyphs' position. Fails with the first problem alone: "Failed to
// parse SVG for markers: {}" (also for a drawing size that
// platform::svg::check_drawing_size refuses), "Failed to parse SVG: {}", "viewBox must be four
// numbers, got '{}'" (a box of four numbers that librsvg ignores counts as
// none), "Element '{}' has both pivot and
// center-x/center-y, use one of them", "Pivot marker '{}' of element '{}' not
// found" or "Marker '{}' of element '{}' not found". Parses nothing when no
// element needs it.
[[nodiscard]] Status<> place_markers(std::vector<ClockElement>& elements, std::string_view working_svg);

// The drawing element at which `element` is drawn between the still layers:
// a Rotate's own id, a glyph sprite's marker, or the first frame of a sprite
// of whole frames.
[[nodiscard]] LayerAnchor element_anchor(const ClockElement& element);

// Sorts the elements by the offset of their anchor element in `document` (the
// face as passed in), stably; elements without an anchor go last.
void order_elements(std::vector<ClockElement>& elements, const platform::xml::Document& document);

}
