#pragma once

// Where SVG text becomes a render tree and a render tree becomes pixels:
// parsing with the system fonts, fitting a drawing into a size, and
// rendering single groups in place or cropped to their box.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/base/result.h"
#include "platform/svg/fonts.h"
#include "platform/svg/svg.h"

namespace horavanta::core {

// The process's font database, shared by every parse of a text with text.
struct SystemFonts {
    platform::svg::GenericFamilies families;
    std::size_t face_count { 0 };
};

// The drawing's size in drawing units.
struct DrawingSize {
    float width { 0 };
    float height { 0 };
    bool operator==(const DrawingSize&) const = default;
};

// Left, top, right, bottom in drawing units.
struct DrawingBox {
    float left { 0 };
    float top { 0 };
    float right { 0 };
    float bottom { 0 };
    bool operator==(const DrawingBox&) const = default;
};

struct DrawingPosition {
    float x { 0 };
    float y { 0 };
    bool operator==(const DrawingPosition&) const = default;
};

// A parsed drawing. Immutable; copies share one tree (reference-counted),
// and any number of threads may use it at once: the calls are serialised.
class SvgTree {
public:
    // The drawing's size: its intrinsic size, else its view box's, else
    // 100 x 100.
    [[nodiscard]] DrawingSize size() const;
    // True when a drawn element has the id (an empty id finds nothing).
    [[nodiscard]] bool has_element(std::string_view id) const;
    // True when the element with the id is a group <g>.
    [[nodiscard]] bool is_group(std::string_view id) const;
    // The box of the element's shapes, with all transforms: where it lies,
    // not the pixels it paints (Document::bounding_box in svg.h). None when
    // no element has the id or it has no shape.
    [[nodiscard]] std::optional<DrawingBox> bounding_box(std::string_view id) const;
    // The box of the whole drawing's shapes; none when it has none.
    [[nodiscard]] std::optional<DrawingBox> bounding_box() const;
    // The whole pixels, within `region`, that render_element(id, ...) (or,
    // without an id, render) paints under `transform`, with strokes,
    // markers, filter regions, text and images; a part drawn through an
    // offscreen surface counts as that whole surface. None when it paints
    // nothing there.
    [[nodiscard]] std::optional<platform::svg::Rect> ink_extents(std::optional<std::string_view> id,
        const platform::svg::Transform& transform, const platform::svg::Rect& region) const;
    // Renders the whole drawing onto `target`, over what is there;
    // `transform` maps drawing units to pixels. Fails with the renderer's
    // message.
    [[nodiscard]] Status<> render(platform::svg::Pixmap& target, const platform::svg::Transform& transform) const;
    // Renders one element in place: where and as it is in the whole drawing
    // under the same transform. Fails with a message.
    [[nodiscard]] Status<> render_element(
        std::string_view id, platform::svg::Pixmap& target, const platform::svg::Transform& transform) const;

private:
    struct Shared;
    explicit SvgTree(std::shared_ptr<Shared> shared);
    friend Result<SvgTree> parse_svg_tree(std::string_view text);
    std::shared_ptr<Shared> m_shared;
};

// What render_element_scaled gives: the group's pixels cropped to its ink.
struct ScaledElement {
    platform::svg::Pixmap pixmap;
    // Where the pixmap's top left lies, drawing units.
    DrawingPosition origin;
    // The box of the pixels whose alpha is above 15, drawing units.
    DrawingBox visible;
};

// Parses SVG text at 96 DPI without a base file; a text that holds "<text"
// or "<tspan" is given the system fonts (loaded on first need). Conditions
// on the user's language are decided for "en". Fails with the parser's
// message unchanged, and with check_drawing_size's (svg.h) for a drawing
// smaller than a pixel or larger than 2^23 pixels a side.
[[nodiscard]] Result<SvgTree> parse_svg_tree(std::string_view text);

// The process-wide font database; the first call loads it (debug record
// "Loaded system fonts: {} faces"), calls meanwhile wait, later calls get the
// same one. Never fails: it may hold no faces.
[[nodiscard]] std::shared_ptr<const SystemFonts> system_fonts();

// The sides of a drawing of `size` fitted into width x height pixels with
// its aspect kept, each truncated (0 for a side thinner than a pixel) and
// saturated: the size of rasterize_to_fit's pixmap.
[[nodiscard]] std::pair<std::uint32_t, std::uint32_t> fitted_pixels(
    DrawingSize size, std::uint32_t width, std::uint32_t height);

// The whole drawing fitted into width x height pixels, aspect kept, from the
// top-left, not centred: the pixmap is the fitted size itself. Fails with
// "Failed to parse SVG: {}" or "Failed to create pixmap": for a side of 0, a
// side over 8192 pixels or a failure of the renderer, the last two with a
// debug record that says why.
[[nodiscard]] Result<platform::svg::Pixmap> rasterize_to_fit(
    std::string_view text, std::uint32_t width, std::uint32_t height);
// rasterize_to_fit of a parsed drawing.
[[nodiscard]] Result<platform::svg::Pixmap> rasterize_to_fit(
    const SvgTree& tree, std::uint32_t width, std::uint32_t height);

// rasterize_to_fit of a parsed drawing, where a drawing that librsvg fails
// to draw at this size only (drawn_when_larger) gives none: what a tiny
// window leaves out. Fails as rasterize_to_fit does otherwise.
[[nodiscard]] Result<std::optional<platform::svg::Pixmap>> rasterize_to_fit_or_leave_out(
    const SvgTree& tree, std::uint32_t width, std::uint32_t height);

// librsvg fails to draw some parts at tiny sizes (an offscreen surface of
// no pixel), and a part thinner than a pixel shows only faintly: told from
// a drawing that cannot be drawn or shows nothing at any size by drawing it
// larger. The element with the id (the whole drawing without one) at the
// scale that gives both the drawing and the box of the element's shapes
// 256 pixels on the longer side (the drawing at most 8192), cropped to its
// ink (one transparent pixel when it paints nothing). None when that scale
// is not more than twice `scale` (pixels a drawing unit), when it has no
// shapes, or when it fails there too.
[[nodiscard]] std::optional<platform::svg::Pixmap> drawn_when_larger(
    const SvgTree& tree, std::optional<std::string_view> id, float scale);

// The part of a fitted drawing that holds its ink: pixels `left` to
// `left + width` and `top` to `top + height` of the whole image that
// rasterize_to_fit would give (whole_width x whole_height); every pixel of
// the whole outside the part is fully transparent.
struct FittedPart {
    platform::svg::Pixmap pixmap;
    std::uint32_t left { 0 };
    std::uint32_t top { 0 };
    std::uint32_t whole_width { 0 };
    std::uint32_t whole_height { 0 };
};

// rasterize_to_fit, rendering only the pixels the drawing paints (with a
// margin of transparent pixels for filtering and anti-aliasing), for a
// drawing that fills a small part of its canvas. One transparent pixel at
// the top left of the whole when the drawing shows no ink. Fails as
// rasterize_to_fit does.
[[nodiscard]] Result<FittedPart> rasterize_inked_part_to_fit(
    std::string_view text, std::uint32_t width, std::uint32_t height);

// The group with the id, in place on a canvas of the whole drawing fitted
// into width x height pixels. Fails with "Element '{}' not found in SVG",
// "Element '{}' must be a group <g>", "Failed to create pixmap" or
// "Element '{}' has no visible area".
[[nodiscard]] Result<platform::svg::Pixmap> render_element(
    const SvgTree& tree, std::string_view id, std::uint32_t width, std::uint32_t height);

// render_element cropped to the pixels the group paints, its strokes,
// markers, filter regions, text and images included (with a margin of
// transparent pixels for filtering and anti-aliasing), within the canvas:
// the part of the canvas render_element would give that holds the group's
// pixels, every pixel of the canvas outside it fully transparent. A canvas
// thinner than a pixel keeps one. A group that shows nothing in the canvas
// (it lies outside it, is transparent, or is too small at this size for
// librsvg to draw) gives one transparent pixel, with a debug record. Fails
// with "Element '{}' not found in SVG", "Element '{}' must be a group <g>",
// "Element '{}' has no visible area" (a group without shapes, or one that
// cannot be drawn at any size) and "Failed to create pixmap" (a canvas
// side over 8192 pixels, with the debug record of rasterize_to_fit).
[[nodiscard]] Result<FittedPart> render_element_part(
    const SvgTree& tree, std::string_view id, std::uint32_t width, std::uint32_t height);

// The group with the id at `scale` pixels per drawing unit, cropped to the
// pixels it paints (strokes, markers, filter regions, text and images
// included), on the grid of its shapes' box. A group that shows no pixel of
// alpha above 15 only for want of pixels at this size (it does when drawn
// larger) is kept as it is, its visible box that of its pixels, with a debug
// record. Fails with the messages of render_element (a group that paints
// nothing, or nothing above alpha 15 at any size, has no visible area), and
// with "Element '{}' is too large: {} x {} pixels, at most 8192 a side".
[[nodiscard]] Result<ScaledElement> render_element_scaled(const SvgTree& tree, std::string_view id, float scale);

// render_element_scaled of the ids "<prefix>_<n>" for n = first ... end - 1,
// in that order; the first failure is the result.
[[nodiscard]] Result<std::vector<ScaledElement>> render_frames_scaled(
    const SvgTree& tree, std::string_view prefix, float scale, std::uint32_t first, std::uint32_t end);

}
