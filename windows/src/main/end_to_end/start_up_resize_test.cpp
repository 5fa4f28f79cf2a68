// A window resized by someone else while the clock starts: at its first
// moment, several times in a row, and at each step of the start-up. The
// clock always ends up drawn for the last size.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "windows/src/main/end_to_end/program.h"
#include "windows/src/main/end_to_end/screen.h"
// Last: it brings Xlib, whose macros would break the headers above.
#include "windows/src/main/end_to_end/end_to_end_testing.h"

namespace horavanta::windows::testing {
namespace {

using namespace std::chrono_literals;
using ::testing::HasSubstr;
using ::testing::Not;

struct Resize {
    // The record after which the window is resized; none: the moment the
    // window exists.
    const char* after;
    core::PixelSize size;
};

TEST_F(EndToEnd, AResizeAtAnyMomentOfTheStartUpEndsWithTheClockAtTheNewSize)
{
    struct Case {
        const char* what;
        std::vector<Resize> resizes;
    };
    const Case cases[] = {
        { "once, the moment it exists", { { nullptr, { 500, 400 } } } },
        { "three times the moment it exists",
            { { nullptr, { 300, 200 } }, { nullptr, { 620, 460 } }, { nullptr, { 500, 400 } } } },
        { "the moment it exists, then at each step of the start-up",
            { { nullptr, { 500, 400 } }, { "GPU adapter", { 560, 420 } },
                { "Loading indicator frame presented", { 420, 300 } }, { "First frame rendered", { 600, 450 } } } },
    };
    const auto settings = run_settings({});
    XSelectInput(observer, DefaultRootWindow(observer), SubstructureNotifyMask);
    XSync(observer, False);
    for (const auto& c : cases) {
        // An ordinary window of 800 x 600, as the preview gives one when
        // the host's handle is no window.
        auto program = start({ "/p", "notanumber" },
            { { "HORAVANTA_LOG", "info,horavanta_core::view=debug,horavanta_core::renderer::svg::loading=debug" } });
        ::Window window = wait_for_new_window(observer, 30s);
        ASSERT_NE(window, 0u) << c.what << "\n" << program->log();
        for (const auto& resize : c.resizes) {
            if (resize.after) {
                ASSERT_TRUE(program->wait_for_record(resize.after)) << c.what << "\n" << program->log();
            }
            XResizeWindow(observer, window, resize.size.width, resize.size.height);
            XFlush(observer);
        }
        XSync(observer, False);

        const core::PixelSize last = c.resizes.back().size;
        auto match = wait_for_clock(*program, observer, window, last, settings);
        ASSERT_TRUE(match) << c.what << ": no clock to compare with\n" << program->log();
        EXPECT_TRUE(match->matches()) << c.what << ": " << match->differing << " pixels differ from the clock at "
                                      << last.width << "x" << last.height << "\n" << program->log();
        EXPECT_THAT(program->log(), Not(HasSubstr("No GPU"))) << c.what;
        EXPECT_TRUE(program->running()) << c.what << "\n" << program->error_output();
    }
    XSelectInput(observer, DefaultRootWindow(observer), NoEventMask);
}

}
}
