#include <algorithm>
#include <cmath>
#include <limits>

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

// The size of a drawing fitted at scale s: refused for a side of 0 and,
// since the GPU could not take it, for a side over the texture limit.
Result<std::pair<std::uint32_t, std::uint32_t>> fitted_extent(DrawingSize size, float scale)
{
    const auto [width, height] = extent_at(size, scale);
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

// Whole pixels from `start` scaled, less the margin, at least 0.
std::uint32_t pixel_before(float start, float scale, std::uint32_t margin)
{
    const std::uint32_t pixel = to_pixels(std::floor(start * scale));
    return pixel > margin ? pixel - margin : 0;
}
// Whole pixels to `end` scaled, plus the margin, at most `limit`.
std::uint32_t pixel_after(float end, float scale, std::uint32_t margin, std::uint32_t limit)
{
    const std::uint32_t pixel = to_pixels(std::ceil(end * scale));
    return pixel >= limit || limit - pixel < margin ? limit : pixel + margin;
}

// The pixels of the canvas (whole_width x whole_height at `scale`) that hold
// the ink box, at least one.
struct InkedPixels {
    std::uint32_t left { 0 };
    std::uint32_t top { 0 };
    std::uint32_t right { 0 };
    std::uint32_t bottom { 0 };
};

InkedPixels inked_pixels(const std::optional<DrawingBox>& ink, float scale, std::uint32_t whole_width,
    std::uint32_t whole_height)
{
    InkedPixels part { 0, 0, whole_width, whole_height };
    if (!ink)
        return part;
    // Anti-aliasing reaches a pixel past the ink; a second one keeps the
    // edge texels transparent for a filtering sampler.
    constexpr std::uint32_t margin = 2;
    part.left = std::min(pixel_before(ink->left, scale, margin), whole_width - 1);
    part.top = std::min(pixel_before(ink->top, scale, margin), whole_height - 1);
    part.right = std::max(pixel_after(ink->right, scale, margin, whole_width), part.left + 1);
    part.bottom = std::max(pixel_after(ink->bottom, scale, margin, whole_height), part.top + 1);
    return part;
}

// Whole-pixel offsets: the part's pixels are those of the whole canvas.
Transform part_transform(const InkedPixels& part, float scale)
{
    return Transform::translate(-static_cast<double>(part.left), -static_cast<double>(part.top))
        * Transform::scale(scale, scale);
}

// A transparent pixmap over the inked pixels of a drawing `whole_width` x
// `whole_height` large, placed where they lie in it.
Result<FittedPart> blank_part(const InkedPixels& inked, std::uint32_t whole_width, std::uint32_t whole_height)
{
    return FittedPart { .pixmap = HV_TRY(blank_canvas(inked.right - inked.left, inked.bottom - inked.top)),
        .left = inked.left,
        .top = inked.top,
        .whole_width = whole_width,
        .whole_height = whole_height };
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

Result<Pixmap> rasterize_to_fit(const SvgTree& tree, std::uint32_t width, std::uint32_t height)
{
    const float scale = fit_scale(tree.size(), width, height);
    auto canvas = HV_TRY(fitted_canvas(tree.size(), scale));
    if (const auto status = tree.render(canvas, Transform::scale(scale, scale)); status.is_error())
        return render_failure(status.error());
    return canvas;
}

Result<FittedPart> rasterize_inked_part_to_fit(std::string_view text, std::uint32_t width, std::uint32_t height)
{
    auto tree = parse_svg_tree(text);
    if (tree.is_error())
        return error(fmt::format("Failed to parse SVG: {}", tree.error()));
    const float scale = fit_scale(tree->size(), width, height);
    const auto [whole_width, whole_height] = HV_TRY(fitted_extent(tree->size(), scale));
    const InkedPixels inked = inked_pixels(tree->bounding_box(), scale, whole_width, whole_height);
    FittedPart part = HV_TRY(blank_part(inked, whole_width, whole_height));
    if (const auto status = tree->render(part.pixmap, part_transform(inked, scale)); status.is_error())
        return render_failure(status.error());
    return part;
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
    const auto [whole_width, whole_height] = HV_TRY(fitted_extent(tree.size(), scale));
    const auto box = tree.bounding_box(id);
    if (!box)
        return error(no_visible_area(id));
    const InkedPixels inked = inked_pixels(box, scale, whole_width, whole_height);
    FittedPart part = HV_TRY(blank_part(inked, whole_width, whole_height));
    if (tree.render_element(id, part.pixmap, part_transform(inked, scale)).is_error())
        return error(no_visible_area(id));
    return part;
}

Result<ScaledElement> render_element_scaled(const SvgTree& tree, std::string_view id, float scale)
{
    HV_TRY(check_group(tree, id));
    const auto box = tree.bounding_box(id);
    if (!box)
        return error(no_visible_area(id));

    const std::uint32_t width = to_pixels(std::ceil((box->right - box->left) * scale));
    const std::uint32_t height = to_pixels(std::ceil((box->bottom - box->top) * scale));
    if (too_large(width, height))
        return error(fmt::format("Element '{}' is too large: {} x {} pixels, at most {} a side", id, width, height,
            platform::svg::max_pixmap_side));
    auto pixmap = Pixmap::create(width, height);
    if (pixmap.is_error())
        return error(no_visible_area(id));
    const auto transform = Transform::scale(scale, scale) * Transform::translate(-box->left, -box->top);
    if (tree.render_element(id, *pixmap, transform).is_error())
        return error(no_visible_area(id));

    // The box of the pixels that are more than faintly visible.
    std::uint32_t c0 = width;
    std::uint32_t r0 = height;
    std::uint32_t c1 = 0;
    std::uint32_t r1 = 0;
    const auto bytes = pixmap->bytes();
    for (std::uint32_t row = 0; row < height; ++row) {
        const std::size_t row_start = row * pixmap->stride();
        for (std::uint32_t column = 0; column < width; ++column) {
            if (bytes[row_start + std::size_t { column } * 4 + 3] > 15) {
                c0 = std::min(c0, column);
                c1 = std::max(c1, column);
                r0 = std::min(r0, row);
                r1 = std::max(r1, row);
            }
        }
    }
    if (c0 == width)
        return error(no_visible_area(id));

    const auto at = [scale](float start, std::uint32_t pixel) { return start + static_cast<float>(pixel) / scale; };
    return ScaledElement {
        .pixmap = std::move(pixmap).value(),
        .origin = { box->left, box->top },
        .visible = { at(box->left, c0), at(box->top, r0), at(box->left, c1 + 1), at(box->top, r1 + 1) },
    };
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
