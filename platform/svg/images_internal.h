#pragma once

// The images a drawing embeds through data: URLs, read as far as their size
// and no further.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/result.h"

namespace horavanta::platform::svg::detail {

// A data: URL's content: its MIME type in lower case without parameters
// ("" when it names none) and its bytes.
struct DataUrl {
    std::string mime;
    std::string bytes;
};

// The content of a data: URL, read more leniently than librsvg reads it
// (so that nothing librsvg decodes is missed): the scheme in any case,
// blanks around it, the fragment cut off, the bytes percent-decoded and, with
// ";base64", every character outside the base64 alphabet dropped. None for
// a text that is no data: URL.
[[nodiscard]] std::optional<DataUrl> decode_data_url(std::string_view url);

// The data: URLs written in a style sheet or an attribute value other than
// an href: inside url(...), in quotes (@import "..."), or bare up to a
// blank, a quote or ')'.
[[nodiscard]] std::vector<std::string_view> data_urls_in(std::string_view text);

struct PixelSize {
    std::uint64_t width { 0 };
    std::uint64_t height { 0 };
};

// True for the types librsvg reads an SVG drawing from: its own
// image/svg+xml and those of gdk-pixbuf's SVG loader ("image/svg", ...).
[[nodiscard]] bool is_drawing_type(std::string_view mime);

// The pixel size of a raster image as librsvg's image reader (gdk-pixbuf)
// would decode it from a data: URL's content, read from its header without
// decoding it. None when the reader makes no image of it (no loader takes
// its type or its bytes, or the type is a drawing's); an error when a
// loader takes it but its size is not in its header.
[[nodiscard]] Result<std::optional<PixelSize>> raster_image_size(std::string_view mime, std::string_view bytes);

// The size in pixels that librsvg gives an embedded SVG drawing, asked by
// parsing it: its intrinsic size, else its view box's. None when it has
// neither or does not parse. For where declared_size (checks.h) cannot tell.
[[nodiscard]] std::optional<PixelSize> embedded_drawing_size(std::string_view text);

// The whole pixels that cover a width x height in pixels: each side rounded
// up, 0 for a side that is not positive.
[[nodiscard]] PixelSize pixels_covering(double width, double height);

// The header readers for the formats whose loaders learn the size only
// once they have the whole image. Each gives none when the bytes are not of
// its format or its header is incomplete.
[[nodiscard]] std::optional<PixelSize> tiff_size(std::string_view bytes);
[[nodiscard]] std::optional<PixelSize> xpm_size(std::string_view bytes);
[[nodiscard]] std::optional<PixelSize> xbm_size(std::string_view bytes);
[[nodiscard]] std::optional<PixelSize> pnm_size(std::string_view bytes);
[[nodiscard]] std::optional<PixelSize> tga_size(std::string_view bytes);

}
