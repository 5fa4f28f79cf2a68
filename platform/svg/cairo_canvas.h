#pragma once

// Lends a Pixmap's pixels to cairo for the lifetime of one CairoCanvas.
// Internal to the SVG layer.

#include <memory>
#include <vector>

#include <cairo.h>

#include "platform/svg/svg.h"

namespace horavanta::platform::svg::detail {

struct CairoSurfaceDeleter {
    void operator()(cairo_surface_t* surface) const { cairo_surface_destroy(surface); }
};
struct CairoDeleter {
    void operator()(cairo_t* context) const { cairo_destroy(context); }
};
using CairoSurfacePtr = std::unique_ptr<cairo_surface_t, CairoSurfaceDeleter>;
using CairoPtr = std::unique_ptr<cairo_t, CairoDeleter>;

// Swaps red and blue of every pixel. cairo's ARGB32 is premultiplied in
// native byte order, B G R A on little-endian machines, so the swap turns our
// RGBA into cairo's layout and back.
void swap_red_blue(std::span<std::uint8_t> bytes);

// cairo draws straight into the pixmap's bytes while this lives; the bytes
// are in cairo's order until it is destroyed.
class CairoCanvas {
public:
    explicit CairoCanvas(Pixmap& pixmap);
    ~CairoCanvas();
    CairoCanvas(const CairoCanvas&) = delete;
    CairoCanvas& operator=(const CairoCanvas&) = delete;

    [[nodiscard]] cairo_t* context() const { return m_context.get(); }

private:
    Pixmap& m_pixmap;
    CairoSurfacePtr m_surface;
    CairoPtr m_context;
};

// A cairo surface holding a copy of a pixmap, for use as a source.
class CairoSourceCopy {
public:
    explicit CairoSourceCopy(const Pixmap& pixmap);
    [[nodiscard]] cairo_surface_t* surface() const { return m_surface.get(); }

private:
    std::vector<std::uint8_t> m_bytes;
    CairoSurfacePtr m_surface;
};

[[nodiscard]] cairo_matrix_t to_cairo(const Transform& transform);

}
