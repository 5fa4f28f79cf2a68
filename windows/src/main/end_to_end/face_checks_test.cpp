// Face files as a user starts them: what the file decides is refused when the
// face is read, with the message screen and a record of the reason, and a
// root size that SVG ignores leaves the drawing sized by what is left.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "core/src/renderer/message/message.h"
#include "windows/src/main/end_to_end/program.h"
#include "windows/src/main/end_to_end/screen.h"
// Last: it brings Xlib, whose macros would break the headers above.
#include "windows/src/main/end_to_end/end_to_end_testing.h"

namespace horavanta::windows::testing {
namespace {

using namespace std::chrono_literals;
using ::testing::HasSubstr;
using ::testing::Not;

// The root attributes go inside the <svg> tag and the drawing before a group "dot" whose metadata
// shows it when $hour >= 0, so each face, whatever it draws, has one element the program reads
// from its metadata.
std::string face(std::string_view root_attributes, std::string_view drawing)
{
    return "<svg xmlns=\"http://www.w3.org/2000/svg\" " + std::string(root_attributes) + ">" + std::string(drawing)
        + "<g id=\"dot\"><circle cx=\"50\" cy=\"50\" r=\"5\"/></g><metadata><horavanta>"
          "<show id=\"dot\" value=\"$hour >= 0\"/></horavanta></metadata></svg>";
}

// Each case writes a face, starts the program on it, expects the reason in the log and no
// "Startup:" record, compares the screen to the message picture, then ends the run with the
// pointer and expects exit code 0.
TEST_F(EndToEnd, WhatTheFaceFileRefusesShowsTheMessageScreenAtOnce)
{
    const std::string square = "width=\"100\" height=\"100\"";
    std::string uses;
    // 40 copies of a 4000-byte text make 160000 bytes in all: each text is under the 4096-byte
    // limit, so only the 16384-byte total is passed.
    for (int count = 0; count < 40; ++count)
        uses += "<use href=\"#long\" y=\"" + std::to_string(count) + "\"/>";
    // Each <use> draws the one before: librsvg's recursion overflowed the
    // stack of the thread that drew it.
    std::string chain = "<defs><rect id=\"u0\" width=\"1\" height=\"1\"/>";
    // u0 is the rect, and each u<n> refers to u<n-1>; drawing u1999 goes down the whole chain, so
    // the depth limit is met partway down, at the element the expected reason names.
    for (int link = 1; link < 2000; ++link)
        chain += "<use id=\"u" + std::to_string(link) + "\" href=\"#u" + std::to_string(link - 1) + "\"/>";
    chain += "</defs><use href=\"#u1999\"/>";
    std::string kernel;
    // 441 numbers are the 21 x 21 kernel that order 21 asks for, past the 400 of a 20 x 20 one.
    for (int number = 0; number < 441; ++number)
        kernel += "1 ";
    // Each mask is drawn on an image of the window's size.
    std::string masked = "<defs><mask id=\"m\"><rect width=\"9\" height=\"9\" fill=\"#fff\"/></mask>"
                         "<rect id=\"r\" width=\"9\" height=\"9\" mask=\"url(#m)\"/></defs>";
    // 300 uses of the masked rect draw its mask 300 times, past the 256 allowed.
    for (int count = 0; count < 300; ++count)
        masked += "<use href=\"#r\"/>";
    // `reason` is the text that follows the fixed log prefix; `what` names the case in each
    // failure message.
    struct Case {
        const char* what;
        std::string face;
        std::string reason;
    };
    const Case cases[] = {
        { "a font size librsvg aborts on", face(square, "<text x=\"1\" y=\"50\" font-size=\"3e6\">Hello</text>"),
            "the font size of <text> number 1 is 3000000, and text can be laid out at sizes up to 32768" },
        { "a font size from a style sheet",
            face(square, "<style>.huge { font-size: 1e38px }</style><text class=\"huge\" x=\"1\" y=\"50\">Hi</text>"),
            "the font size of <text> number 1 is 1e+38, and text can be laid out at sizes up to 32768" },
        { "a font size past the drawing's scale",
            face(square, "<g transform=\"scale(40)\"><text x=\"0\" y=\"1\" font-size=\"12\">Hi</text></g>"),
            "the font size of <text> number 1 is 480 pixels in a drawing of 100 x 100 pixels, more than 2 times its "
            "longer side" },
        { "a text too long to lay out", face(square, "<text x=\"1\" y=\"50\">" + std::string(5000, 'a') + "</text>"),
            "a text of more than 4096 bytes between two tags is more than can be drawn" },
        { "a text drawn forty times",
            face(square, "<defs><text id=\"long\" x=\"1\" y=\"50\" font-size=\"1\">" + std::string(4000, 'a')
                    + "</text></defs>" + uses),
            "texts of more than 16384 bytes in all are more than can be drawn" },
        { "a chain of uses librsvg cannot draw", face(square, chain),
            "<use id=\"u1489\"> is drawn more than 512 levels deep, through <use> and references, which is more than "
            "can be drawn" },
        { "a convolution librsvg aborts on",
            face(square, "<filter id=\"f\"><feConvolveMatrix order=\"21\" kernelMatrix=\"" + kernel
                    + "\"/></filter><rect width=\"100\" height=\"100\" filter=\"url(#f)\"/>"),
            "the <feConvolveMatrix> at line 1 has a kernel of 441 numbers, and a kernel may have at most 400" },
        { "masks drawn too often", face(square, masked),
            "<svg> number 1 draws masks, filters and patterns more than 256 times, through <use>, markers and "
            "references, which is more than can be drawn" },
        { "a size too small to draw", face("width=\"0.5\" height=\"0.5\"", ""),
            "the drawing is 0.5 x 0.5 pixels, and each side must be from 1 to 8388608 pixels" },
    };
    // The same picture serves every case: the message screen does not depend on the face.
    auto expected = core::message_picture(screen_width, screen_height);
    for (const auto& c : cases) {
        // The same file name is written over each time; each run still has its own log and stderr
        // files.
        const std::string path = write_file("face.svg", c.face);
        auto program = start({ path });
        ASSERT_TRUE(program->wait_for_record("First frame rendered")) << c.what << "\n" << program->log();
        EXPECT_THAT(program->log(), HasSubstr("No GPU, showing a message instead of the clock: " + c.reason)) << c.what;
        // Refused before the drawing is prepared.
        EXPECT_THAT(program->log(), Not(HasSubstr("Startup:"))) << c.what;
        // pixels_unlike below keeps looking for up to 10 seconds, so a screen drawn late still
        // matches.
        ASSERT_TRUE(wait_for_ticks(*program, 2)) << c.what;
        EXPECT_EQ(pixels_unlike(expected), 0u) << c.what << ": pixel for pixel";
        // The message screen ends on the pointer as the clock does; the exit must be 0.
        move_pointer();
        EXPECT_EQ(program->wait_for_exit(), 0) << c.what << "\n" << program->error_output();
    }
}

// The box of the screen's red pixels: left, top, width, height.
std::array<std::uint32_t, 4> red_box(const Pixels& pixels, std::uint32_t width)
{
    // left starts at the width and top at UINT32_MAX so the first red pixel sets both; right and
    // bottom are one past the last red column and row.
    std::uint32_t left = width;
    std::uint32_t top = UINT32_MAX;
    std::uint32_t right = 0;
    std::uint32_t bottom = 0;
    for (std::size_t index = 0; index < pixels.size(); ++index) {
        const std::uint32_t pixel = pixels[index];
        // Red means the bits 16 to 23 at least 0xc0 and the bits 8 to 15 and 0 to 7 at most 0x40.
        if (((pixel >> 16) & 0xff) < 0xc0 || ((pixel >> 8) & 0xff) > 0x40 || (pixel & 0xff) > 0x40)
            continue;
        // Pixels are in rows of `width`: index 1300 with width 640 is x 20, y 2.
        const auto x = static_cast<std::uint32_t>(index % width);
        const auto y = static_cast<std::uint32_t>(index / width);
        left = std::min(left, x);
        right = std::max(right, x + 1);
        top = std::min(top, y);
        bottom = std::max(bottom, y + 1);
    }
    // Any red pixel makes right at least 1, so 0 means none was found.
    if (right == 0)
        return { 0, 0, 0, 0 };
    return { left, top, right - left, bottom - top };
}

// Nine tenths of 640 x 480 is 576 x 432. A square drawing fits as 432 x 432, at left (640 - 432) /
// 2 = 104 and top (480 - 432) / 2 = 24; a drawing twice as wide as high fits as 576 x 288, at left
// 32 and top (480 - 288) / 2 = 96.
TEST_F(EndToEnd, RootSizesThatSvgIgnoresLeaveTheDrawingSizedByWhatIsLeft)
{
    // The drawing fills nine tenths of the 640 x 480 screen, centred.
    struct Case {
        const char* root;
        std::array<std::uint32_t, 4> red; // left, top, width, height
    };
    const Case cases[] = {
        { "width=\"-16\" height=\"-16\"", { 104, 24, 432, 432 } },
        { "width=\"NaN\" height=\"50\"", { 32, 96, 576, 288 } },
        { "width=\"1e39\" height=\"50\"", { 32, 96, 576, 288 } },
        { "width=\"inf\" height=\"50\" viewBox=\"0 0 200 100\"", { 32, 96, 576, 288 } },
    };
    for (const auto& c : cases) {
        const std::string path
            = write_file("face.svg", face(c.root, "<rect x=\"-1000\" y=\"-1000\" width=\"3000\" height=\"3000\" fill=\"#ff0000\"/>"));
        auto program = start({ path });
        ASSERT_TRUE(program->wait_for_record("Full size background ready")) << c.root << "\n" << program->log();
        EXPECT_THAT(program->log(), Not(HasSubstr("No GPU"))) << c.root;
        std::array<std::uint32_t, 4> shown {};
        // shown starts all zeros, which no case expects, so the screen is read at least once; the
        // loop stops at a match or after 10 seconds.
        for (auto deadline = Clock::now() + 10s; Clock::now() < deadline && shown != c.red;) {
            shown = red_box(screenshot(observer, DefaultRootWindow(observer), screen_width, screen_height), screen_width);
            std::this_thread::sleep_for(50ms);
        }
        EXPECT_EQ(shown, c.red) << c.root;
        move_pointer();
        EXPECT_EQ(program->wait_for_exit(), 0) << c.root << "\n" << program->error_output();
    }
}

}
}
