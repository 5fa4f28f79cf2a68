#pragma once

// The message screen's picture, apart from any window. Private to this
// module.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace horavanta::core::message {

inline constexpr std::string_view title = "The screensaver cannot run on this computer";
inline constexpr std::array<std::string_view, 2> lines {
    "No graphics card is available through Vulkan, Metal or Direct3D 12.",
    "This is usual in a virtual machine.",
};
inline constexpr std::string_view title_color = "#e0e0e0";
inline constexpr std::string_view line_color = "#a0a0a0";

// Where things go in a width x height picture, in 32-bit floats as the
// text's numbers are written.
struct Layout {
    float logo_side { 0 };
    float logo_left { 0 };
    float logo_top { 0 };
    float x { 0 };
    float title_y { 0 };
    float title_size { 0 };
    float line_size { 0 };
    std::array<float, lines.size()> line_y {};
};

[[nodiscard]] Layout lay_out(std::uint32_t width, std::uint32_t height);

// The title and the lines as one SVG text of the picture's size.
[[nodiscard]] std::string text_svg(std::uint32_t width, std::uint32_t height, const Layout& layout);

// The whole picture (black ground, logo, texts fitted into nine tenths of
// the width), 0x00RRGGBB row by row; empty when the canvas cannot be made.
// What fails after the canvas is warned about and left out.
[[nodiscard]] std::vector<std::uint32_t> draw_picture(std::uint32_t width, std::uint32_t height);

}
