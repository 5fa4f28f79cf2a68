// The X server ends under the program: killed at moments of the start-up,
// of the message screen, of a running clock and of the settings dialog.
// Each run ends with a record and exit code 1, never by a signal, whatever
// its worker threads are doing.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <thread>

#include "platform/testing/xvfb.h"
#include "windows/src/main/end_to_end/program.h"
// Last: it brings Xlib, whose macros would break the headers above.
#include "windows/src/main/end_to_end/end_to_end_testing.h"

namespace horavanta::windows::testing {
namespace {

using namespace std::chrono_literals;
using ::testing::HasSubstr;

constexpr const char* lost = "The connection to the X display was lost";

TEST_F(EndToEnd, TheLossOfTheDisplayEndsTheProgramWithARecordAndCodeOne)
{
    const std::map<std::string, std::string> no_gpu { { "VK_ICD_FILENAMES", "/nonexistent/none.json" },
        { "VK_DRIVER_FILES", "/nonexistent/none.json" } };
    struct Case {
        const char* what;
        // The record after which the server is killed; none: at once.
        const char* after;
        std::chrono::milliseconds delay;
        std::map<std::string, std::string> environment;
        std::vector<std::string> args { "/s" };
        // The server is killed once the settings dialog is on the screen.
        bool dialog { false };
    };
    const Case cases[] = {
        { "as it starts", nullptr, 0ms, {} },
        { "before its window", "Update interval", 0ms, {} },
        { "as the GPU is set up", "GPU adapter", 0ms, {} },
        { "as the first look is prepared", "Startup: pipeline creation", 0ms, {} },
        { "later in the preparation", "Startup: pipeline creation", 150ms, {} },
        { "at the first frame", "First frame rendered", 0ms, {} },
        { "on a running clock between ticks", "Full size background ready", 300ms, {} },
        { "as the message screen is drawn", "First frame rendered", 0ms, no_gpu },
        // The dialog's toolkit has an X connection of its own.
        { "while the settings dialog is open", nullptr, 0ms, {}, { "/c" }, true },
    };
    for (const auto& c : cases) {
        // A small screen: each run is short.
        auto display = platform::testing::Xvfb::start(320, 240);
        ASSERT_TRUE(display.has_value()) << display.error();
        auto environment = c.environment;
        environment["DISPLAY"] = display->display();
        // Every record, the workers' too.
        environment["HORAVANTA_LOG"] = "debug";
        auto program = start(c.args, environment);
        if (c.after) {
            ASSERT_TRUE(program->wait_for_record(c.after)) << c.what << "\n" << program->log();
        }
        if (c.dialog) {
            const std::string shown = "DISPLAY=" + display->display()
                + " timeout 30 xdotool search --sync --onlyvisible --name '^Velmora Settings$' >/dev/null 2>&1";
            ASSERT_EQ(std::system(shown.c_str()), 0) << c.what << "\n" << program->error_output();
        }
        std::this_thread::sleep_for(c.delay);
        display->kill();

        auto code = program->wait_for_exit();
        ASSERT_TRUE(code) << c.what << ": still running\n" << program->log();
        EXPECT_EQ(*code, 1) << c.what << (*code == -1 ? ": ended by a signal\n" : "\n") << program->log()
                            << program->error_output();
        if (c.after || c.dialog) {
            EXPECT_THAT(program->log(), HasSubstr(lost)) << c.what;
        } else {
            // It may not have reached the server at all.
            const bool told = program->log().find(lost) != std::string::npos
                || program->error_output().find("Cannot open the X display") != std::string::npos;
            EXPECT_TRUE(told) << c.what << "\n" << program->log() << program->error_output();
        }
    }
}

}
}
