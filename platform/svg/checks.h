#pragma once

// What a drawing may hold: the checks made on its XML before librsvg reads
// any of it, so that a drawing librsvg cannot draw is refused with a message
// instead of aborting the process, drawing for minutes or drawing at a size
// that cairo misplaces.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "platform/base/result.h"
#include "platform/svg/svg.h"
#include "platform/xml/xml.h"

namespace horavanta::platform::svg {

// librsvg lays out each run of text between two tags as one piece, in time
// that grows far faster than its length, and lays a text out again wherever
// it is drawn; see drawn_checks.cpp for the figures.
inline constexpr std::size_t max_text_run = 4096;
inline constexpr std::size_t max_text_total = 16384;

// The largest font size of a text in its own units (before any transform).
// librsvg cannot make a font past 65,536 and draws such text as garbage, and
// aborts the process from about 1.8 million (the text's line height in
// 1/1024 pixels overflows 32 bits).
inline constexpr double max_font_size = 32768;

// The largest font size of a text at the drawing's own size (after every
// transform and view box down to the drawing's units), in multiples of the
// drawing's longer side: 16,384 pixels where the drawing fills a window of
// max_pixmap_side pixels. FreeType cannot make glyphs past 65,536 pixels.
inline constexpr double max_font_size_to_side = 2;

// What it takes to hold a drawing, so that parsing and drawing it take
// bounded memory whatever its file holds. Every thread that draws a face
// parses a copy of its own, so the bounds hold for each copy.
//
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
// The numbers of a convolution's kernel, its order's columns times rows
// (librsvg panics and aborts the process past 400), and the octaves of a
// turbulence (at 1080 pixels each takes a tenth of a second; more than a
// few dozen add nothing a screen shows).
inline constexpr double max_convolution_cells = 400;
inline constexpr double max_turbulence_octaves = 24;
// Drawings and style sheets embedded in one another through data: URLs.
inline constexpr std::size_t max_embedding_depth = 4;
// The levels of elements drawn one inside another, counting each <use> and
// the element it draws, and each resource drawn for an element (pattern,
// mask, clip path, marker, filter image): librsvg draws them by recursion
// and overflows a thread's stack from about 2,000 levels.
inline constexpr std::uint32_t max_drawn_depth = 512;
// Masks, filters and patterns drawn, each on an image of its own, counting
// each time it is drawn: through <use>, at each vertex of a marker's shape,
// and twice for the element of an <feImage>, which librsvg draws twice (a
// chain of them doubles at each link). 256 masked elements take 4 s to the
// first frame at 1920 x 1080, 1,000 filtered ones never show the full size.
inline constexpr std::uint64_t max_offscreen_drawings = 256;
// Masks drawn inside the content of masks: librsvg holds an image of the
// window's size for each (240 of them took 1 GB at 1920 x 1080).
inline constexpr std::uint32_t max_nested_masks = 16;

// Fails, with a message that names what is refused, when `document` holds
// what librsvg cannot draw or could not draw in bounded time and memory:
//  - a drawing size that check_drawing_size refuses, as declared_size reads it;
//  - more than max_text_run bytes of text between two tags inside a <text>,
//    or more than max_text_total bytes of text as it is drawn: each <use>,
//    and each reference to a pattern, mask, clip path or marker, draws the
//    text it holds again;
//  - a font size past max_font_size or max_font_size_to_side, also where a
//    style sheet may give it: a <style>, or a sheet that one imports or an
//    <?xml-stylesheet?> links from a data: URL (a rule that may apply counts);
//  - elements drawn more than max_drawn_depth levels deep, masks, filters
//    and patterns drawn more than max_offscreen_drawings times, masks
//    nested more than max_nested_masks deep, and an
//    <feImage> whose element draws a mask or a filter (librsvg draws it on
//    an image of about 1 GB);
//  - more than the bounds above on what it takes to hold the drawing:
//    elements, attributes and their bytes, style sheets, filter results,
//    convolution kernels and turbulence octaves,
//    and images embedded in data: URLs, whose sizes are read from their
//    headers without decoding them (an image whose size is not there, a
//    drawing that does not parse or is compressed, and embeddings deeper
//    than max_embedding_depth are refused);
//  - any of these in an SVG drawing embedded in a data: URL.
// Messages name the element by its id, its place among the elements of its
// name or its line in the source.
// The parts librsvg is not given (metadata, elements of another namespace
// than the root's) are not looked at.
[[nodiscard]] Status<> check_drawing(const xml::Document& document);

// A viewBox text as librsvg reads it: four numbers of CSS's syntax apart by
// white space, comments or a comma, whatever follows the fourth ignored. An
// error when the text does not begin so; none when librsvg ignores the
// numbers (one past the 32-bit range, a negative side) or when a side is 0.
[[nodiscard]] Result<std::optional<Rect>> read_view_box_text(std::string_view text);

// The root's viewBox as read_view_box_text reads it; none also when there is
// none or the text is not four numbers.
[[nodiscard]] std::optional<Rect> root_view_box(const xml::Document& document);

// The size that Document::size gives, from the root's width, height and
// viewBox, read as librsvg reads them, also from its style attribute and style
// sheets: a value librsvg ignores (negative, not a length, past the 32-bit
// range) counts as absent. None where a style sheet may size the root but is
// not sure to.
[[nodiscard]] std::optional<Size> declared_size(const xml::Document& document);

}
