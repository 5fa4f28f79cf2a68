/*
 * Tests the set-up's pure helpers against hand-made capabilities and limits. It then runs
 * create_window_gpu on hidden windows of a private X server whose 640x480 screen the fixture
 * starts before each test. The window tests also watch the window's shared_ptr use count, which
 * shows whether anything still holds the window after a success or a failure. They read captured
 * log messages for the adapter line.
 */
#include "core/src/renderer/gpu/setup/setup.h"

#include <gtest/gtest.h>

#include "platform/base/result_testing.h"
#include "platform/log/log.h"
#include "core/src/renderer/testing/window_server.h"

namespace horavanta::core {
namespace {

namespace gpu = platform::gpu;
using gpu::TextureFormat;

TEST(SurfaceConfiguration, FirstPlainFormatFirstModesAndTheWindowSize)
{
    // Each case pairs the offered formats with the one expected: a leading sRGB format is skipped,
    // the first plain one wins even with another plain one after it, and with only sRGB formats
    // the first is taken.
    struct Case {
        std::vector<TextureFormat> formats;
        TextureFormat chosen;
    };
    const Case cases[] = {
        { { TextureFormat::Bgra8UnormSrgb, TextureFormat::Bgra8Unorm }, TextureFormat::Bgra8Unorm },
        { { TextureFormat::Rgba8Unorm, TextureFormat::Bgra8Unorm }, TextureFormat::Rgba8Unorm },
        { { TextureFormat::Rgba8UnormSrgb, TextureFormat::Bgra8UnormSrgb }, TextureFormat::Rgba8UnormSrgb },
    };
    for (const Case& c : cases) {
        gpu::SurfaceCapabilities capabilities { c.formats, { gpu::PresentMode::Mailbox, gpu::PresentMode::Fifo },
            { gpu::CompositeAlphaMode::Inherit, gpu::CompositeAlphaMode::Opaque }, gpu::TextureUsage::RenderAttachment };
        auto config = surface_configuration(capabilities, { 640, 480 });
        ASSERT_TRUE(config.has_value()) << config.error();
        // The message names the first offered format, so a failing case can be told apart from the
        // others.
        EXPECT_EQ(config->format, c.chosen) << gpu::format_name(c.formats.front());
        EXPECT_EQ(config->usage, gpu::TextureUsage::RenderAttachment);
        EXPECT_EQ(config->width, 640u);
        EXPECT_EQ(config->height, 480u);
        EXPECT_EQ(config->present_mode, gpu::PresentMode::Mailbox);
        EXPECT_EQ(config->alpha_mode, gpu::CompositeAlphaMode::Inherit);
        EXPECT_EQ(config->desired_maximum_frame_latency, 2u);
    }
    // Only the format list is empty here; present and alpha modes have one entry each, so the
    // error comes from the formats alone.
    auto empty = surface_configuration({ {}, { gpu::PresentMode::Fifo }, { gpu::CompositeAlphaMode::Opaque } }, { 1, 1 });
    ASSERT_TRUE(empty.is_error());
    EXPECT_EQ(empty.error(), "The surface offers no format, present mode or alpha mode");
}

TEST(CheckWindowSize, WindowsTheGpuCannotDrawAreErrors)
{
    // Default limits, which allow 8192 pixels a side here: exactly 8192 passes, 8193 fails with
    // both sides in the message, and a zero side gets its own message.
    gpu::Limits limits;
    EXPECT_TRUE(check_window_size({ 8192, 1 }, limits).has_value());
    EXPECT_EQ(error_of(check_window_size({ 8193, 600 }, limits)),
        "The window is 8193x600 pixels; the GPU draws at most 8192 pixels a side");
    EXPECT_EQ(error_of(check_window_size({ 0, 600 }, limits)), "The window has no size");
}

class WindowGpuTest : public ::testing::Test {
protected:
    static constexpr std::uint32_t screen_width = 640;
    static constexpr std::uint32_t screen_height = 480;

    // gtest runs SetUp before each test, so every test gets its own server and event loop.
    void SetUp() override { m_windows.start(screen_width, screen_height); }

    std::shared_ptr<RenderWindow> hidden_window(std::uint32_t width, std::uint32_t height)
    {
        return m_windows.window(width, height);
    }

    testing::WindowServer m_windows;
};

TEST_F(WindowGpuTest, HiddenWindowGetsAConfiguredSurfaceThatHoldsItUntilReleased)
{
    platform::log::Capture capture;
    auto window = hidden_window(320, 200);
    ASSERT_TRUE(window);
    {
        auto made = create_window_gpu(window, "test::target");
        ASSERT_TRUE(made.has_value()) << made.error();
        EXPECT_EQ(made->config.width, 320u);
        EXPECT_EQ(made->config.height, 200u);
        EXPECT_FALSE(gpu::is_srgb(made->config.format));
        auto frame = made->surface.current_texture();
        EXPECT_TRUE(frame.has_value()) << frame.error().message;
        // While made is alive its surface holds a share of the window. Leaving the block destroys
        // it, and only the test's own reference remains.
        EXPECT_GT(window.use_count(), 1);
    }
    EXPECT_EQ(window.use_count(), 1);
    auto infos = capture.messages(platform::log::Level::Info);
    ASSERT_EQ(infos.size(), 1u);
    EXPECT_EQ(infos[0].rfind("GPU adapter: ", 0), 0u) << infos[0];
    // The adapter line gives backend and device type, and this check requires a Vulkan backend
    // with a CPU device type in the test environment.
    EXPECT_NE(infos[0].find("(Vulkan, Cpu)"), std::string::npos) << infos[0];
}

TEST_F(WindowGpuTest, FullScreenWithoutAWindowManagerIsConfiguredAtTheScreenSize)
{
    auto window = hidden_window(320, 200);
    ASSERT_TRUE(window);
    // With no window manager, the full-screen request takes the whole 640x480 screen. The
    // configuration follows the window's current size, not the 320x200 it was made with.
    window->window()->set_fullscreen();
    auto made = create_window_gpu(window, "test::target");
    ASSERT_TRUE(made.has_value()) << made.error();
    EXPECT_EQ(made->config.width, screen_width);
    EXPECT_EQ(made->config.height, screen_height);
}


TEST_F(WindowGpuTest, WindowLargerThanTheGpuDrawsIsRefusedWithItsSize)
{
    auto window = hidden_window(9000, 100);
    ASSERT_TRUE(window);
    auto made = create_window_gpu(window, "test::target");
    ASSERT_TRUE(made.is_error());
    EXPECT_EQ(made.error(), "The window is 9000x100 pixels; the GPU draws at most 8192 pixels a side");
    // A refused window is left with no other holder: the surface made before the size check is
    // dropped on the error return.
    EXPECT_EQ(window.use_count(), 1);
}
}
}
