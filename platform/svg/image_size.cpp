#include <algorithm>
#include <array>
#include <cmath>
#include <memory>

#include <gdk-pixbuf/gdk-pixbuf.h>
#include <librsvg/rsvg.h>

#include "platform/svg/images_internal.h"

namespace horavanta::platform::svg::detail {

namespace {

struct GObjectDeleter {
    void operator()(gpointer object) const { g_object_unref(object); }
};

void free_error(GError* error)
{
    if (error)
        g_error_free(error);
}

struct Probe {
    std::optional<PixelSize> size;
};

void on_size_prepared(GdkPixbufLoader* loader, gint width, gint height, gpointer data)
{
    static_cast<Probe*>(data)->size
        = PixelSize { static_cast<std::uint64_t>(std::max(width, 0)), static_cast<std::uint64_t>(std::max(height, 0)) };
    // Asked for 0 x 0, a loader stops before it makes the image.
    gdk_pixbuf_loader_set_size(loader, 0, 0);
}

// Every loader that reads sizes as the bytes come gives them within its
// first 4 KiB of header (gdk-pixbuf collects that much before it picks a
// loader); far more is room for formats that put some data first.
constexpr std::size_t header_limit = 64 * 1024;
constexpr std::size_t chunk_size = 4096;

Result<std::optional<PixelSize>> probe(GdkPixbufLoader* made, std::string_view bytes)
{
    if (!made)
        return std::optional<PixelSize> {};
    Probe probe;
    const std::unique_ptr<GdkPixbufLoader, GObjectDeleter> loader(made);
    g_signal_connect(loader.get(), "size-prepared", G_CALLBACK(on_size_prepared), &probe);
    const std::size_t limit = std::min(bytes.size(), header_limit);
    std::size_t fed = 0;
    bool refused = false;
    while (fed < limit && !probe.size) {
        const std::size_t count = std::min(chunk_size, limit - fed);
        GError* failure = nullptr;
        refused = !gdk_pixbuf_loader_write(loader.get(), reinterpret_cast<const guchar*>(bytes.data() + fed), count,
            &failure);
        free_error(failure);
        fed += count;
        if (refused)
            break;
    }
    // The stream ends here, cut short: the loader's complaint about that is
    // expected.
    GError* failure = nullptr;
    gdk_pixbuf_loader_close(loader.get(), &failure);
    free_error(failure);
    if (probe.size)
        return probe.size;
    if (!refused && fed < bytes.size())
        return error("its size is not in its first 64 KiB");
    return std::optional<PixelSize> {};
}

// The gdk-pixbuf format that loads this MIME type, as its loader for a type
// finds it; none when no loader takes the type.
std::optional<std::string> format_for_mime(const std::string& mime)
{
    GSList* formats = gdk_pixbuf_get_formats();
    std::optional<std::string> found;
    for (GSList* item = formats; item && !found; item = item->next) {
        auto* format = static_cast<GdkPixbufFormat*>(item->data);
        gchar** types = gdk_pixbuf_format_get_mime_types(format);
        for (gchar** type = types; type && *type && !found; ++type) {
            if (g_ascii_strcasecmp(*type, mime.c_str()) == 0) {
                gchar* name = gdk_pixbuf_format_get_name(format);
                found = name;
                g_free(name);
            }
        }
        g_strfreev(types);
    }
    g_slist_free(formats);
    return found;
}

struct HeaderFormat {
    std::string_view name;
    std::optional<PixelSize> (*read)(std::string_view);
    // The signatures by which gdk-pixbuf picks the format, as it lists them.
    std::array<std::string_view, 6> signatures;
};

using namespace std::string_view_literals;
const std::array<HeaderFormat, 5> header_formats { {
    { "tiff", tiff_size, { "II*\0"sv, "MM\0*"sv, "II+\0"sv, "MM\0+"sv } },
    { "xpm", xpm_size, { "/* XPM */"sv } },
    { "xbm", xbm_size, { "#define "sv, "/*"sv } },
    { "pnm", pnm_size, { "P1"sv, "P2"sv, "P3"sv, "P4"sv, "P5"sv, "P6"sv } },
    // Its signatures are masks of a byte or two, taken by many other bytes:
    // it is read here only when the type names it.
    { "tga", tga_size, {} },
} };

const HeaderFormat* header_format_named(std::string_view name)
{
    for (const HeaderFormat& format : header_formats)
        if (format.name == name)
            return &format;
    return nullptr;
}

const HeaderFormat* header_format_of(std::string_view bytes)
{
    for (const HeaderFormat& format : header_formats)
        for (std::string_view signature : format.signatures)
            if (!signature.empty() && bytes.starts_with(signature))
                return &format;
    return nullptr;
}

}

bool is_drawing_type(std::string_view mime)
{
    return mime == "image/svg+xml" || (!mime.empty() && format_for_mime(std::string(mime)) == "svg");
}

Result<std::optional<PixelSize>> raster_image_size(std::string_view mime, std::string_view bytes)
{
    // librsvg takes the loader of the type a URL names, and lets the bytes
    // choose only when it names none.
    if (!mime.empty()) {
        const std::string type(mime);
        const std::optional<std::string> format = format_for_mime(type);
        // The SVG loader would parse the drawing, however large, to learn
        // its size.
        if (!format || format == "svg")
            return std::optional<PixelSize> {};
        if (const HeaderFormat* header = header_format_named(*format))
            return header->read(bytes);
        return probe(gdk_pixbuf_loader_new_with_mime_type(type.c_str(), nullptr), bytes);
    }
    if (const HeaderFormat* header = header_format_of(bytes))
        return header->read(bytes);
    return probe(gdk_pixbuf_loader_new(), bytes);
}

std::optional<PixelSize> embedded_drawing_size(std::string_view text)
{
    GError* failure = nullptr;
    const std::unique_ptr<RsvgHandle, GObjectDeleter> handle(
        rsvg_handle_new_from_data(reinterpret_cast<const guint8*>(text.data()), text.size(), &failure));
    free_error(failure);
    if (!handle)
        return std::nullopt;
    rsvg_handle_set_dpi(handle.get(), 96);
    gdouble width = 0;
    gdouble height = 0;
    if (!rsvg_handle_get_intrinsic_size_in_pixels(handle.get(), &width, &height)) {
        gboolean has_width = FALSE;
        gboolean has_height = FALSE;
        gboolean has_view_box = FALSE;
        RsvgLength unused {};
        RsvgRectangle view_box {};
        rsvg_handle_get_intrinsic_dimensions(
            handle.get(), &has_width, &unused, &has_height, &unused, &has_view_box, &view_box);
        if (!has_view_box)
            return std::nullopt;
        width = view_box.width;
        height = view_box.height;
    }
    return pixels_covering(width, height);
}

PixelSize pixels_covering(double width, double height)
{
    // Saturated for sides no pixmap could have.
    const auto pixels = [](double side) -> std::uint64_t {
        if (!(side > 0))
            return 0;
        return side >= 4e9 ? std::uint64_t { 4'000'000'000 } : static_cast<std::uint64_t>(std::ceil(side));
    };
    return PixelSize { pixels(width), pixels(height) };
}

}
