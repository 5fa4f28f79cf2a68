#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

#include <fmt/format.h>

#include "core/src/svg/raster/raster.h"
#include "platform/log/log.h"

namespace horavanta::core {

namespace {

constexpr const char* log_target = "horavanta_core::svg::raster";

using platform::svg::Pixmap;
using platform::svg::Transform;

// Truncates toward zero and saturates: NaN and negatives give 0.
std::uint32_t to_pixels(float value)
{
    if (!(value > 0))
        return 0;
    if (value >= static_cast<float>(std::numeric_limits<std::uint32_t>::max()))
        return std::numeric_limits<std::uint32_t>::max();
    return static_cast<std::uint32_t>(value);
}

// The scale that fits the drawing into width x height; fmin takes the other
// quotient when one is NaN.
float fit_scale(DrawingSize size, std::uint32_t width, std::uint32_t height)
{
    return std::fmin(static_cast<float>(width) / size.width, static_cast<float>(height) / size.height);
}

bool too_large(std::uint32_t width, std::uint32_t height)
{
    return width > platform::svg::max_pixmap_side || height > platform::svg::max_pixmap_side;
}

std::pair<std::uint32_t, std::uint32_t> extent_at(DrawingSize size, float scale)
{
    return { to_pixels(size.width * scale), to_pixels(size.height * scale) };
}

// What becomes of a side thinner than a pixel.
enum class ThinSide { Refused, KeepsAPixel };

// The size of a drawing fitted at scale s: refused for a side of 0 (unless
// it keeps a pixel) and, since the GPU could not take it, for a side over
// the texture limit.
Result<std::pair<std::uint32_t, std::uint32_t>> fitted_extent(
    DrawingSize size, float scale, ThinSide thin = ThinSide::Refused)
{
    auto [width, height] = extent_at(size, scale);
    if (thin == ThinSide::KeepsAPixel) {
        width = std::max(width, 1u);
        height = std::max(height, 1u);
    }
    if (width == 0 || height == 0)
        return error("Failed to create pixmap");
    if (too_large(width, height)) {
        HV_DEBUG(log_target, "The pixmap would be {} x {} pixels, more than {} pixels a side", width, height,
            platform::svg::max_pixmap_side);
        return error("Failed to create pixmap");
    }
    return std::pair { width, height };
}

// The canvas holds what was drawn before the renderer failed: no pixmap.
Error<std::string> render_failure(std::string_view reason)
{
    HV_DEBUG(log_target, "Rendering the drawing failed: {}", reason);
    return error("Failed to create pixmap");
}

Result<Pixmap> blank_canvas(std::uint32_t width, std::uint32_t height)
{
    auto canvas = Pixmap::create(width, height);
    if (canvas.is_error())
        return error("Failed to create pixmap");
    return canvas;
}

// The canvas of a drawing fitted at scale s.
Result<Pixmap> fitted_canvas(DrawingSize size, float scale)
{
    const auto [width, height] = HV_TRY(fitted_extent(size, scale));
    return blank_canvas(width, height);
}

// Pixels of a canvas: left and top inclusive, right and bottom exclusive.
struct InkedPixels {
    std::uint32_t left { 0 };
    std::uint32_t top { 0 };
    std::uint32_t right { 0 };
    std::uint32_t bottom { 0 };

