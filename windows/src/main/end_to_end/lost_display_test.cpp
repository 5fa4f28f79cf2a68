// The X server ends under the program: killed at moments of the start-up,
// of the message screen, of a running clock and of the settings dialog.
// Each run ends with a record and exit code 1, never by a signal, whatever
// its worker threads are doing.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <thread>
#include <vector>

#include "platform/testing/xvfb.h"
#include "windows/src/main/end_to_end/program.h"
// Last: it brings Xlib, whose macros would break the headers above.
#include "windows/src/main/end_to_end/end_to_end_testing.h"

namespace horavanta::windows::testing {
namespace {

using namespace std::chrono_literals;
using ::testing::HasSubstr;
using ::testing::Not;

constexpr const char* lost = "The connection to the X display was lost";

// Starts servers with -displayfd one after another, as other test runs on
// the same machine do, and keeps them until it goes.
class ServerChurn {
public:
    ServerChurn()
        : m_thread([this] { run(); })
    {
    }
    ~ServerChurn()
    {
        m_stop = true;
        m_thread.join();
    }
    ServerChurn(const ServerChurn&) = delete;
    ServerChurn& operator=(const ServerChurn&) = delete;

private:
    void run()
    {
        std::vector<platform::testing::Xvfb> servers;
        while (!m_stop) {
            if (servers.size() >= 12) {
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
                continue;
            }
            if (auto started = platform::testing::Xvfb::start(64, 64))
                servers.push_back(std::move(started).value());
        }
    }

    std::atomic<bool> m_stop { false };
    std::thread m_thread;
};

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

// As it was seen on a busy machine: the program, slow to open its display,
// reached a server that another run had started on the number its own
// killed server had freed, and drew its clock there.
TEST_F(EndToEnd, AProgramWhoseServerWasKilledReachesNoOtherServer)
{
    ServerChurn churn;
    auto display = platform::testing::Xvfb::start(320, 240);
    ASSERT_TRUE(display.has_value()) << display.error();
    auto program = start({ "/s" },
        { { "DISPLAY", display->display() }, { "LD_PRELOAD", HORAVANTA_SLOW_DISPLAY_OPEN },
            // A sanitizer build's runtime would refuse to come after it.
            { "ASAN_OPTIONS", "detect_leaks=0:verify_asan_link_order=0" } });
    display->kill();

    auto code = program->wait_for_exit();
    ASSERT_TRUE(code) << "still running: it reached another server\n" << program->log();
    EXPECT_EQ(*code, 1) << program->log() << program->error_output();
    EXPECT_THAT(program->error_output(), HasSubstr("Cannot open the X display")) << program->log();
    EXPECT_THAT(program->log(), Not(HasSubstr("First frame rendered"))) << "it drew on another server";
}

}
}
