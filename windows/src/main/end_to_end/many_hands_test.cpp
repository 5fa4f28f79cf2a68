// Faces of many turning hands, each a stroked line, a stroked path or a
// filled rectangle of the same ink, shown from a face file: each hand's
// image holds its ink, whatever the shape, and the look stays small.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <regex>

#include <fmt/format.h>

#include "windows/src/main/end_to_end/program.h"
#include "windows/src/main/end_to_end/screen.h"
// Last: it brings Xlib, whose macros would break the headers above.
#include "windows/src/main/end_to_end/end_to_end_testing.h"

namespace horavanta::windows::testing {
namespace {

using namespace std::chrono_literals;
using ::testing::HasSubstr;
using ::testing::Not;

// `count` hands from the centre to the top, turned by 0.9 degrees each;
// every shape gives the same ink.
std::string hands_face(const std::string& shape, int count)
{
    const std::string hand = shape == "line" ? R"(<line x1="50" y1="50" x2="50" y2="5" stroke="#f00"/>)"
        : shape == "path"                    ? R"(<path d="M50 50 L50 5" stroke="#f00"/>)"
                                             : R"(<rect x="49.5" y="5" width="1" height="45" fill="#f00"/>)";
    std::string face = R"(<svg xmlns="http://www.w3.org/2000/svg" width="100" height="100">)"
                       R"(<rect width="100" height="100" fill="#000"/>)";
    std::string elements;
    for (int i = 0; i < count; ++i) {
        face += fmt::format(R"(<g id="h{}">{}</g>)", i, hand);
        elements += fmt::format(R"(<rotate id="h{}" value="{} * 0.9"/>)", i, i);
    }
    return face + "<metadata><horavanta>" + elements + "</horavanta></metadata></svg>";
}

struct Shown {
    Pixels pixels;
    double texture_mib { 0 };
};

class ManyHands : public EndToEnd {
protected:
    // The face full screen until its first frame has reached the screen,
    // then ended by a key; none when it did not draw.
    std::optional<Shown> show(const std::string& shape, int count)
    {
        const std::string face = write_file(fmt::format("{}-{}.svg", shape, count), hands_face(shape, count));
        auto program = start({ face },
            { { "HORAVANTA_LOG", "info,horavanta_core::view=debug,horavanta_core::renderer::svg::renderer=debug" } });
        const bool drawn = program->wait_for_record("Full size background ready", 120s)
            && wait_for_ticks(*program, times_drawn(program->log()).size() + 1);
        EXPECT_TRUE(drawn) << shape << "\n" << program->log();
        EXPECT_THAT(program->log(), Not(HasSubstr("Renderer preparation failed"))) << shape;
        std::optional<Shown> shown;
        static const std::regex taken(R"(The look's textures take ([0-9.]+) MiB at full size)");
        std::smatch found;
        const std::string log = program->log();
        if (drawn && std::regex_search(log, found, taken))
            shown = Shown { screenshot(observer, DefaultRootWindow(observer), screen_width, screen_height),
                std::stod(found[1]) };
        tap(XK_a);
        EXPECT_EQ(program->wait_for_exit(), 0) << shape << "\n" << program->error_output();
        return shown;
    }
};

TEST_F(ManyHands, StrokedHandsShowTheirInkAndTakeNoMoreThanFilledOnes)
{
    const auto rects = show("rect", 400);
    ASSERT_TRUE(rects);
    for (const char* shape : { "line", "path" }) {
        SCOPED_TRACE(shape);
        const auto stroked = show(shape, 400);
        ASSERT_TRUE(stroked);
        EXPECT_LE(differing_pixels(stroked->pixels, rects->pixels), 20u);
        // The look's count of its textures, which the budget holds to 512 MiB.
        EXPECT_LE(stroked->texture_mib, rects->texture_mib * 1.5) << rects->texture_mib;
    }
}

TEST_F(ManyHands, ThreeThousandThinLineHandsAreDrawn)
{
    const auto lines = show("line", 3000);
    ASSERT_TRUE(lines);
    const auto red = std::count_if(lines->pixels.begin(), lines->pixels.end(),
        [](std::uint32_t pixel) { return (pixel >> 16 & 0xff) > 0xc0 && (pixel >> 8 & 0xff) < 0x40; });
    // 3,000 hands turned 0.9 degrees apart fill a disk of some 190 pixels.
    EXPECT_GT(red, 50000);
}

}
}