    [[nodiscard]] std::uint32_t width() const { return right - left; }
    [[nodiscard]] std::uint32_t height() const { return bottom - top; }
};

// A whole pixel position, truncated, within 0 to limit; NaN gives 0.
std::uint32_t pixel_within(double position, std::uint32_t limit)
{
    if (!(position > 0))
        return 0;
    return position >= limit ? limit : static_cast<std::uint32_t>(position);
}

// Anti-aliasing stays within the recorded pixels; a pixel more each way
// keeps the edge texels transparent for a filtering sampler, and another
// covers the renderer's rounding.
constexpr std::uint32_t ink_margin = 2;

// The pixels of `ink` grown by the margin, within a canvas of width x
// height; at least one pixel.
InkedPixels grown_within(const platform::svg::Rect& ink, std::uint32_t width, std::uint32_t height)
{
    InkedPixels pixels;
    pixels.left = std::min(pixel_within(std::floor(ink.left) - ink_margin, width), width - 1);
    pixels.top = std::min(pixel_within(std::floor(ink.top) - ink_margin, height), height - 1);
    pixels.right = std::max(pixel_within(std::ceil(ink.right) + ink_margin, width), pixels.left + 1);
    pixels.bottom = std::max(pixel_within(std::ceil(ink.bottom) + ink_margin, height), pixels.top + 1);
    return pixels;
}

// The smallest box of the pixels whose alpha is above `faint`; none when
// there is no such pixel.
std::optional<InkedPixels> alpha_box(const Pixmap& pixmap, std::uint8_t faint)
{
    const std::uint32_t width = pixmap.width();
    const std::uint32_t height = pixmap.height();
    InkedPixels box { width, height, 0, 0 };
    const auto bytes = pixmap.bytes();
    for (std::uint32_t row = 0; row < height; ++row) {
        const std::size_t row_start = row * pixmap.stride();
        for (std::uint32_t column = 0; column < width; ++column) {
            if (bytes[row_start + std::size_t { column } * 4 + 3] > faint) {
                box.left = std::min(box.left, column);
                box.right = std::max(box.right, column + 1);
                box.top = std::min(box.top, row);
                box.bottom = std::max(box.bottom, row + 1);
            }
        }
    }
    if (box.right == 0)
        return std::nullopt;
    return box;
}

// The pixels `box` of the pixmap.
Result<Pixmap> cropped(const Pixmap& pixmap, const InkedPixels& box)
{
    auto part = HV_TRY(blank_canvas(box.width(), box.height()));
    const auto from = pixmap.bytes();
    const auto to = part.bytes();
    const std::size_t row_bytes = part.stride();
    for (std::uint32_t row = 0; row < box.height(); ++row)
        std::copy_n(from.begin() + (box.top + row) * pixmap.stride() + std::size_t { box.left } * 4, row_bytes,
            to.begin() + row * row_bytes);
    return part;
}

// Whole-pixel offsets: the part's pixels are those of the whole canvas.
Transform part_transform(std::uint32_t left, std::uint32_t top, float scale)
{
    return Transform::translate(-static_cast<double>(left), -static_cast<double>(top)) * Transform::scale(scale, scale);
}

// A part drawn through an offscreen surface (opacity, a filter, a mask)
// is recorded as that whole surface: the part keeps only the pixels that
// hold ink, with `margin` more each way.
Status<> trim_to_ink(FittedPart& part, std::uint32_t margin)
{
    const Pixmap& pixmap = part.pixmap;
    const auto ink = alpha_box(pixmap, 0);
    InkedPixels kept { 0, 0, 1, 1 };
    if (ink)
        kept = { ink->left > margin ? ink->left - margin : 0, ink->top > margin ? ink->top - margin : 0,
            std::min(ink->right + margin, pixmap.width()), std::min(ink->bottom + margin, pixmap.height()) };
    if (kept.width() == pixmap.width() && kept.height() == pixmap.height())
        return Ok {};
    part.pixmap = HV_TRY(cropped(pixmap, kept));
    part.left += kept.left;
    part.top += kept.top;
    return Ok {};
}

// What render_inked_part finds: none when the element paints nothing in the
// canvas; `render_failed` when librsvg could not draw it there.
struct InkedPart {
    std::optional<FittedPart> part;
    bool render_failed { false };
};

// The pixels of the element with the id (the whole drawing without one) in
// a canvas of width x height at `scale`: only those its ink reaches, cut to
// those that hold ink.
Result<InkedPart> render_inked_part(const SvgTree& tree, std::optional<std::string_view> id, float scale,
    std::uint32_t width, std::uint32_t height)
{
    const platform::svg::Rect canvas { 0, 0, static_cast<double>(width), static_cast<double>(height) };
    const auto ink = tree.ink_extents(id, Transform::scale(scale, scale), canvas);
    if (!ink)
        return InkedPart {};
    const InkedPixels inked = grown_within(*ink, width, height);
    FittedPart part { .pixmap = HV_TRY(blank_canvas(inked.width(), inked.height())),
        .left = inked.left,
        .top = inked.top,
        .whole_width = width,
        .whole_height = height };
    const Transform transform = part_transform(inked.left, inked.top, scale);
    const auto rendered = id ? tree.render_element(*id, part.pixmap, transform) : tree.render(part.pixmap, transform);
    if (rendered.is_error()) {
        HV_DEBUG(log_target, "Rendering the drawing failed: {}", rendered.error());
        return InkedPart { .part = std::nullopt, .render_failed = true };
    }
    HV_TRY(trim_to_ink(part, ink_margin));
    return InkedPart { std::move(part) };
}

// What shows nothing in a whole of width x height costs one transparent
// pixel, not a canvas of the whole.
Result<FittedPart> blank_part(std::uint32_t width, std::uint32_t height)
{
    return FittedPart { HV_TRY(blank_canvas(1, 1)), 0, 0, width, height };
}

Status<> check_group(const SvgTree& tree, std::string_view id)
{
    if (!tree.has_element(id))
        return error(fmt::format("Element '{}' not found in SVG", id));
    if (!tree.is_group(id))
        return error(fmt::format("Element '{}' must be a group <g>", id));
    return Ok {};
}

std::string no_visible_area(std::string_view id) { return fmt::format("Element '{}' has no visible area", id); }

}

std::pair<std::uint32_t, std::uint32_t> fitted_pixels(DrawingSize size, std::uint32_t width, std::uint32_t height)
{
    return extent_at(size, fit_scale(size, width, height));
}

Result<Pixmap> rasterize_to_fit(std::string_view text, std::uint32_t width, std::uint32_t height)
{
    auto tree = parse_svg_tree(text);
    if (tree.is_error())
        return error(fmt::format("Failed to parse SVG: {}", tree.error()));
    return rasterize_to_fit(*tree, width, height);
}

namespace {

// What fitting gives: a failure of the render itself (`render_failed`) is
// told from one of the canvas.
struct FittedRender {
    Result<Pixmap> canvas;
    float scale { 0 };
    bool render_failed { false };
};

FittedRender render_fitted(const SvgTree& tree, std::uint32_t width, std::uint32_t height)
{
    const float scale = fit_scale(tree.size(), width, height);
    auto canvas = fitted_canvas(tree.size(), scale);
    if (canvas.is_error())
        return { std::move(canvas), scale };
    if (const auto status = tree.render(*canvas, Transform::scale(scale, scale)); status.is_error())
        return { render_failure(status.error()), scale, true };
    return { std::move(canvas), scale };
}

}

Result<Pixmap> rasterize_to_fit(const SvgTree& tree, std::uint32_t width, std::uint32_t height)
{
    return render_fitted(tree, width, height).canvas;
}

Result<std::optional<Pixmap>> rasterize_to_fit_or_leave_out(
    const SvgTree& tree, std::uint32_t width, std::uint32_t height)
{
    auto fitted = render_fitted(tree, width, height);
    if (fitted.render_failed && drawn_when_larger(tree, std::nullopt, fitted.scale))
        return std::optional<Pixmap> {};
    return std::optional<Pixmap> { HV_TRY(std::move(fitted.canvas)) };
}

Result<FittedPart> rasterize_inked_part_to_fit(std::string_view text, std::uint32_t width, std::uint32_t height)
{
    auto tree = parse_svg_tree(text);
    if (tree.is_error())
        return error(fmt::format("Failed to parse SVG: {}", tree.error()));
    const float scale = fit_scale(tree->size(), width, height);
    const auto [whole_width, whole_height] = HV_TRY(fitted_extent(tree->size(), scale));
    auto inked = HV_TRY(render_inked_part(*tree, std::nullopt, scale, whole_width, whole_height));
    if (inked.render_failed)
        return error("Failed to create pixmap");
    if (inked.part)
        return std::move(*inked.part);
    return blank_part(whole_width, whole_height);
}

Result<Pixmap> render_element(const SvgTree& tree, std::string_view id, std::uint32_t width, std::uint32_t height)
{
    HV_TRY(check_group(tree, id));
    const float scale = fit_scale(tree.size(), width, height);
    auto canvas = HV_TRY(fitted_canvas(tree.size(), scale));
    if (!tree.bounding_box(id))
        return error(no_visible_area(id));
    if (tree.render_element(id, canvas, Transform::scale(scale, scale)).is_error())
        return error(no_visible_area(id));
    return canvas;
}

Result<FittedPart> render_element_part(
    const SvgTree& tree, std::string_view id, std::uint32_t width, std::uint32_t height)
{
    HV_TRY(check_group(tree, id));
    const float scale = fit_scale(tree.size(), width, height);
    // A drawing thinner than a pixel keeps one pixel, as the fitted size does.
    const auto [whole_width, whole_height] = HV_TRY(fitted_extent(tree.size(), scale, ThinSide::KeepsAPixel));
    if (!tree.bounding_box(id))
        return error(no_visible_area(id));
    auto inked = HV_TRY(render_inked_part(tree, id, scale, whole_width, whole_height));
    if (inked.render_failed && !drawn_when_larger(tree, id, scale))
        return error(no_visible_area(id));
    if (inked.part)
        return std::move(*inked.part);
    // Outside the canvas at this size, painting nothing at all, or too small
    // for librsvg to draw: one transparent pixel.
    HV_DEBUG(log_target, "Element '{}' shows nothing in {} x {} pixels: left out", id, whole_width, whole_height);
    return blank_part(whole_width, whole_height);
}

namespace {

// An element's pixels at a scale, and where the pixmap's top left lies in
// drawing units.
struct ScaledPixels {
    Pixmap pixmap;
    DrawingPosition origin;
    bool drawn { true }; // false: librsvg failed, the pixmap is transparent
};

// The element at `scale`, holding all its ink and cut to the pixels that
// hold any; none when it paints nothing. `shapes` is the box of its shapes,
// whose top left the pixels are aligned to.
Result<std::optional<ScaledPixels>> render_scaled(
    const SvgTree& tree, std::optional<std::string_view> id, const DrawingBox& shapes, float scale)
{
    // Its ink may reach past its shapes (markers, filters): looked for
    // around them and the view box, as far again as they reach.
    const DrawingSize size = tree.size();
    const double left = std::min(shapes.left, 0.0f);
    const double top = std::min(shapes.top, 0.0f);
    const double right = std::max(shapes.right, size.width);
    const double bottom = std::max(shapes.bottom, size.height);
    const double reach = std::max(right - left, bottom - top);
    const auto scaled = [scale](double from, double to) { return (to - from) * scale; };
    const platform::svg::Rect region { std::floor(scaled(shapes.left, left - reach)),
        std::floor(scaled(shapes.top, top - reach)), std::ceil(scaled(shapes.left, right + reach)),
        std::ceil(scaled(shapes.top, bottom + reach)) };
    const Transform placed = Transform::scale(scale, scale) * Transform::translate(-shapes.left, -shapes.top);
    const auto ink = tree.ink_extents(id, placed, region);
    if (!ink)
        return std::optional<ScaledPixels> {};
    const std::uint32_t width = to_pixels(static_cast<float>(ink->width()));
    const std::uint32_t height = to_pixels(static_cast<float>(ink->height()));
    const std::string_view name = id.value_or("the drawing");
    if (too_large(width, height))
        return error(fmt::format("Element '{}' is too large: {} x {} pixels, at most {} a side", name, width, height,
            platform::svg::max_pixmap_side));
    auto pixmap = Pixmap::create(width, height);
    if (pixmap.is_error())
        return error(no_visible_area(name));
    // librsvg fails to draw some parts at tiny sizes (an offscreen surface
    // of no pixel): the element is then left transparent.
    const Transform transform = Transform::translate(-ink->left, -ink->top) * placed;
    const bool drawn
        = (id ? tree.render_element(*id, *pixmap, transform) : tree.render(*pixmap, transform)).has_value();
    if (!drawn)
        pixmap->fill(0, 0, 0, 0);
    // Glyphs are drawn texel for pixel: no margin.
    FittedPart part { std::move(pixmap).value(), 0, 0, width, height };
    if (drawn)
        HV_TRY(trim_to_ink(part, 0));
    const auto at = [scale](float start, double pixel) { return static_cast<float>(start + pixel / scale); };
    return std::optional<ScaledPixels> { ScaledPixels { std::move(part.pixmap),
        { at(shapes.left, ink->left + part.left), at(shapes.top, ink->top + part.top) }, drawn } };
}

}

Result<ScaledElement> render_element_scaled(const SvgTree& tree, std::string_view id, float scale)
{
    HV_TRY(check_group(tree, id));
    const auto shapes = tree.bounding_box(id);
    if (!shapes)
        return error(no_visible_area(id));
    auto pixels = HV_TRY(render_scaled(tree, id, *shapes, scale));
    if (!pixels)
        return error(no_visible_area(id));
    const Pixmap& pixmap = pixels->pixmap;

    // The box of the pixels that are more than faintly visible. An element
    // without any only for want of pixels at this size is drawn as it is,
    // its visible box that of its ink.
    auto visible = pixels->drawn ? alpha_box(pixmap, 15) : std::nullopt;
    if (!visible) {
        const auto larger = drawn_when_larger(tree, id, scale);
        if (!larger || !alpha_box(*larger, 15))
            return error(no_visible_area(id));
        HV_DEBUG(log_target, "Element '{}' is thinner than a pixel at {} pixels a unit: drawn as it is", id, scale);
        visible = InkedPixels { 0, 0, pixmap.width(), pixmap.height() };
    }
    const DrawingPosition origin = pixels->origin;
    const auto at = [scale](float start, std::uint32_t pixel) { return start + static_cast<float>(pixel) / scale; };
    return ScaledElement {
        .pixmap = std::move(pixels->pixmap),
        .origin = origin,
        .visible = { at(origin.x, visible->left), at(origin.y, visible->top), at(origin.x, visible->right),
            at(origin.y, visible->bottom) },
    };
}

std::optional<Pixmap> drawn_when_larger(const SvgTree& tree, std::optional<std::string_view> id, float scale)
{
    // librsvg makes its offscreen surfaces as large as the view box (or the
    // part of it an element is drawn from), and a part shows clearly once
    // it has pixels: both get this many pixels a side, as far as the view
    // box stays well within what cairo can make.
    constexpr float larger_side = 256;
    constexpr float widest_view = 8192;
    const auto shapes = id ? tree.bounding_box(*id) : tree.bounding_box();
    if (!shapes)
        return std::nullopt;
    const DrawingSize size = tree.size();
    const float view = std::max(size.width, size.height);
    const float side = std::max(shapes->right - shapes->left, shapes->bottom - shapes->top);
    const float larger = std::min(std::max(larger_side / view, side > 0 ? larger_side / side : 0.0f), widest_view / view);
    if (!(larger > scale * 2))
        return std::nullopt;
    auto pixels = render_scaled(tree, id, *shapes, larger);
    if (pixels.is_error() || (*pixels && !(*pixels)->drawn))
        return std::nullopt;
    if (*pixels)
        return std::move((*pixels)->pixmap);
    // It paints nothing, and does so without failing.
    auto blank = blank_canvas(1, 1);
    if (blank.is_error())
        return std::nullopt;
    return std::move(blank).value();
}

Result<std::vector<ScaledElement>> render_frames_scaled(
    const SvgTree& tree, std::string_view prefix, float scale, std::uint32_t first, std::uint32_t end)
{
    std::vector<ScaledElement> frames;
    for (std::uint32_t number = first; number < end; ++number)
        frames.push_back(HV_TRY(render_element_scaled(tree, fmt::format("{}_{}", prefix, number), scale)));
    return frames;
}

}
