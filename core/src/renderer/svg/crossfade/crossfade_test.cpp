// The old look laid over the new one while it fades out, and the night
// dimming, drawn offscreen and read back.

#include "core/src/renderer/svg/crossfade/crossfade.h"

#include <cmath>

#include <gtest/gtest.h>

#include "core/src/renderer/testing/clock_gpu_test.h"
#include "core/src/renderer/testing/gpu_fixture.h"

namespace horavanta::core {
namespace {

namespace gpu = platform::gpu;
using platform::svg::Rgba8;
using namespace std::chrono_literals;

// Eight by eight pixels is enough room for draw_over to read the pixel at (3, 3) away from the
// edges.
constexpr PixelSize size { 8, 8 };


class CrossfadeTest : public testing::GpuTest {
protected:

    // Clears the target to `colour` in its own pass, then runs `record`.
    // Gives the pixel at (3, 3), or a transparent one when a step fails,
    // which fails the test.
    Rgba8 draw_over(const gpu::Texture& target, gpu::Color colour,
        const std::function<void(gpu::CommandEncoder&, const gpu::TextureView&)>& record)
    {
        const auto view = target.create_view();
        auto encoder = m_gpu.device.create_command_encoder("Test Encoder");
        EXPECT_TRUE(view.has_value()) << view.error();
        EXPECT_TRUE(encoder.has_value()) << encoder.error();
        // A failed view or encoder must not be dereferenced. Returning the transparent pixel makes
        // the caller's colour check fail as well.
        if (view.is_error() || encoder.is_error())
            return {};
        encoder->begin_render_pass({ "New Look", { { *view, gpu::LoadOp::Clear, gpu::StoreOp::Store, colour } } }).end();
        record(*encoder, *view);
        const auto commands = encoder->finish();
        EXPECT_TRUE(commands.has_value()) << commands.error();
        if (commands.is_error())
            return {};
        EXPECT_TRUE(m_gpu.queue.submit(*commands).has_value());
        const auto pixels = testing::read_pixels(m_gpu.device, target);
        EXPECT_TRUE(pixels.has_value()) << pixels.error();
        // Row-major index y × width + x: for (3, 3) on the 8-wide target this is 27.
        return pixels.has_value() ? (*pixels)[3 * size.width + 3] : Rgba8 {};
    }

};

TEST_F(CrossfadeTest, OldLookFadesLinearlyOverTheNewOne)
{
    const auto format = gpu::TextureFormat::Bgra8Unorm;
    const auto pipeline = create_crossfade_pipeline(m_gpu.device, format);
    ASSERT_TRUE(pipeline.has_value()) << pipeline.error();
    const auto start = Crossfade::Clock::now();
    // Empty layer and element lists: the DrawClock below checks that it receives them empty and
    // only clears the old frame to red.
    auto crossfade = Crossfade::create(m_gpu.device, *pipeline, {}, {}, 1500ms, size.width, size.height, format, start);
    ASSERT_TRUE(crossfade.has_value()) << crossfade.error();

    // The old look is opaque red, the new one opaque blue.
    int drawings = 0;
    const DrawClock old_look = [&](gpu::CommandEncoder& encoder, const gpu::TextureView& target,
                                   const LayerTextures& layers, const ElementRenderers& elements) {
        ++drawings;
        EXPECT_TRUE(layers.empty() && elements.empty());
        encoder.begin_render_pass({ "SvgClock Render Pass", { { target, gpu::LoadOp::Clear, gpu::StoreOp::Store, { 1, 0, 0, 1 } } } })
            .end();
    };
    auto target = testing::create_target(m_gpu.device, size, format);
    ASSERT_TRUE(target.has_value()) << target.error();

    struct Case {
        std::chrono::milliseconds after;
        float opacity;
        Rgba8 colour;
        bool finished;
    };
    // Expected colours come from compositing opaque red at opacity a over opaque blue: red = 255a
    // and blue = 255(1 - a). At 750 ms, 127.5 rounds to 128 on both. At 1490 ms, a ≈ 0.00667 gives
    // red about 1.7 → 2 and blue about 253.3 → 253.
    const Case cases[] = {
        { 0ms, 1.0f, { 255, 0, 0, 255 }, false },
        { 750ms, 0.5f, { 128, 0, 128, 255 }, false },
        { 1490ms, 1.0f - 1490.0f / 1500.0f, { 2, 0, 253, 255 }, false },
        { 1500ms, 0.0f, { 0, 0, 255, 255 }, true },
        { 3000ms, 0.0f, { 0, 0, 255, 255 }, true },
    };
    for (const auto& c : cases) {
        const auto now = start + c.after;
        EXPECT_NEAR(crossfade->opacity(now), c.opacity, 1e-6) << c.after.count();
        // At exactly 1500 ms the crossfade is already finished, because finished compares with >=.
        // It is still drawn, and it shows only blue.
        EXPECT_EQ(crossfade->finished(now), c.finished) << c.after.count();
        const auto pixel = draw_over(*target, { 0, 0, 1, 1 }, [&](gpu::CommandEncoder& encoder, const gpu::TextureView& view) {
            EXPECT_TRUE(crossfade->draw(encoder, m_gpu.queue, view, *pipeline, old_look, now).has_value());
        });
        EXPECT_TRUE(testing::near_rgba(pixel, c.colour)) << c.after.count() << " ms: " << int(pixel.r) << " " << int(pixel.b);
    }
    // One old-look drawing per case: draw renders the old frame even when the opacity is 0.
    EXPECT_EQ(drawings, 5);
}

TEST_F(CrossfadeTest, FadeTimeOfZeroHidesTheOldLook)
{
    const auto format = gpu::TextureFormat::Rgba8Unorm;
    const auto pipeline = create_crossfade_pipeline(m_gpu.device, format);
    ASSERT_TRUE(pipeline.has_value()) << pipeline.error();
    const auto start = Crossfade::Clock::now();
    // A zero fade is finished at its own start with opacity 0, reached through the guard in
    // opacity rather than a division.
    const auto crossfade = Crossfade::create(m_gpu.device, *pipeline, {}, {}, 0ms, 4, 4, format, start);
    ASSERT_TRUE(crossfade.has_value()) << crossfade.error();
    EXPECT_EQ(crossfade->opacity(start), 0.0f);
    EXPECT_TRUE(crossfade->finished(start));
}

TEST_F(CrossfadeTest, FadeLongerThanTheClockCountsLastsAsLongAsItCan)
{
    const auto format = gpu::TextureFormat::Rgba8Unorm;
    const auto pipeline = create_crossfade_pipeline(m_gpu.device, format);
    ASSERT_TRUE(pipeline.has_value()) << pipeline.error();
    const auto start = Crossfade::Clock::now();
    // 10^13 ms is 10^19 ns. That is above the largest 64-bit nanosecond count, about 9.22 × 10^18
    // (roughly 292 years), so the duration saturates to that maximum.
    const auto crossfade = Crossfade::create(m_gpu.device, *pipeline, {}, {}, 10'000'000'000'000ms, 4, 4, format, start);
    ASSERT_TRUE(crossfade.has_value()) << crossfade.error();
    EXPECT_EQ(crossfade->duration(), std::chrono::nanoseconds::max());
    const auto a_year_later = start + std::chrono::hours(24 * 365);
    EXPECT_FALSE(crossfade->finished(a_year_later));
    // One year into a fade of about 292 years, the opacity is about 1 - 1/292 ≈ 0.9966, still
    // above 0.99.
    EXPECT_GT(crossfade->opacity(a_year_later), 0.99f);
}

TEST(DimFactor, BrightnessOnLinearAndSrgbTargets)
{
    // A linear target passes 0.3 through unchanged, while sRGB gives 0.3^2.2 ≈ 0.0707. A negative
    // brightness gives 0 on both, and 0^2.2 stays 0.
    EXPECT_EQ(dim_factor(0.3f, false), 0.3f);
    EXPECT_NEAR(dim_factor(0.3f, true), 0.0707f, 1e-4);
    EXPECT_EQ(dim_factor(-0.5f, false), 0.0f);
    EXPECT_EQ(dim_factor(-0.5f, true), 0.0f);
}

// The standard sRGB transfer functions. They predict what an sRGB target stores once the blend has
// worked on linear values.
float srgb_to_linear(float value)
{
    return value <= 0.04045f ? value / 12.92f : std::pow((value + 0.055f) / 1.055f, 2.4f);
}
float linear_to_srgb(float value)
{
    return value <= 0.0031308f ? value * 12.92f : 1.055f * std::pow(value, 1.0f / 2.4f) - 0.055f;
}

TEST_F(CrossfadeTest, DimPassScalesColoursAndKeepsAlpha)
{
    struct Case {
        gpu::TextureFormat format;
        float brightness;
    };
    // The cases cover brightness 1 and above 1, where no pass begins, a dim on a linear target, a
    // negative brightness that blackens the colour, and a dim on an sRGB target.
    const Case cases[] = {
        { gpu::TextureFormat::Bgra8Unorm, 1.0f },
        { gpu::TextureFormat::Bgra8Unorm, 0.3f },
        { gpu::TextureFormat::Rgba8Unorm, -1.0f },
        { gpu::TextureFormat::Bgra8UnormSrgb, 0.3f },
        { gpu::TextureFormat::Rgba8UnormSrgb, 1.5f },
    };
    // What the target holds before: 200, 100, 50 stored, alpha 128.
    const float stored[3] = { 200.0f / 255, 100.0f / 255, 50.0f / 255 };
    for (const auto& c : cases) {
        const bool srgb = gpu::is_srgb(c.format);
        const auto dim = DimPass::create(m_gpu.device, c.format);
        ASSERT_TRUE(dim.has_value()) << dim.error();
        EXPECT_EQ(dim->is_srgb(), srgb);
        auto target = testing::create_target(m_gpu.device, size, c.format);
        ASSERT_TRUE(target.has_value()) << target.error();
        gpu::Color before { stored[0], stored[1], stored[2], 128.0 / 255 };
        if (srgb)
            before = { srgb_to_linear(stored[0]), srgb_to_linear(stored[1]), srgb_to_linear(stored[2]), 128.0 / 255 };
        const auto pixel = draw_over(*target, before, [&](gpu::CommandEncoder& encoder, const gpu::TextureView& view) {
            dim->draw(encoder, view, c.brightness);
        });
        // The blend works on linear values: on an sRGB target the factor
        // 0.3^2.2 of the linear value gives about 0.3 of the stored one.
        const float factor = c.brightness >= 1 ? 1.0f : std::max(c.brightness, 0.0f);
        Rgba8 expected { 0, 0, 0, 128 };
        std::uint8_t* channels[3] = { &expected.r, &expected.g, &expected.b };
        for (int i = 0; i < 3; ++i) {
            // Example for a stored 200 on sRGB at 0.3: linear ≈ 0.578, times 0.0707 ≈ 0.0409,
            // which encodes to ≈ 0.223 and stores about 57. That is close to 0.3 × 200 = 60 but
            // not equal, so the exact transfer is computed here.
            const float value = srgb && c.brightness < 1
                ? linear_to_srgb(srgb_to_linear(stored[i]) * std::pow(factor, 2.2f))
                : stored[i] * factor;
            *channels[i] = static_cast<std::uint8_t>(std::lround(value * 255));
        }
        // Each channel may be off by up to 2 to allow for rounding in blending and sRGB encoding.
        EXPECT_TRUE(testing::near_rgba(pixel, expected, 2)) << gpu::format_name(c.format) << " at " << c.brightness << ": "
                                              << int(pixel.r) << " " << int(pixel.g) << " " << int(pixel.b) << " "
                                              << int(pixel.a);
    }
}

}
}
