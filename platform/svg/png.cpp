/*
 * Decodes PNG bytes held in memory into a Pixmap through cairo's PNG stream reader, which pulls
 * the bytes through read_png_bytes from a PngReader cursor on decode_png's stack. Each callback
 * copies the next bytes and moves the cursor on. The decoded cairo image surface is then painted
 * into a fresh transparent Pixmap of the same size.
 */
#include <cstring>

#include <fmt/format.h>

#include "platform/svg/cairo_canvas.h"
#include "platform/svg/svg.h"

namespace horavanta::platform::svg {

namespace {

struct PngReader {
    std::span<const std::uint8_t> data;
    std::size_t offset { 0 };
};

cairo_status_t read_png_bytes(void* closure, unsigned char* out, unsigned int length)
{
    auto* reader = static_cast<PngReader*>(closure);
    // Remaining bytes are compared with the request instead of adding offset and length, and
    // offset never passes size, so the subtraction cannot wrap; a short read fails the whole
    // decode.
    if (reader->data.size() - reader->offset < length)
        return CAIRO_STATUS_READ_ERROR;
    std::memcpy(out, reader->data.data() + reader->offset, length);
    reader->offset += length;
    return CAIRO_STATUS_SUCCESS;
}

}

Result<Pixmap> decode_png(std::span<const std::uint8_t> data)
{
    PngReader reader { data };
    const detail::CairoSurfacePtr surface(cairo_image_surface_create_from_png_stream(read_png_bytes, &reader));
    // On failure cairo hands back an error surface rather than null, so the status, not the
    // pointer, tells whether decoding worked.
    const cairo_status_t status = cairo_surface_status(surface.get());
    if (status != CAIRO_STATUS_SUCCESS)
        return error(fmt::format("not a readable PNG image: {}", cairo_status_to_string(status)));

    const int width = cairo_image_surface_get_width(surface.get());
    const int height = cairo_image_surface_get_height(surface.get());
    // A side of 0 or over max_pixmap_side fails here with Pixmap::create's message.
    auto pixmap = HV_TRY(Pixmap::create(static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height)));

    // Any PNG format cairo decodes into (RGB24 or ARGB32) is drawn onto the
    // transparent pixmap, which converts it to premultiplied RGBA.
    {
        const detail::CairoCanvas canvas(pixmap);
        cairo_set_source_surface(canvas.context(), surface.get(), 0, 0);
        // SOURCE replaces pixels rather than compositing, so the pixmap ends up with exactly the
        // image's pixels.
        cairo_set_operator(canvas.context(), CAIRO_OPERATOR_SOURCE);
        cairo_paint(canvas.context());
    }
    return pixmap;
}

}
