// The built-in clock where it has almost no pixels: a preview host of a few
// pixels, a screen of one pixel, a window resized down to a pixel while the
// clock starts. It keeps running, shows what the renderer draws at that
// size, and ends as its window does.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fmt/format.h>

#include "platform/testing/xvfb.h"
#include "windows/src/main/end_to_end/program.h"
#include "windows/src/main/end_to_end/screen.h"
// Last: it brings Xlib, whose macros would break the headers above.
#include "windows/src/main/end_to_end/end_to_end_testing.h"

namespace horavanta::windows::testing {
namespace {

using namespace std::chrono_literals;
using ::testing::HasSubstr;
using ::testing::Not;

TEST_F(EndToEnd, ThePreviewOfATinyHostShowsTheClockAndEndsWithTheHost)
{
    const auto settings = run_settings({});
    for (const core::PixelSize size : { core::PixelSize { 1, 1 }, core::PixelSize { 2, 2 }, core::PixelSize { 5, 4 },
             core::PixelSize { 10, 8 } }) {
        SCOPED_TRACE(fmt::format("{}x{}", size.width, size.height));
        ::Window host
            = XCreateSimpleWindow(observer, DefaultRootWindow(observer), 20, 30, size.width, size.height, 0, 0, 0);
        XMapWindow(observer, host);
        XSync(observer, False);
        auto program = start({ "/p", std::to_string(host) });
        ASSERT_TRUE(program->wait_for_record("Full size background ready")) << program->log();
        auto match = wait_for_clock(*program, observer, host, size, settings);
        ASSERT_TRUE(match) << "no clock to compare with\n" << program->log();
        EXPECT_TRUE(match->matches()) << match->differing << " pixels differ from the clock\n" << program->log();
        EXPECT_TRUE(program->running()) << program->log() << program->error_output();
        EXPECT_THAT(program->log(), Not(HasSubstr("ERROR")));

        XDestroyWindow(observer, host);
        XSync(observer, False);
        EXPECT_EQ(program->wait_for_exit(), 0) << program->error_output();
        EXPECT_THAT(program->log(), HasSubstr("Window closed"));
    }
}

TEST_F(EndToEnd, TheScreensaverOnAScreenOfOnePixelRunsUntilAKey)
{
    auto tiny = platform::testing::Xvfb::start(1, 1);
    ASSERT_TRUE(tiny.has_value()) << tiny.error();
    std::unique_ptr<Display, int (*)(Display*)> user(XOpenDisplay(tiny->display().c_str()), XCloseDisplay);
    ASSERT_TRUE(user);
    auto program = start({ "/s" }, { { "DISPLAY", tiny->display() } });
    ASSERT_TRUE(program->wait_for_record("Full size background ready")) << program->log();
    EXPECT_TRUE(wait_for_ticks(*program, times_drawn(program->log()).size() + 2)) << program->log();
    EXPECT_TRUE(program->running()) << program->log() << program->error_output();
    EXPECT_THAT(program->log(), Not(HasSubstr("ERROR")));

    XTestFakeKeyEvent(user.get(), XKeysymToKeycode(user.get(), XK_a), True, 0);
    XTestFakeKeyEvent(user.get(), XKeysymToKeycode(user.get(), XK_a), False, 0);
    XSync(user.get(), False);
    EXPECT_EQ(program->wait_for_exit(), 0) << program->error_output();
    EXPECT_THAT(program->log(), HasSubstr("Exiting: key pressed"));
}

// Resized through sizes of a few pixels at every step of the start-up, the
// clock ends up drawn for the last size, also when that is tiny.
TEST_F(EndToEnd, ResizesDownToAPixelDuringTheStartUpEndWithTheClockAtTheLastSize)
{
    struct Resize {
        const char* after; // none: the moment the window exists
        core::PixelSize size;
    };
    const std::vector<Resize> storms[] = {
        { { nullptr, { 1, 1 } }, { nullptr, { 3, 2 } }, { "GPU adapter", { 10, 8 } },
            { "Loading indicator frame presented", { 1, 1 } }, { "First frame rendered", { 2, 2 } },
            { nullptr, { 1, 1 } }, { nullptr, { 320, 200 } } },
        { { nullptr, { 400, 300 } }, { "Loading indicator frame presented", { 1, 1 } },
            { "First frame rendered", { 7, 3 } }, { nullptr, { 10, 8 } } },
    };
    const auto settings = run_settings({});
    XSelectInput(observer, DefaultRootWindow(observer), SubstructureNotifyMask);
    XSync(observer, False);
    for (const auto& storm : storms) {
        const core::PixelSize last = storm.back().size;
        SCOPED_TRACE(fmt::format("ending at {}x{}", last.width, last.height));
        // An ordinary window, as the preview gives one when the host's
        // handle is no window.
        auto program = start({ "/p", "notanumber" },
            { { "HORAVANTA_LOG", "info,horavanta_core::view=debug,horavanta_core::renderer::svg::loading=debug" } });
        ::Window window = wait_for_new_window(observer, 30s);
        ASSERT_NE(window, 0u) << program->log();
        for (const auto& resize : storm) {
            if (resize.after) {
                ASSERT_TRUE(program->wait_for_record(resize.after)) << program->log();
            }
            XResizeWindow(observer, window, resize.size.width, resize.size.height);
            XFlush(observer);
        }
        XSync(observer, False);

        auto match = wait_for_clock(*program, observer, window, last, settings);
        ASSERT_TRUE(match) << "no clock to compare with\n" << program->log();
        EXPECT_TRUE(match->matches()) << match->differing << " pixels differ from the clock\n" << program->log();
        // The handle that is no window is the only error.
        EXPECT_THAT(program->log(), Not(HasSubstr("ERROR horavanta_core")));
        EXPECT_TRUE(program->running()) << program->error_output();
    }
    XSelectInput(observer, DefaultRootWindow(observer), NoEventMask);
}

}
}
