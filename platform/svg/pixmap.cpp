/*
 * Pixmap holds width x height pixels in one byte vector, four premultiplied bytes per pixel in
 * red, green, blue, alpha order, all zero at construction. create checks both sides before the
 * constructor allocates. pixel reads one pixel and aborts the process on a position outside the
 * pixmap. fill writes one premultiplied colour over every pixel, and draw_pixmap composites
 * another pixmap onto this one through cairo.
 */
#include <cstdio>
#include <cstdlib>

#include <fmt/format.h>

#include "platform/svg/cairo_canvas.h"
#include "platform/svg/svg.h"

namespace horavanta::platform::svg {

Pixmap::Pixmap(std::uint32_t width, std::uint32_t height)
    : m_width(width)
    , m_height(height)
    , m_bytes(std::size_t { width } * height * 4, 0)
{
}

Result<Pixmap> Pixmap::create(std::uint32_t width, std::uint32_t height)
{
    // Both checks run before construction, so no allocation is attempted for a refused size.
    if (width == 0 || height == 0)
        return error(fmt::format("a pixmap of {} x {} pixels has a side of 0", width, height));
    if (width > max_pixmap_side || height > max_pixmap_side)
        return error(fmt::format("a pixmap of {} x {} pixels is larger than {} pixels a side", width, height,
            max_pixmap_side));
    return Pixmap(width, height);
}

Rgba8 Pixmap::pixel(std::uint32_t x, std::uint32_t y) const
{
    // Checked in every build: a pixel outside would be read past the bytes.
    if (x >= m_width || y >= m_height) {
        std::fprintf(stderr, "pixel (%u, %u) outside a pixmap of %u x %u\n", x, y, m_width, m_height);
        std::abort();
    }
    const std::size_t index = y * stride() + std::size_t { x } * 4;
    return { m_bytes[index], m_bytes[index + 1], m_bytes[index + 2], m_bytes[index + 3] };
}

void Pixmap::fill(std::uint8_t red, std::uint8_t green, std::uint8_t blue, std::uint8_t alpha)
{
    const auto premultiply = [alpha](std::uint8_t channel) {
        // Rounds to nearest: a channel of 100 at alpha 128 gives (12800 + 127) / 255 = 50, and 255
        // at alpha 128 gives 128.
        return static_cast<std::uint8_t>((channel * alpha + 127) / 255);
    };
    const std::uint8_t pixel[4] = { premultiply(red), premultiply(green), premultiply(blue), alpha };
    for (std::size_t index = 0; index < m_bytes.size(); index += 4)
        for (std::size_t channel = 0; channel < 4; ++channel)
            m_bytes[index + channel] = pixel[channel];
}

void Pixmap::draw_pixmap(const Pixmap& source, const Transform& transform, Filter filter, Blend blend, double opacity)
{
    const detail::CairoSourceCopy copy(source);
    const detail::CairoCanvas canvas(*this);
    cairo_t* context = canvas.context();

    // The transform maps source pixel positions into this pixmap. It is applied to the context
    // before the source is set at the origin, so the source, the clip rectangle and the paint are
    // all placed through it.
    const cairo_matrix_t matrix = detail::to_cairo(transform);
    cairo_transform(context, &matrix);
    cairo_set_source_surface(context, copy.surface(), 0, 0);
    cairo_filter_t cairo_filter = CAIRO_FILTER_BILINEAR;
    switch (filter) {
    case Filter::Nearest:
        cairo_filter = CAIRO_FILTER_NEAREST;
        break;
    case Filter::Bilinear:
        cairo_filter = CAIRO_FILTER_BILINEAR;
        break;
    case Filter::Bicubic:
        // cairo has no bicubic filter; its best one is at least as sharp.
        cairo_filter = CAIRO_FILTER_BEST;
        break;
    }
    cairo_pattern_set_filter(cairo_get_source(context), cairo_filter);
    // Source replaces only under the drawn image: without the clip cairo
    // would clear the rest of the target too.
    cairo_rectangle(context, 0, 0, source.width(), source.height());
    cairo_clip(context);
    // Any blend other than Source composites over what is already there.
    cairo_set_operator(context, blend == Blend::Source ? CAIRO_OPERATOR_SOURCE : CAIRO_OPERATOR_OVER);
    // opacity scales the source's alpha for this one paint.
    cairo_paint_with_alpha(context, opacity);
}

}
