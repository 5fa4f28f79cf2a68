// The loading indicator on a real window of a private X server.

#include "core/src/renderer/svg/loading/loading.h"

#include <gtest/gtest.h>

#include <thread>

#include <functional>

#include "core/src/renderer/gpu/setup/setup.h"
#include "core/src/renderer/testing/window_server.h"
#include "platform/testing/screenshot.h"
#include "platform/log/log.h"
#include "platform/window/window.h"

// Xlib's macros (None, Bool, Status) come last.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace horavanta::core {
namespace {

using Clock = LoadingIndicator::Clock;
using std::chrono::milliseconds;

class LoadingIndicatorTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_windows.start(640, 480);
        ASSERT_FALSE(HasFatalFailure());
        m_observer = XOpenDisplay(m_windows.display().c_str());
        ASSERT_NE(m_observer, nullptr);
    }
    void TearDown() override
    {
        m_indicator.reset();
        m_gpu.reset();
        if (m_observer)
            XCloseDisplay(m_observer);
    }

    void start_indicator(std::uint32_t width, std::uint32_t height)
    {
        m_window = m_windows.window(width, height, true);
        ASSERT_TRUE(m_window);
        auto gpu = create_window_gpu(m_window, "test");
        ASSERT_TRUE(gpu.has_value()) << gpu.error();
        m_gpu.emplace(std::move(gpu).value());
        auto pipelines = create_pipelines(m_gpu->device, m_gpu->config.format);
        ASSERT_TRUE(pipelines.has_value()) << pipelines.error();
        m_start = Clock::now();
        m_indicator.emplace(m_gpu->device, m_gpu->queue, m_gpu->surface,
            std::make_shared<const ClockPipelines>(std::move(pipelines).value()), m_start, m_window, m_gpu->config);
    }

    // 0xRRGGBB of the window's pixel once everything submitted has run.
    unsigned long pixel(int x, int y)
    {
        (void)m_gpu->queue.wait_idle();
        XSync(m_observer, False);
        XImage* image = XGetImage(m_observer, m_window->window()->id(), x, y, 1, 1, AllPlanes, ZPixmap);
        if (image == nullptr)
            return 0xdeadbeef;
        unsigned long value = XGetPixel(image, 0, 0) & 0xffffff;
        XDestroyImage(image);
        return value;
    }

    // The window's pixels as 0xRRGGBB, row after row.
    platform::testing::Pixels pixels(std::uint32_t width, std::uint32_t height)
    {
        (void)m_gpu->queue.wait_idle();
        return platform::testing::screenshot(m_observer, m_window->window()->id(), width, height);
    }

    // Runs the event loop until an event fits.
    void wait_for(std::function<bool(const platform::window::WindowEvent&)> fits)
    {
        struct Handler : platform::window::ApplicationHandler {
            std::function<bool(const platform::window::WindowEvent&)> fits;
            void resumed(platform::window::EventLoop&) override { }
            void window_event(platform::window::EventLoop& loop, platform::window::WindowId,
                const platform::window::WindowEvent& event) override
            {
                if (fits(event))
                    loop.exit();
            }
        } handler;
        handler.fits = std::move(fits);
        ASSERT_TRUE(m_windows.loop().run(handler).has_value());
    }
    void wait_for_size(platform::window::PhysicalSize size)
    {
        wait_for([&](const platform::window::WindowEvent& event) {
            auto* resized = std::get_if<platform::window::Resized>(&event);
            return resized && resized->size == size;
        });
    }
    // After a frame at the start, resizes the window as another client
    // does, then draws: the first try finds the surface outdated and
    // configures it again. Gives the instant of the last try.
    Clock::time_point resize_and_draw(std::uint32_t width, std::uint32_t height)
    {
        XResizeWindow(m_observer, m_window->window()->id(), width, height);
        XFlush(m_observer);
        wait_for_size({ width, height });
        Clock::time_point now = m_start;
        for (int attempt = 0; attempt < 2 && m_indicator->last_frame() == m_start; ++attempt) {
            now += milliseconds(20);
            m_indicator->draw(now);
        }
        return now;
    }
    // The window is mapped and exposed: what is drawn now stays.
    void wait_until_shown()
    {
        wait_for([](const platform::window::WindowEvent& event) {
            return std::holds_alternative<platform::window::RedrawRequested>(event);
        });
    }

    testing::WindowServer m_windows;
    Display* m_observer { nullptr };
    std::shared_ptr<RenderWindow> m_window;
    std::optional<WindowGpu> m_gpu;
    std::optional<LoadingIndicator> m_indicator;
    Clock::time_point m_start;
};

