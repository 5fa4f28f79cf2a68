/*
 * Draws a message picture: a black canvas with an embedded PNG logo centred above a title and a
 * column of lines. lay_out derives every position and size from the canvas size alone. text_svg
 * turns that layout into an SVG document of text elements. draw_picture paints the logo, then the
 * parsed text, and packs the result into one 32-bit value per pixel. A logo that fails to decode,
 * or text that fails to parse or render, is logged as a warning and left out, so a picture still
 * comes back.
 */
#include "core/src/renderer/message/layout.h"

#include <algorithm>
#include <span>

#include <fmt/format.h>

#include "core/src/svg/raster/raster.h"
#include "formula/src/value/value.h"
#include "platform/log/log.h"
#include "platform/svg/svg.h"

namespace horavanta::core::embedded {
extern const unsigned char message_logo_png_bytes[];
extern const std::size_t message_logo_png_size;
}

namespace horavanta::core::message {

namespace {

constexpr std::string_view log_target = "horavanta_core::renderer::message";

// Only &, < and > are replaced, which suffices for text that goes into element content, where
// quotes need no escaping.
std::string escaped(std::string_view text)
{
    std::string out;
    for (char c : text) {
        if (c == '&')
            out += "&amp;";
        else if (c == '<')
            out += "&lt;";
        else if (c == '>')
            out += "&gt;";
        else
            out += c;
    }
    return out;
}

void append_text(std::string& svg, float x, float y, float size, std::string_view color, std::string_view text)
{
    svg += fmt::format("<text x=\"{}\" y=\"{}\" font-size=\"{}\" fill=\"{}\">{}</text>", formula::display_float32(x),
        formula::display_float32(y), formula::display_float32(size), color, escaped(text));
}

void draw_logo(platform::svg::Pixmap& canvas, const Layout& layout)
{
    auto logo = platform::svg::decode_png(
        std::span(embedded::message_logo_png_bytes, embedded::message_logo_png_size));
    if (logo.is_error()) {
        HV_WARN(log_target, "Could not decode the logo: {}", logo.error());
        return;
    }
    // A uniform scale taken from the logo's pixel width: a 400-pixel-wide logo with logo_side 96
    // gets 0.24 on both axes.
    double scale = static_cast<double>(layout.logo_side) / logo->width();
    auto transform = platform::svg::Transform::translate(layout.logo_left, layout.logo_top)
        * platform::svg::Transform::scale(scale, scale);
    canvas.draw_pixmap(*logo, transform, platform::svg::Filter::Bicubic, platform::svg::Blend::SourceOver, 1.0);
}

void draw_texts(platform::svg::Pixmap& canvas, std::uint32_t width, std::uint32_t height, const Layout& layout)
{
    auto tree = parse_svg_tree(text_svg(width, height, layout));
    if (tree.is_error()) {
        HV_WARN(log_target, "Could not lay out the message: {}", tree.error());
        return;
    }
    double text_width = 0;
    if (auto box = tree->bounding_box())
        text_width = box->right - box->left;
    // The widest text fits into nine tenths of the width and is never enlarged.
    double scale = text_width > 0 ? std::min(0.9 * width / text_width, 1.0) : 1.0;
    using platform::svg::Transform;
    // The translations on both sides of the scale put its fixed point at (x, title_y), the title's
    // anchor. For example, width 640 and a widest text of 800 give scale min(576 / 800, 1) = 0.72.
    auto transform = Transform::translate(layout.x, layout.title_y) * Transform::scale(scale, scale)
        * Transform::translate(-layout.x, -layout.title_y);
    if (auto rendered = tree->render(canvas, transform); rendered.is_error())
        HV_WARN(log_target, "Could not lay out the message: {}", rendered.error());
}

}

// Everything scales with the canvas. For 640x480, logo_side = 96, logo_top = 144, logo_left = 272,
// and title_size = max(15.36, 12) = 15.36. The title baseline is title_y = 96 + 144 + 33.792 =
// 273.792, line_size is 10.752, and the first line lands at 273.792 + 12.288 + 16.128 = 302.208.
Layout lay_out(std::uint32_t width, std::uint32_t height)
{
    const float w = static_cast<float>(width);
    const float h = static_cast<float>(height);
    Layout layout;
    layout.logo_side = 0.2F * std::min(w, h);
    layout.logo_top = h / 2 - layout.logo_side;
    layout.logo_left = (w - layout.logo_side) / 2;
    layout.title_size = std::max(0.032F * h, 12.0F);
    layout.x = w / 2;
    layout.title_y = layout.logo_side + layout.logo_top + 2.2F * layout.title_size;
    layout.line_size = 0.7F * layout.title_size;
    float y = layout.title_y + 0.8F * layout.title_size;
    // Every line's baseline lies 1.5 line sizes below the one before. The first comes after a
    // further 0.8 title sizes below the title.
    for (auto& line_y : layout.line_y) {
        y += 1.5F * layout.line_size;
        line_y = y;
    }
    return layout;
}

std::string text_svg(std::uint32_t width, std::uint32_t height, const Layout& layout)
{
    std::string svg = fmt::format("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"{}\" height=\"{}\" "
                                  "font-family=\"sans-serif\" text-anchor=\"middle\">",
        width, height);
    append_text(svg, layout.x, layout.title_y, layout.title_size, title_color, title);
    // The line positions come from lay_out, and text-anchor="middle" on the root centres every
    // text on x.
    for (std::size_t i = 0; i < lines.size(); ++i)
        append_text(svg, layout.x, layout.line_y[i], layout.line_size, line_color, lines[i]);
    svg += "</svg>";
    return svg;
}

std::vector<std::uint32_t> draw_picture(std::uint32_t width, std::uint32_t height)
{
    auto canvas = platform::svg::Pixmap::create(width, height);
    // A canvas that cannot be made yields an empty pixel list rather than an error.
    if (canvas.is_error())
        return {};
    canvas->fill(0, 0, 0, 255);
    Layout layout = lay_out(width, height);
    draw_logo(*canvas, layout);
    draw_texts(*canvas, width, height, layout);

    // The canvas is opaque, so its premultiplied bytes are the plain colour.
    auto bytes = canvas->bytes();
    // Each pixel's four bytes become one value: the first byte goes in bits 16–23, the second in
    // 8–15 and the third in 0–7. The fourth byte is dropped.
    std::vector<std::uint32_t> pixels(bytes.size() / 4);
    for (std::size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = (std::uint32_t { bytes[i * 4] } << 16) | (std::uint32_t { bytes[i * 4 + 1] } << 8) | bytes[i * 4 + 2];
    return pixels;
}

}
