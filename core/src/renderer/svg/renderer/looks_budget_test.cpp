// The looks a clock holds at once share one bound: a new look that does not
// fit beside the one on the screen is refused, and the clock keeps its look.

#include "core/src/renderer/svg/renderer/renderer.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/src/renderer/svg/renderer/testing/offscreen_testing.h"
#include "core/src/renderer/testing/clock_gpu_test.h"
#include "platform/log/log.h"

namespace horavanta::core {
namespace {

using platform::log::Level;
using platform::svg::Rgba8;

// Red on even seconds, blue on odd ones: each look is one full layer.
constexpr std::string_view two_colour_face = R"(<svg xmlns="http://www.w3.org/2000/svg" width="100" height="100">
<g id="red"><rect width="100" height="100" fill="#ff0000"/></g>
<g id="blue"><rect width="100" height="100" fill="#0000ff"/></g>
<metadata><horavanta>
  <show id="red" value="$second % 2 == 0"/>
  <show id="blue" value="$second % 2 == 1"/>
</horavanta></metadata>
</svg>)";

class LooksBudgetTest : public testing::GpuTest { };

TEST_F(LooksBudgetTest, ANewLookIsDrawnOnlyWhereItFitsBesideTheOneOnTheScreen)
{
    const ClockTime red { 10, 0, 0, 0 };
    const ClockTime blue { 10, 0, 1, 0 };
    const PixelSize window { 100, 100 };
    // The textures of one look in this window.
    std::uint64_t look = 0;
    {
        auto made = testing::offscreen_renderer(m_gpu, two_colour_face, {}, window, red);
        ASSERT_TRUE(made.has_value()) << made.error();
        testing::settle(**made, red);
        look = (*made)->budget()->used();
    }
    ASSERT_GT(look, 0u);

    struct Case {
        const char* what;
        std::uint64_t clock_limit;
        Rgba8 shown;
    };
    const Case cases[] = {
        { "two looks fit", 2 * look, { 0, 0, 255, 255 } },
        { "the new look does not fit beside the old", look + look / 2, { 255, 0, 0, 255 } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto made = testing::offscreen_renderer(
            m_gpu, two_colour_face, {}, window, red, start_worker, {}, look_texture_budget, c.clock_limit);
        ASSERT_TRUE(made.has_value()) << made.error();
        SvgClockRenderer& renderer = **made;
        testing::settle(renderer, red);

        platform::log::Capture capture;
        testing::settle(renderer, blue);
        auto target = testing::create_target(m_gpu.device, window);
        ASSERT_TRUE(target.has_value()) << target.error();
        auto drawn = testing::draw_offscreen(renderer, m_gpu, *target, blue);
        ASSERT_TRUE(drawn.has_value()) << drawn.error();
        EXPECT_EQ((*drawn)[50 * window.width + 50], c.shown);
        const std::vector<std::string> warnings = capture.messages(Level::Warn);
        if (c.shown == Rgba8 { 255, 0, 0, 255 }) {
            EXPECT_THAT(warnings,
                ::testing::Contains(::testing::StartsWith(
                    "The clock keeps its look: The textures of the looks the clock holds at once may take ")));
        } else {
            EXPECT_THAT(warnings, ::testing::IsEmpty());
        }
        // What the clock holds is one look again, whichever it is.
        EXPECT_EQ(renderer.budget()->used(), look);
    }
}

}
}
