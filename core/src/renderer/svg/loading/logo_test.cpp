#include "core/src/renderer/svg/loading/logo.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "core/src/svg/raster/raster.h"

namespace horavanta::core {
namespace {

using std::chrono::milliseconds;

TEST(LoadingAngle, StillAtFirstThenAnEasedTurnEvery2point2Seconds)
{
    EXPECT_EQ(loading_angle(milliseconds(0)), 0.0f);
    EXPECT_EQ(loading_angle(milliseconds(299)), 0.0f);
    EXPECT_NEAR(loading_angle(milliseconds(300)), 0.0f, 0.01f);
    // Half-way through a turn the symmetric easing is at half the angle.
    EXPECT_NEAR(loading_angle(milliseconds(1400)), 180.0f, 0.01f);
    EXPECT_NEAR(loading_angle(milliseconds(1400 + 2200)), 180.0f, 0.05f);
    // Slow at the start of a turn, fast in its middle.
    const float early = loading_angle(milliseconds(300 + 220));
    const float middle = loading_angle(milliseconds(1400 + 110)) - loading_angle(milliseconds(1400 - 110));
    EXPECT_LT(early, 36.0f);
    EXPECT_GT(middle, 36.0f);
    float previous = 0.0f;
    for (int ms = 300; ms < 2500; ms += 20) {
        const float angle = loading_angle(milliseconds(ms));
        EXPECT_GE(angle, previous) << ms;
        EXPECT_LE(angle, 360.0f) << ms;
        previous = angle;
    }
}

TEST(LoadingLogo, PlaceholdersTakeTheAngleWithOneDecimal)
{
    const std::string still = loading_logo(0.0f);
    EXPECT_NE(still.find("rotate(0.0 202.08 174.97)"), std::string::npos);
    EXPECT_NE(still.find("rotate(-0.0 202.08 174.97)"), std::string::npos);
    const std::string turned = loading_logo(12.46f);
    EXPECT_NE(turned.find("rotate(12.5 "), std::string::npos);
    EXPECT_NE(turned.find("rotate(-12.5 "), std::string::npos);
    EXPECT_EQ(turned.find('{'), std::string::npos);
    EXPECT_NE(loading_logo(359.94f).find("rotate(359.9 "), std::string::npos);
}

// The colour of the logo at a clock position and radius, fitted into 260 x 260.
platform::svg::Rgba8 pixel_at(const platform::svg::Pixmap& logo, double clock_degrees, double radius)
{
    const double angle = clock_degrees * std::numbers::pi / 180.0;
    const double scale = logo.width() / 1300.0;
    const double x = (650.0 + radius * std::sin(angle)) * scale;
    const double y = (650.0 - radius * std::cos(angle)) * scale;
    return logo.pixel(static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y));
}

TEST(LoadingLogo, RingsWithTheirOpeningsAndColoursTurnAsTold)
{
    auto still = rasterize_to_fit(loading_logo(0.0f), 260, 260);
    ASSERT_TRUE(still.has_value()) << still.error();
    EXPECT_EQ(still->width(), 260u);
    struct Probe {
        double clock_degrees;
        double radius;
        std::uint8_t red, green, blue, alpha;
    };
    const Probe probes[] = {
        // Middle ring: drawn from 3 round to 12, open from 12 to 3.
        { 180, 144, 0x0F, 0x98, 0xB7, 255 },
        { 45, 144, 0, 0, 0, 0 },
        // Inner arc: open on the right.
        { 270, 101, 0x00, 0xC0, 0xE8, 255 },
        { 90, 101, 0, 0, 0, 0 },
        // Outer ring: open from 11 to 2.
        { 180, 187.6, 0x1C, 0x75, 0x92, 255 },
        { 15, 187.6, 0, 0, 0, 0 },
        // Nothing in the middle or outside.
        { 0, 0, 0, 0, 0, 0 },
        { 0, 230, 0, 0, 0, 0 },
    };
    for (const Probe& probe : probes) {
        auto pixel = pixel_at(*still, probe.clock_degrees, probe.radius);
        EXPECT_EQ(pixel, (platform::svg::Rgba8 { probe.red, probe.green, probe.blue, probe.alpha }))
            << probe.clock_degrees << " degrees at radius " << probe.radius;
    }

    // Turned by 90 degrees: the middle ring's opening moves to 3 to 6, the
    // outer one's back to 8 to 11; the inner arc stays.
    auto turned = rasterize_to_fit(loading_logo(90.0f), 260, 260);
    ASSERT_TRUE(turned.has_value()) << turned.error();
    EXPECT_EQ(pixel_at(*turned, 135, 144).a, 0);
    EXPECT_EQ(pixel_at(*turned, 45, 144).a, 255);
    EXPECT_EQ(pixel_at(*turned, 285, 187.6).a, 0);
    EXPECT_EQ(pixel_at(*turned, 15, 187.6).a, 255);
    EXPECT_EQ(pixel_at(*turned, 90, 101).a, 0);
}

}
}
