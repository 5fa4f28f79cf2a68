// The badge's place below the drawing, and its pixels where it is drawn.

#include "core/src/renderer/svg/element/badge/badge.h"

#include <gtest/gtest.h>

#include "core/src/renderer/testing/clock_gpu_test.h"
#include "core/src/renderer/testing/gpu_fixture.h"

namespace horavanta::core {
namespace {

namespace gpu = platform::gpu;

TEST(BadgeImage, IsTheBuiltInSize)
{
    const auto image = badge_image();
    ASSERT_TRUE(image.has_value()) << image.error();
    EXPECT_EQ(image->width(), 804u);
    EXPECT_EQ(image->height(), 112u);
}

TEST(BadgeRect, SmallCentredInTheBandBelowTheDrawing)
{
    struct Case {
        PixelSize window;
        PixelSize scaled;
        PixelRect rect;
    };
    const Case cases[] = {
        // 20.52 rounds to 21 high, 150.75 to 151 wide, 884.5 to 885 and
        // 1042.5 to 1043, halves away from zero.
        { { 1920, 1080 }, { 1728, 972 }, { 885, 1043, 151, 21 } },
        // A window whose smaller side is below 27 pixels: still 1 pixel high.
        { { 20, 10 }, { 18, 9 }, { 7, 9, 7, 1 } },
        // A drawing box as high as the window: the badge straddles its bottom edge.
        { { 1920, 1080 }, { 1920, 1080 }, { 885, 1070, 151, 21 } },
        // A drawing box higher than the window counts as no band.
        { { 1920, 1080 }, { 1920, 2000 }, { 885, 1070, 151, 21 } },
    };
    for (const auto& c : cases)
        EXPECT_EQ(badge_rect(c.window, c.scaled, { 804, 112 }), c.rect)
            << c.window.width << "x" << c.window.height << " drawing " << c.scaled.height;
}

class BadgeTest : public testing::ClockGpuTest {
protected:

    // The box of the pixels the badge covers when drawn alone; an empty one
    // when a step fails, which fails the test.
    PixelRect drawn_box(PixelSize window, PixelSize scaled)
    {
        auto drawing = drawing_of(R"(<svg xmlns="http://www.w3.org/2000/svg" width="1" height="1"/>)");
        if (!drawing)
            return {};
        ElementRenderers elements;
        elements.push_back(std::make_unique<BadgeRenderer>());
        const auto prepared = elements[0]->prepare(drawing->context(m_gpu, m_pipelines, window, scaled, scaled));
        EXPECT_TRUE(prepared.has_value()) << prepared.error();
        auto target = testing::create_target(m_gpu.device, window);
        EXPECT_TRUE(target.has_value()) << target.error();
        if (target.is_error())
            return {};
        EXPECT_TRUE(testing::draw_clock(m_gpu, *target, m_pipelines, {}, {}, elements).has_value());
        const auto pixels = testing::read_pixels(m_gpu.device, *target);
        EXPECT_TRUE(pixels.has_value()) << pixels.error();
        if (pixels.is_error())
            return {};
        std::uint32_t left = window.width, top = window.height, right = 0, bottom = 0;
        for (std::uint32_t y = 0; y < window.height; ++y) {
            for (std::uint32_t x = 0; x < window.width; ++x) {
                if ((*pixels)[std::size_t { y } * window.width + x].a == 0)
                    continue;
                left = std::min(left, x);
                top = std::min(top, y);
                right = std::max(right, x + 1);
                bottom = std::max(bottom, y + 1);
            }
        }
        if (right == 0)
            return {};
        return { static_cast<std::int32_t>(left), static_cast<std::int32_t>(top), right - left, bottom - top };
    }

};

TEST_F(BadgeTest, DrawnWhereItIsPlaced)
{
    EXPECT_EQ(drawn_box({ 1920, 1080 }, { 1728, 972 }), (PixelRect { 885, 1043, 151, 21 }));
}

TEST_F(BadgeTest, TinyWindowStillShowsOneRow)
{
    EXPECT_EQ(drawn_box({ 20, 10 }, { 18, 9 }), (PixelRect { 7, 9, 7, 1 }));
}

TEST_F(BadgeTest, UnpreparedBadgeDrawsNothing)
{
    ElementRenderers elements;
    elements.push_back(std::make_unique<BadgeRenderer>());
    auto target = testing::create_target(m_gpu.device, { 4, 4 });
    ASSERT_TRUE(target.has_value()) << target.error();
    ASSERT_TRUE(testing::draw_clock(m_gpu, *target, m_pipelines, {}, {}, elements).has_value());
    const auto pixels = testing::read_pixels(m_gpu.device, *target);
    ASSERT_TRUE(pixels.has_value()) << pixels.error();
    for (const auto& pixel : *pixels)
        EXPECT_EQ(pixel, platform::svg::Rgba8 {});
}

}
}
