#pragma once

// Shared by the window tests: a private X server, a second connection that
// plays the other clients (window manager, screensaver host, the user), and
// a handler whose steps a test fills in.

// gtest and our headers come before Xlib, whose macros (Status, Bool,
// None) would break them.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>

#include "platform/testing/xephyr.h"
#include "platform/testing/xvfb.h"
#include "platform/window/window.h"

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/Xrandr.h>

namespace horavanta::platform::window {

// For gtest's messages.
inline void PrintTo(const PhysicalSize& size, std::ostream* out) { *out << size.width << "x" << size.height; }

}

namespace horavanta::platform::window::testing {

using Clock = std::chrono::steady_clock;

inline constexpr int screen_width = 640;
inline constexpr int screen_height = 480;

class WindowTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        auto started = platform::testing::Xvfb::start(screen_width, screen_height);
        ASSERT_TRUE(started.has_value()) << started.error();
        server = new platform::testing::Xvfb(std::move(started).value());
    }
    static void TearDownTestSuite()
    {
        delete server;
        server = nullptr;
    }

    void SetUp() override
    {
        auto created = EventLoop::create(server->display());
        ASSERT_TRUE(created.has_value()) << created.error();
        loop = std::move(created).value();
        observer = XOpenDisplay(server->display().c_str());
        ASSERT_NE(observer, nullptr);
    }
    void TearDown() override
    {
        if (observer)
            XCloseDisplay(observer);
        loop.reset();
    }

    static inline platform::testing::Xvfb* server = nullptr;
    std::unique_ptr<EventLoop> loop;
    Display* observer { nullptr };
};

// Runs the loop with the steps given; ends it (and fails the test) when the
// deadline passes, so a missing event never hangs a test.
struct ScriptedHandler : ApplicationHandler {
    std::function<void(EventLoop&)> on_resumed;
    std::function<void(EventLoop&, WindowId, const WindowEvent&)> on_event;
    std::function<void(EventLoop&)> on_wait;
    Clock::time_point deadline { Clock::now() + std::chrono::seconds(10) };
    bool timed_out { false };

    void resumed(EventLoop& loop) override
    {
        if (on_resumed)
            on_resumed(loop);
    }
    void window_event(EventLoop& loop, WindowId id, const WindowEvent& event) override
    {
        if (on_event)
            on_event(loop, id, event);
    }
    void about_to_wait(EventLoop& loop) override
    {
        if (Clock::now() >= deadline) {
            timed_out = true;
            loop.exit();
            return;
        }
        loop.set_wake_up(deadline);
        if (on_wait)
            on_wait(loop);
    }
};

// Window attributes in one expression.
struct Attributes {
    WindowAttributes value;
    Attributes& title(std::string text) { value.title = std::move(text); return *this; }
    Attributes& size(std::uint32_t width, std::uint32_t height) { value.inner_size = PhysicalSize { width, height }; return *this; }
    Attributes& hidden() { value.visible = false; return *this; }
    Attributes& parent(std::uint64_t id) { value.parent = id; return *this; }
    Attributes& undecorated() { value.decorations = false; return *this; }
    Attributes& at(std::int32_t x, std::int32_t y) { value.position = PhysicalPosition { x, y }; return *this; }
    operator const WindowAttributes&() const { return value; }
};

// Changes the screen's size as `xrandr -s` does; false when the server
// offers no such size or refuses it.
inline bool set_screen_size(Display* display, int width, int height)
{
    ::Window root = DefaultRootWindow(display);
    XRRScreenConfiguration* config = XRRGetScreenInfo(display, root);
    if (!config)
        return false;
    int count = 0;
    XRRScreenSize* sizes = XRRConfigSizes(config, &count);
    int index = -1;
    for (int i = 0; i < count; ++i)
        if (sizes[i].width == width && sizes[i].height == height)
            index = i;
    Rotation rotation = RR_Rotate_0;
    XRRConfigCurrentConfiguration(config, &rotation);
    int status = index >= 0 ? XRRSetScreenConfig(display, config, root, index, rotation, CurrentTime) : -1;
    XRRFreeScreenConfigInfo(config);
    XSync(display, False);
    return status == RRSetConfigSuccess;
}

// The window `attributes` ask for; none when it cannot be made, which fails
// the test and ends the run, so that no later step waits for its events. A
// test asserts it before it reads it.
inline std::shared_ptr<Window> create_window(EventLoop& loop, const WindowAttributes& attributes)
{
    auto created = loop.create_window(attributes);
    EXPECT_TRUE(created.has_value()) << created.error();
    if (created.is_error()) {
        loop.exit();
        return nullptr;
    }
    return std::move(created).value();
}

inline void run(EventLoop& loop, ScriptedHandler& handler)
{
    auto status = loop.run(handler);
    ASSERT_TRUE(status.has_value()) << status.error();
    EXPECT_FALSE(handler.timed_out) << "the expected events did not come";
}

}
