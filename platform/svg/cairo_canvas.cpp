/*
 * Lets cairo draw straight into a Pixmap. The first and third byte of each pixel are swapped while
 * the canvas lives, so on a little-endian machine the bytes match cairo's ARGB32; they are swapped
 * back once cairo is done. CairoSourceCopy swaps a private copy instead, for use as a source,
 * leaving the pixmap untouched.
 */
#include "platform/svg/cairo_canvas.h"

#include <bit>
#include <utility>

namespace horavanta::platform::svg::detail {

static_assert(std::endian::native == std::endian::little, "cairo's ARGB32 is taken as B G R A bytes");

void swap_red_blue(std::span<std::uint8_t> bytes)
{
    // Only whole four-byte pixels are swapped; fewer than 4 trailing bytes stay as they are.
    for (std::size_t index = 0; index + 3 < bytes.size(); index += 4)
        std::swap(bytes[index], bytes[index + 2]);
}

CairoCanvas::CairoCanvas(Pixmap& pixmap)
    : m_pixmap(pixmap)
{
    auto bytes = pixmap.bytes();
    swap_red_blue(bytes);
    // The surface draws into the pixmap's own bytes, so the pixmap must outlive the canvas.
    m_surface.reset(cairo_image_surface_create_for_data(bytes.data(), CAIRO_FORMAT_ARGB32,
        static_cast<int>(pixmap.width()), static_cast<int>(pixmap.height()), static_cast<int>(pixmap.stride())));
    m_context.reset(cairo_create(m_surface.get()));
}

CairoCanvas::~CairoCanvas()
{
    // The context is dropped and the surface flushed and finished before the bytes are swapped
    // back, so no drawing lands after the swap.
    m_context.reset();
    cairo_surface_flush(m_surface.get());
    cairo_surface_finish(m_surface.get());
    m_surface.reset();
    swap_red_blue(m_pixmap.bytes());
}

CairoSourceCopy::CairoSourceCopy(const Pixmap& pixmap)
    : m_bytes(pixmap.bytes().begin(), pixmap.bytes().end())
{
    swap_red_blue(m_bytes);
    m_surface.reset(cairo_image_surface_create_for_data(m_bytes.data(), CAIRO_FORMAT_ARGB32,
        static_cast<int>(pixmap.width()), static_cast<int>(pixmap.height()), static_cast<int>(pixmap.stride())));
}

cairo_matrix_t to_cairo(const Transform& transform)
{
    cairo_matrix_t matrix;
    // cairo_matrix_init takes xx, yx, xy, yy, x0, y0, which is the a to f order of SVG's matrix().
    cairo_matrix_init(&matrix, transform.a, transform.b, transform.c, transform.d, transform.e, transform.f);
    return matrix;
}

}