TEST_F(LoadingIndicatorTest, SquareLogoOfTheWindowHeightCentredOnNearBlack)
{
    platform::log::Capture capture;
    ASSERT_NO_FATAL_FAILURE(start_indicator(400, 200));
    wait_until_shown();
    m_indicator->draw(m_start);
    ASSERT_EQ(m_indicator->last_frame(), m_start);
    EXPECT_EQ(capture.messages(platform::log::Level::Debug),
        std::vector<std::string> { "Loading indicator frame presented" });

    const unsigned long near_black = 0x020203;
    // The presented image reaches the window through the X server on its own
    // connection: wait until the ring is there before reading the rest.
    for (auto deadline = Clock::now() + std::chrono::seconds(10);
         pixel(200 - 22, 100) != 0x0F98B7ul && Clock::now() < deadline;)
        std::this_thread::sleep_for(milliseconds(10));
    EXPECT_EQ(pixel(200, 100), near_black);  // the logo's empty middle
    EXPECT_EQ(pixel(50, 100), near_black);   // left of the square
    EXPECT_EQ(pixel(350, 100), near_black);  // right of it
    // The middle ring at 9 o'clock, the inner arc at 9, the outer ring at 6:
    // radii of 144, 101 and 187.6 of the canvas's 1300 units.
    EXPECT_EQ(pixel(200 - 22, 100), 0x0F98B7ul);
    EXPECT_EQ(pixel(200 - 16, 100), 0x00C0E8ul);
    EXPECT_EQ(pixel(200, 100 + 29), 0x1C7592ul);
}

// The logo stands still for its first 0.3 s, and those frames share one
// image; a frame of another angle shows the logo turned.
TEST_F(LoadingIndicatorTest, UnchangedLogoIsDrawnAgainAndATurnedOneAnew)
{
    ASSERT_NO_FATAL_FAILURE(start_indicator(200, 200));
    wait_until_shown();
    // The middle ring at half past seven: drawn unturned, open once turned by 180 degrees.
    const auto half_past_seven = [&] { return pixel(100 - 16, 100 + 16); };
    const struct {
        milliseconds since_start;
        unsigned long pixel;
    } frames[] = { { milliseconds(0), 0x0F98B7ul }, { milliseconds(100), 0x0F98B7ul },
        { milliseconds(1400), 0x020203ul } };
    for (const auto& frame : frames) {
        SCOPED_TRACE(frame.since_start.count());
        m_indicator->draw(m_start + frame.since_start);
        ASSERT_EQ(m_indicator->last_frame(), m_start + frame.since_start);
        for (auto deadline = Clock::now() + std::chrono::seconds(10);
             half_past_seven() != frame.pixel && Clock::now() < deadline;)
            std::this_thread::sleep_for(milliseconds(10));
        EXPECT_EQ(half_past_seven(), frame.pixel);
    }
}

TEST_F(LoadingIndicatorTest, AtMostOneFrameEvery16Milliseconds)
{
    ASSERT_NO_FATAL_FAILURE(start_indicator(200, 200));
    m_indicator->draw(m_start);
    m_indicator->draw(m_start + milliseconds(15));
    EXPECT_EQ(m_indicator->last_frame(), m_start);
    m_indicator->draw(m_start + milliseconds(16));
    EXPECT_EQ(m_indicator->last_frame(), m_start + milliseconds(16));
}

TEST_F(LoadingIndicatorTest, KeepsTurningAfterTheWindowIsResized)
{
    ASSERT_NO_FATAL_FAILURE(start_indicator(200, 200));
    m_indicator->draw(m_start);
    const Clock::time_point now = resize_and_draw(300, 240);
    EXPECT_EQ(m_indicator->last_frame(), now);
}

// The outer ring, unturned, reaches as far to the left of the logo's
// middle as below it: the logo is round on the surface it is drawn on, and
// fits the window's height.
TEST_F(LoadingIndicatorTest, LogoKeepsItsShapeAfterTheWindowIsResized)
{
    ASSERT_NO_FATAL_FAILURE(start_indicator(200, 200));
    wait_until_shown();
    m_indicator->draw(m_start);
    const Clock::time_point now = resize_and_draw(300, 240);
    ASSERT_EQ(m_indicator->last_frame(), now);

    const unsigned long outer = 0x1C7592;
    const std::uint32_t width = 300;
    const std::uint32_t height = 240;
    // How many whole pixels from the middle (150, 120) the ring's colour
    // reaches, going left and going down.
    const auto reach = [&](const platform::testing::Pixels& window) {
        int left = 0;
        int down = 0;
        for (int d = 1; d < 120; ++d) {
            if (window[120 * width + 149 - d] == outer)
                left = d;
            if (window[(120 + d) * width + 150] == outer)
                down = d;
        }
        return std::pair(left, down);
    };
    // The frame of the old size, centred at (100, 100), shows no ring below
    // the middle: wait until the new frame has reached the window.
    const auto shows_new_frame = [&](const platform::testing::Pixels& window) {
        return !window.empty() && reach(window).first != 0 && reach(window).second != 0;
    };
    platform::testing::Pixels window = pixels(width, height);
    for (auto deadline = Clock::now() + std::chrono::seconds(10);
         !shows_new_frame(window) && Clock::now() < deadline;)
        window = pixels(width, height);
    ASSERT_EQ(window.size(), std::size_t { width } * height);
    const auto [left, down] = reach(window);
    // 202 of the canvas's 1300 units, on a logo of the window's height.
    EXPECT_NEAR(left, 202.0 / 1300 * height, 1.5);
    EXPECT_NEAR(down, left, 1);
}

}
}
