/*
 * Checks the X frame buffer: its pixels reach the screen exactly, it resizes, and it refuses
 * creation off the loop thread. An observer connection takes the screenshot.
 */
#include "platform/window/frame_buffer.h"
#include "platform/testing/screenshot.h"
#include "platform/window/testing/window_testing.h"

namespace horavanta::platform::window::testing {
namespace {

// pattern(2, 3) is 0x00060F05. Within 48 x 32 each channel stays below 256 (x * 3 at most 141, y *
// 5 at most 155), so no channel spills into the next and the top byte stays 0.
std::uint32_t pattern(std::uint32_t x, std::uint32_t y) { return (x * 3) << 16 | (y * 5) << 8 | ((x + y) & 0xff); }

TEST_F(WindowTest, FrameBufferPresentsItsPixels)
{
    constexpr std::uint32_t width = 48;
    constexpr std::uint32_t height = 32;
    std::shared_ptr<Window> window;
    bool presented = false;
    ScriptedHandler handler;
    handler.on_resumed = [&](EventLoop& loop) { window = create_window(loop, Attributes().size(width, height)); };
    handler.on_event = [&](EventLoop& loop, WindowId, const WindowEvent& event) {
        // Drawing waits for the first RedrawRequested so the window is shown; presented stops
        // later redraws from drawing again.
        if (!std::holds_alternative<RedrawRequested>(event) || presented)
            return;
        auto buffer = FrameBuffer::create(window);
        ASSERT_TRUE(buffer.has_value()) << buffer.error();
        ASSERT_EQ(buffer->size(), (PhysicalSize { width, height }));
        auto pixels = buffer->pixels();
        ASSERT_EQ(pixels.size(), size_t { width } * height);
        for (std::uint32_t y = 0; y < height; ++y)
            for (std::uint32_t x = 0; x < width; ++x)
                pixels[y * width + x] = pattern(x, y);
        auto shown = buffer->present();
        ASSERT_TRUE(shown.has_value()) << shown.error();
        presented = true;
        loop.exit();
    };
    run(*loop, handler);
    ASSERT_TRUE(presented);

    const auto shot = platform::testing::screenshot(observer, window->id(), width, height);
    ASSERT_EQ(shot.size(), std::size_t { width } * height);
    int wrong = 0;
    for (std::uint32_t y = 0; y < height; ++y)
        for (std::uint32_t x = 0; x < width; ++x)
            wrong += shot[y * width + x] != pattern(x, y);
    EXPECT_EQ(wrong, 0);
}

TEST_F(WindowTest, FrameBufferFollowsResizes)
{
    auto window = create_window(*loop, Attributes().size(20, 10));
    ASSERT_TRUE(window);
    auto buffer = FrameBuffer::create(window);
    ASSERT_TRUE(buffer.has_value()) << buffer.error();
    ASSERT_TRUE(buffer->resize({ 64, 40 }).has_value());
    EXPECT_EQ(buffer->size(), (PhysicalSize { 64, 40 }));
    EXPECT_EQ(buffer->pixels().size(), 64u * 40u);
    EXPECT_TRUE(buffer->present().has_value());
    // A zero width is refused after a successful resize.
    EXPECT_TRUE(buffer->resize({ 0, 40 }).is_error());
}

TEST_F(WindowTest, FrameBufferOnlyOnTheLoopThread)
{
    auto window = create_window(*loop, Attributes().size(20, 10));
    ASSERT_TRUE(window);
    auto made = Result<FrameBuffer>(error("not run"));
    // create runs on a second thread, so the loop thread check should fail it.
    std::thread([&] { made = FrameBuffer::create(window); }).join();
    EXPECT_TRUE(made.is_error());
}

}
}
