/*
 * Checks the message picture against written numbers. lay_out's fields are compared as the float
 * text that display_float32 writes, text_svg against one whole expected SVG string, and
 * draw_picture by sampling pixels. The helpers at and ink_columns read draw_picture's 0x00RRGGBB
 * rows, so the picture tests rely on its row-by-row order and its width-times-height size.
 */
#include "core/src/renderer/message/layout.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "formula/src/value/value.h"
#include "platform/log/log.h"

namespace horavanta::core::message {
namespace {

using formula::display_float32;

TEST(MessageLayout, PositionsAndSizesAsWritten)
{
    // In the expected values, the logo side is a fifth of the height (600 gives 120, 1080 gives
    // 216). Its left edge centres it, (800 − 120) / 2 = 340, and its top is three tenths of the
    // height, 0.3 × 600 = 180.
    struct Case {
        std::uint32_t width;
        std::uint32_t height;
        const char* logo; // side at left, top
        const char* title; // x, y, size
        const char* lines; // y, y, size
    };
    // The expected title size follows the height (1080 × 0.032 = 34.56, 600 × 0.032 = 19.2). At
    // 112 rows that would be under 4, so the 12 and 8.4 written for that size are the smallest
    // sizes kept.
    const Case cases[] = {
        { 1920, 1080, "216 at 852, 324", "960, 616.032, 34.56", "679.968, 716.25604, 24.192001" },
        { 800, 600, "120 at 340, 180", "400, 342.24, 19.2", "377.75998, 397.91998, 13.440001" },
        // A preview-sized window keeps the smallest font sizes.
        { 152, 112, "22.4 at 64.8, 33.6", "76, 82.4, 12", "104.6, 117.2, 8.4" },
    };
    for (const auto& c : cases) {
        Layout layout = lay_out(c.width, c.height);
        EXPECT_EQ(fmt::format("{} at {}, {}", display_float32(layout.logo_side), display_float32(layout.logo_left),
                      display_float32(layout.logo_top)),
            c.logo);
        EXPECT_EQ(fmt::format("{}, {}, {}", display_float32(layout.x), display_float32(layout.title_y),
                      display_float32(layout.title_size)),
            c.title);
        EXPECT_EQ(fmt::format("{}, {}, {}", display_float32(layout.line_y[0]), display_float32(layout.line_y[1]),
                      display_float32(layout.line_size)),
            c.lines);
    }
}

TEST(MessageLayout, TheTextIsOneSvgWithTheFixedTexts)
{
    // The whole string is compared, so a change in attribute order, number formatting or the fixed
    // texts and colours of layout.h fails here. The x, y and size values are those of the 1920 x
    // 1080 case above.
    EXPECT_EQ(text_svg(1920, 1080, lay_out(1920, 1080)),
        "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"1920\" height=\"1080\" font-family=\"sans-serif\" "
        "text-anchor=\"middle\">"
        "<text x=\"960\" y=\"616.032\" font-size=\"34.56\" fill=\"#e0e0e0\">The screensaver cannot run on this "
        "computer</text>"
        "<text x=\"960\" y=\"679.968\" font-size=\"24.192001\" fill=\"#a0a0a0\">No graphics card is available "
        "through Vulkan, Metal or Direct3D 12.</text>"
        "<text x=\"960\" y=\"716.25604\" font-size=\"24.192001\" fill=\"#a0a0a0\">This is usual in a virtual "
        "machine.</text>"
        "</svg>");
}

std::uint32_t at(const std::vector<std::uint32_t>& pixels, std::uint32_t width, std::uint32_t x, std::uint32_t y)
{
    // The product is taken in size_t, so a large picture does not wrap in 32 bits; .at throws
    // instead of reading past the end.
    return pixels.at(std::size_t { y } * width + x);
}

// The columns of the rows from `top` to `bottom` that hold a pixel brighter
// than the ground.
std::pair<std::uint32_t, std::uint32_t> ink_columns(
    const std::vector<std::uint32_t>& pixels, std::uint32_t width, std::uint32_t top, std::uint32_t bottom)
{
    // Rows with no ink leave left at width and right at 0, so left > right, which the callers'
    // ASSERT_LT turns into a failure.
    std::uint32_t left = width;
    std::uint32_t right = 0;
    for (std::uint32_t y = top; y < bottom; ++y)
        for (std::uint32_t x = 0; x < width; ++x)
            if ((at(pixels, width, x, y) & 0xff) > 0x30) {
                left = std::min(left, x);
                right = std::max(right, x);
            }
    return { left, right };
}

TEST(MessagePicture, BlackGroundLogoAndGreyTexts)
{
    // Captures the log so the test can require that nothing after the canvas warned.
    platform::log::Capture capture;
    constexpr std::uint32_t width = 800;
    constexpr std::uint32_t height = 600;
    auto pixels = draw_picture(width, height);
    ASSERT_EQ(pixels.size(), std::size_t { width } * height);
    EXPECT_THAT(capture.messages(platform::log::Level::Warn), ::testing::IsEmpty());

    EXPECT_EQ(at(pixels, width, 5, 5), 0x000000u);
    EXPECT_EQ(at(pixels, width, 795, 595), 0x000000u);
    // The logo's square is (340, 180) to (460, 300): its arcs are cyan, its
    // opening on the right shows the ground.
    auto left_edge = at(pixels, width, 346, 240);
    EXPECT_GT(left_edge & 0xff, 0x60u) << std::hex << left_edge;
    EXPECT_LT(left_edge >> 16, 0x40u) << std::hex << left_edge;
    EXPECT_EQ(at(pixels, width, 455, 240), 0x000000u);

    // Text is grey (equal channels), the title centred about x = 400.
    auto [left, right] = ink_columns(pixels, width, 320, 346);
    ASSERT_LT(left, right);
    EXPECT_NEAR((left + right) / 2.0, 400, 4);
    bool grey = false;
    for (std::uint32_t x = left; x <= right; ++x) {
        auto pixel = at(pixels, width, x, 336);
        // Only pixels above 0xc0 in blue are checked, which the title's 0xe0 grey reaches; red
        // must equal blue in each.
        if ((pixel & 0xff) > 0xc0) {
            grey = true;
            EXPECT_EQ(pixel >> 16, pixel & 0xff) << std::hex << pixel;
        }
    }
    EXPECT_TRUE(grey);
}

TEST(MessagePicture, TextWiderThanTheWindowIsScaledIntoNineTenths)
{
    constexpr std::uint32_t width = 200;
    constexpr std::uint32_t height = 150;
    auto pixels = draw_picture(width, height);
    ASSERT_EQ(pixels.size(), std::size_t { width } * height);
    Layout layout = lay_out(width, height);
    // Scanning from 14 rows above the title's baseline to the bottom takes in the title and both
    // lines.
    auto [left, right] = ink_columns(pixels, width, static_cast<std::uint32_t>(layout.title_y) - 14, height);
    ASSERT_LT(left, right);
    // Nine tenths of 200 is 180, centred from column 10 to 190; the bounds allow one column of
    // slack on each side.
    EXPECT_GE(left, 9u);
    EXPECT_LE(right, 191u);
}

TEST(MessagePicture, NoCanvasNoPicture)
{
    // A canvas of this size is expected to fail, and the picture is then empty, not partly drawn.
    EXPECT_TRUE(draw_picture(9000, 10).empty());
}

}
}
