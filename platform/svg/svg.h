#pragma once

// SVG parsing and rendering, premultiplied RGBA8 pixmaps and PNG decoding.
//
// Coordinates: "drawing units" are the pixels of the drawing's own size, from
// (0, 0) to size(); a Transform maps drawing units (or a source pixmap's
// pixels) to the pixels of the target pixmap.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/result.h"

namespace horavanta::platform::svg {

// The largest pixmap side accepted anywhere: the GPU's texture limit.
inline constexpr std::uint32_t max_pixmap_side = 8192;

// The deepest nesting of elements that Document::parse accepts, the root
// being at depth 1: librsvg's XML parser refuses anything deeper
// ("Excessive depth in document: 256").
inline constexpr std::size_t max_nesting_depth = 257;

struct Size {
    double width { 0 };
    double height { 0 };
    bool operator==(const Size&) const = default;
};

// The sides of a drawing that librsvg and cairo draw faithfully. cairo holds
// device coordinates in 24.8 fixed point, and librsvg measures ink boxes at
// the drawing's own size: past 2^23 pixels the coordinates wrap. A drawing
// smaller than a pixel is drawn at more than max_pixmap_side pixels a unit,
// where text at the default size takes seconds to lay out, or never ends.
inline constexpr double min_drawing_side = 1;
inline constexpr double max_drawing_side = 8388608;

// Fails, with a message that gives the size, when a side of `size` is not a
// number from min_drawing_side to max_drawing_side.
[[nodiscard]] Status<> check_drawing_size(Size size);

// An axis-aligned box: left and top inclusive, right and bottom exclusive.
struct Rect {
    double left { 0 };
    double top { 0 };
    double right { 0 };
    double bottom { 0 };

    [[nodiscard]] double width() const { return right - left; }
    [[nodiscard]] double height() const { return bottom - top; }
    bool operator==(const Rect&) const = default;
};

struct Point {
    double x { 0 };
    double y { 0 };
    bool operator==(const Point&) const = default;
};

// Affine transform: x' = a·x + c·y + e, y' = b·x + d·y + f.
// In a product t1 * t2 the right-hand one applies to a point first.
struct Transform {
    double a { 1 };
    double b { 0 };
    double c { 0 };
    double d { 1 };
    double e { 0 };
    double f { 0 };

    [[nodiscard]] static Transform translate(double x, double y) { return { 1, 0, 0, 1, x, y }; }
    [[nodiscard]] static Transform scale(double sx, double sy) { return { sx, 0, 0, sy, 0, 0 }; }
    // Rotation by `degrees`, clockwise on screen (y pointing down).
    [[nodiscard]] static Transform rotate(double degrees);

    [[nodiscard]] Transform operator*(const Transform& right) const;
    [[nodiscard]] Point apply(Point point) const;
    // The inverse transform; none when it is singular.
    [[nodiscard]] std::optional<Transform> inverse() const;
    bool operator==(const Transform&) const = default;
};

// One pixel, premultiplied RGBA, 8 bits a channel.
struct Rgba8 {
    std::uint8_t r { 0 };
    std::uint8_t g { 0 };
    std::uint8_t b { 0 };
    std::uint8_t a { 0 };
    bool operator==(const Rgba8&) const = default;
};

enum class Filter : std::uint8_t {
    Nearest,
    Bilinear,
    Bicubic,
};

enum class Blend : std::uint8_t {
    SourceOver, // the source composited over what is there
    Source, // the source replaces what is there, inside the drawn area
};

// The ids that the `url(#id)` references in an attribute or property value
// name, in order: "url(#a) url( '#b')" gives a and b. References into other
// documents are left out.
[[nodiscard]] std::vector<std::string_view> url_reference_ids(std::string_view value);

// A premultiplied RGBA8 image, rows top to bottom, 4·width bytes a row, no
// padding. A plain value: copies copy the pixels.
class Pixmap {
public:
    // A fully transparent pixmap. Fails with a message when a side is 0 or
    // larger than max_pixmap_side.
    [[nodiscard]] static Result<Pixmap> create(std::uint32_t width, std::uint32_t height);

    [[nodiscard]] std::uint32_t width() const { return m_width; }
    [[nodiscard]] std::uint32_t height() const { return m_height; }
    // Bytes per row: 4·width.
    [[nodiscard]] std::size_t stride() const { return std::size_t { m_width } * 4; }
    // All pixels, R G B A per pixel, premultiplied.
    [[nodiscard]] std::span<const std::uint8_t> bytes() const { return m_bytes; }
    [[nodiscard]] std::span<std::uint8_t> bytes() { return m_bytes; }
    // The pixel at column x, row y; a position outside the pixmap is a
    // broken invariant and ends the process.
    [[nodiscard]] Rgba8 pixel(std::uint32_t x, std::uint32_t y) const;

    // Sets every pixel to the colour, given straight (not premultiplied):
    // red, green, blue and alpha 0-255.
    void fill(std::uint8_t red, std::uint8_t green, std::uint8_t blue, std::uint8_t alpha = 255);

