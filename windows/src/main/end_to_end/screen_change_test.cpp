// The screensaver on a screen whose size changes, as a monitor's mode does,
// with no window manager: the clock follows the screen.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <optional>

#include "windows/src/main/end_to_end/program.h"
#include "windows/src/main/end_to_end/screen.h"
// Last: it brings Xlib, whose macros would break the headers above.
#include "windows/src/main/end_to_end/end_to_end_testing.h"

namespace horavanta::windows::testing {
namespace {

using namespace std::chrono_literals;

// The size of the program's one top-level window; none before it has one.
std::optional<core::PixelSize> top_level_size(Display* display)
{
    ::Window root = 0;
    ::Window parent = 0;
    ::Window* children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count))
        return std::nullopt;
    std::optional<core::PixelSize> size;
    if (count > 0) {
        XWindowAttributes attributes {};
        if (XGetWindowAttributes(display, children[count - 1], &attributes))
            size = core::PixelSize { static_cast<std::uint32_t>(attributes.width),
                static_cast<std::uint32_t>(attributes.height) };
    }
    if (children)
        XFree(children);
    return size;
}

// As a virtual machine's display follows its window: the screen changes
// its size itself and announces it; no client polls RandR, this test's
// connection neither.
TEST_F(EndToEnd, FullScreenFollowsTheScreensNewSize)
{
    auto nested = platform::testing::Xephyr::start(server->display(), 800, 600);
    ASSERT_TRUE(nested.has_value()) << nested.error();
    // The user's connection to the screen; closed before the screen goes.
    std::unique_ptr<Display, int (*)(Display*)> user(XOpenDisplay(nested->display().c_str()), XCloseDisplay);
    ASSERT_TRUE(user);
    auto program = start({ "/s" }, { { "DISPLAY", nested->display() } });
    ASSERT_TRUE(program->wait_for_record("Full size background ready")) << program->log();

    // Smaller, then larger than at first.
    for (const core::PixelSize next : { core::PixelSize { 640, 480 }, core::PixelSize { 1024, 768 } }) {
        auto resized = nested->resize_host_window(static_cast<int>(next.width), static_cast<int>(next.height));
        ASSERT_TRUE(resized.has_value()) << resized.error();
        std::optional<core::PixelSize> size;
        for (auto deadline = Clock::now() + 10s; Clock::now() < deadline; std::this_thread::sleep_for(10ms)) {
            size = top_level_size(user.get());
            if (size && size->width == next.width && size->height == next.height)
                break;
        }
        ASSERT_TRUE(size);
        EXPECT_EQ(size->width, next.width);
        EXPECT_EQ(size->height, next.height);

        auto match = wait_for_clock(*program, user.get(), DefaultRootWindow(user.get()), next, run_settings({}));
        ASSERT_TRUE(match) << "no clock to compare with\n" << program->log();
        EXPECT_TRUE(match->matches()) << match->differing << " pixels differ from the clock at " << next.width << "x"
                                      << next.height << "\n" << program->log();
    }

    XTestFakeKeyEvent(user.get(), XKeysymToKeycode(user.get(), XK_a), True, 0);
    XTestFakeKeyEvent(user.get(), XKeysymToKeycode(user.get(), XK_a), False, 0);
    XSync(user.get(), False);
    EXPECT_EQ(program->wait_for_exit(), 0) << program->log() << program->error_output();
}

}
}
