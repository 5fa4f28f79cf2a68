#pragma once

// What one drawing may hold, so that parsing and drawing it take bounded
// memory whatever its file holds. Every thread that draws a face parses a
// copy of its own, so the bounds hold for each copy.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/base/result.h"

namespace horavanta::platform::xml {
class Document;
}

namespace horavanta::platform::svg {

// The pixels of all the images a drawing embeds through data: URLs (also
// inside embedded drawings), each image counted once however often it is
// drawn; an embedded SVG drawing counts the pixels it is rasterised at.
// A photo of 3840 x 2160 fits.
inline constexpr std::uint64_t max_image_pixels = 8'388'608;
// The memory the clock takes to hold a parsed drawing, estimated from its
// text, elements, attributes, style sheets and images.
inline constexpr std::uint64_t max_drawing_memory = std::uint64_t { 128 } << 20;
// One attribute value other than an href; all attribute values together
// (the SVG renderer's XML parser fails near 10 MB of long values).
inline constexpr std::size_t max_attribute_bytes = std::size_t { 1 } << 20;
inline constexpr std::size_t max_attribute_bytes_in_all = std::size_t { 8 } << 20;
// Attributes of one element: the SVG renderer's time grows with their square.
inline constexpr std::size_t max_element_attributes = 1000;
// The named results of one filter: each is an image of the canvas's size.
inline constexpr std::size_t max_filter_results = 8;
// Drawings and style sheets embedded in one another through data: URLs.
inline constexpr std::size_t max_embedding_depth = 4;

// Fails, with a text that names the element (its tag, id and line in `text`)
// and the figure, when the drawing parsed from `text` passes a bound above,
// or embeds an image whose size cannot be read from its header or a drawing
// that does not parse. Embedded images are never decoded. The parts that the
// SVG renderer is not given (metadata, elements of other namespaces) are
// not counted.
[[nodiscard]] Status<> check_drawing_bounds(const xml::Document& document, std::string_view text);

}