    // Draws `source` onto this pixmap; `transform` maps source pixels to
    // this pixmap's pixels; opacity 0-1 multiplies the source.
    void draw_pixmap(const Pixmap& source, const Transform& transform, Filter filter = Filter::Bilinear,
        Blend blend = Blend::SourceOver, double opacity = 1.0);

private:
    Pixmap(std::uint32_t width, std::uint32_t height);

    std::uint32_t m_width { 0 };
    std::uint32_t m_height { 0 };
    std::vector<std::uint8_t> m_bytes;
};

// Decodes a PNG image held in memory. Fails with a message for data that is
// not a PNG, and for images with a side of 0 or over max_pixmap_side.
[[nodiscard]] Result<Pixmap> decode_png(std::span<const std::uint8_t> data);

// A parsed SVG drawing.
//
// Parsed from memory at 96 DPI without a base file: nothing is ever read from
// disk through a drawing. Text is drawn with the process's fonts: call
// load_system_fonts (fonts.h) before drawing text with them.
//
// NOT thread-safe: use one Document from one thread at a time (a document
// may move between threads). Movable, not copyable.
class Document {
public:
    // Parses SVG text (UTF-8). Fails with the parser's message: also on
    // external entities and entity amplification, which the XML layer
    // (xml.h) refuses before librsvg reads the text, on nesting too deep to
    // draw, and with check_drawing's message (checks.h) on what librsvg
    // cannot draw: a declared size out of range, too much text, font sizes
    // it cannot lay out.
    [[nodiscard]] static Result<Document> parse(std::string_view text);

    Document(Document&&) noexcept;
    Document& operator=(Document&&) noexcept;
    Document(const Document&) = delete;
    Document& operator=(const Document&) = delete;
    ~Document();

    // The drawing's size in pixels, as SVG sizes a drawing of its own: a
    // root width or height given as a length is that length; a side that is
    // absent or a percentage follows from the other side and the view box's
    // aspect, else is the view box's side, else 100. Also where a side is a
    // percentage, the drawing is laid out, drawn and measured at this size.
    // A value librsvg ignores (negative, no length, past the 32-bit range)
    // counts as absent. parse refuses a size that check_drawing_size
    // refuses, except where a style sheet may set the root's size but is not
    // sure to (checks.h, declared_size).
    [[nodiscard]] Size size() const;

    // True when an element of the drawing has this id (an empty id has none).
    [[nodiscard]] bool has_element(std::string_view id) const;

    // The local name of the element with this id ("g", "path", ...); none
    // when no element has it.
    [[nodiscard]] std::optional<std::string> element_name(std::string_view id) const;

    // The box, in drawing units, of the shapes of the element with this id
    // as librsvg measures them (their ink and their geometry, also of shapes
    // that paint nothing), with the transforms of the element and all its
    // ancestors; also for elements outside the view box. None when no
    // element has the id or it has no shape. Where an element lies, not the
    // pixels it paints: a stroked shape without fill area (a line, a
    // straight path) stretches it to the user space's origin, and markers
    // and what filters add lie outside it. ink_extents gives those pixels.
    [[nodiscard]] std::optional<Rect> bounding_box(std::string_view id) const;

    // The box of the shapes of the whole drawing, as above; none when it
    // has none.
    [[nodiscard]] std::optional<Rect> bounding_box() const;

    // The box, in drawing units, of the outlines of the element's shapes,
    // without strokes, markers or filters, with all transforms: where a
    // shape is, also for a line (a box with one side of 0), which
    // bounding_box stretches. The ink box where librsvg gives no outline.
    // None when no element has the id or it has no shape.
    [[nodiscard]] std::optional<Rect> outline_box(std::string_view id) const;

    // The pixels of a target that render_element(id, target, transform)
    // paints, within `region` (target pixels): whole pixels, left and top
    // inclusive, right and bottom exclusive, with every stroke, marker,
    // filter region, text and image. A part drawn through an offscreen
    // surface (group opacity, a filter, a mask) counts as that whole
    // surface within the region, so the box may hold far more than the
    // pixels that show. None when it paints nothing there.
    [[nodiscard]] std::optional<Rect> ink_extents(
        std::string_view id, const Transform& transform, const Rect& region) const;

    // The same for render() of the whole drawing.
    [[nodiscard]] std::optional<Rect> ink_extents(const Transform& transform, const Rect& region) const;

    // Renders the whole drawing onto `target` (composited over what is
    // there); `transform` maps drawing units to target pixels. Fails with
    // the renderer's message.
    [[nodiscard]] Status<> render(Pixmap& target, const Transform& transform) const;

    // Renders only the element with this id, in place: exactly where and as
    // it appears in the whole drawing under the same transform, also when
    // it lies outside the view box. Fails with a message when no element
    // has the id or the renderer fails.
    [[nodiscard]] Status<> render_element(std::string_view id, Pixmap& target, const Transform& transform) const;

private:
    struct Impl;
    explicit Document(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> m_impl;
};

}
