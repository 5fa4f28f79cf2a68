// A face whose root a style hides or cuts out: the clock goes on, drawing its
// elements over a layer that shows nothing.

#include <gtest/gtest.h>

#include "core/src/renderer/svg/renderer/renderer.h"
#include "core/src/renderer/testing/clock_gpu_test.h"
#include "core/src/renderer/svg/renderer/testing/offscreen_testing.h"

namespace horavanta::core {
namespace {

using platform::svg::Rgba8;
using Clock = SvgClockRenderer::Clock;

// The whole drawing is hidden on odd seconds; the hand stays.
constexpr std::string_view face = R"(<svg xmlns="http://www.w3.org/2000/svg" id="clock" width="100" height="100">
<rect width="100" height="100" fill="#000080"/>
<g id="hand"><rect x="40" y="10" width="20" height="40" fill="#ff0000"/></g>
<metadata><horavanta>
  <option name="backgroundcolor" value="#00ff00"/>
  <rotate id="hand" value="0"/>
  <show id="clock" value="$second % 2 == 0"/>
</horavanta></metadata>
</svg>)";

constexpr ClockTime even { 10, 0, 0, 0 };
constexpr ClockTime odd { 10, 0, 1, 0 };
constexpr Rgba8 clear { 0, 255, 0, 255 };
constexpr Rgba8 ground { 0, 0, 0x80, 255 };
constexpr Rgba8 hand { 255, 0, 0, 255 };

class HiddenRootTest : public testing::GpuTest {
protected:
    // The pixel of the window under the drawing's point (x, y); a
    // transparent one when a step fails, which fails the test.
    Rgba8 at(SvgClockRenderer& renderer, const ClockTime& time, float x, float y)
    {
        auto target = testing::create_target(m_gpu.device, window);
        EXPECT_TRUE(target.has_value()) << target.error();
        if (target.is_error())
            return {};
        auto pixels = testing::draw_offscreen(renderer, m_gpu, *target, time);
        EXPECT_TRUE(pixels.has_value()) << pixels.error();
        if (!pixels)
            return {};
        const PixelSize fitted = renderer.fitted();
        const float scale = static_cast<float>(fitted.width) / 100;
        const auto column = static_cast<std::uint32_t>((window.width - fitted.width) / 2 + x * scale);
        const auto row = static_cast<std::uint32_t>((window.height - fitted.height) / 2 + y * scale);
        return (*pixels)[row * window.width + column];
    }

    static constexpr PixelSize window { 100, 100 };
};

TEST_F(HiddenRootTest, HiddenAtStartUpTheElementsAreDrawnOverTheClearColour)
{
    auto made = testing::offscreen_renderer(m_gpu, face, {}, window, odd);
    ASSERT_TRUE(made.has_value()) << made.error();
    SvgClockRenderer& renderer = **made;
    testing::settle(renderer, odd);
    EXPECT_EQ(renderer.fitted(), (PixelSize { 90, 90 }));
    EXPECT_EQ(at(renderer, odd, 10, 90), clear);
    EXPECT_EQ(at(renderer, odd, 50, 30), hand);

    // A resize cuts and fits the same layers again on this thread.
    renderer.resize(200, 100);
    EXPECT_EQ(renderer.fitted(), (PixelSize { 90, 90 }));
}

TEST_F(HiddenRootTest, StyleChangeThatHidesTheRootLeavesTheElementsOverTheClearColour)
{
    auto made = testing::offscreen_renderer(m_gpu, face, {}, window, even);
    ASSERT_TRUE(made.has_value()) << made.error();
    SvgClockRenderer& renderer = **made;
    testing::settle(renderer, even);
    EXPECT_EQ(at(renderer, even, 10, 90), ground);

    testing::settle(renderer, odd);
    EXPECT_EQ(at(renderer, odd, 10, 90), clear);
    EXPECT_EQ(at(renderer, odd, 50, 30), hand);
    EXPECT_EQ(renderer.fitted(), (PixelSize { 90, 90 }));

    // And back.
    testing::settle(renderer, even);
    EXPECT_EQ(at(renderer, even, 10, 90), ground);
}

}
}
