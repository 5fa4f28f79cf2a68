// The program started in whatever state a launcher or the user left: its
// standard streams closed, its settings file a pipe or a device. It draws
// the clock, takes input and leaves the files as they are.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <ctime>
#include <filesystem>
#include <functional>
#include <thread>

#include "windows/src/main/end_to_end/program.h"
#include "windows/src/main/end_to_end/screen.h"
// Last: it brings Xlib, whose macros would break the headers above.
#include "windows/src/main/end_to_end/end_to_end_testing.h"

namespace horavanta::windows::testing {
namespace {

using namespace std::chrono_literals;
using ::testing::HasSubstr;

// The local time's hour and minute, as the program's clock reads them.
core::ClockTime minute_now()
{
    std::time_t now = std::time(nullptr);
    std::tm local {};
    localtime_r(&now, &local);
    return { static_cast<std::uint32_t>(local.tm_hour), static_cast<std::uint32_t>(local.tm_min), 0, 0 };
}

// Reads the screen until it shows the clock of `settings` (without
// seconds, so a minute looks alike throughout) at the minute of the
// moment, for a run whose log the test cannot read; at most `limit`.
// Gives how many pixels differed at the last look.
std::size_t unlike_the_clock_of_now(Display* display, const core::Settings& settings, std::chrono::seconds limit)
{
    const core::PixelSize screen { screen_width, screen_height };
    const std::size_t allowed = std::size_t { screen_width } * screen_height / 500;
    std::optional<core::ClockTime> drawn_for;
    Pixels reference;
    std::size_t differing = reference.size();
    for (auto deadline = Clock::now() + limit; Clock::now() < deadline; std::this_thread::sleep_for(100ms)) {
        core::ClockTime time = minute_now();
        if (drawn_for != time) {
            auto drawn = clock_reference(settings, time, screen);
            if (drawn.is_error()) {
                ADD_FAILURE() << drawn.error();
                return differing;
            }
            reference = std::move(drawn).value();
            drawn_for = time;
        }
        auto shown = screenshot(display, DefaultRootWindow(display), screen_width, screen_height);
        differing = differing_pixels(shown, reference);
        if (differing <= allowed)
            break;
    }
    return differing;
}

class StartState : public EndToEnd {
protected:
    std::string hive_file() const { return folder + "/horavanta/registry.reg"; }

    void store_without_seconds() const
    {
        std::filesystem::create_directories(folder + "/horavanta");
        std::ofstream(hive_file(), std::ios::binary) << "Windows Registry Editor Version 5.00\n\n"
                                                        "[HKEY_CURRENT_USER\\Software\\Horavanta\\Velmora]\n"
                                                        "\"seconds\"=dword:00000000\n";
    }
};

// With standard error closed, the X connection would take its number and
// every record would be written into the X stream: the screen would stay
// black and the program deaf. Records go to standard error here (no log
// file), at info level, from the first one on.
TEST_F(StartState, TheClockRunsWithItsStandardStreamsClosed)
{
    store_without_seconds();
    const auto settings = run_settings({ { "seconds", false } });
    const std::vector<int> cases[] = { { 2 }, { 0, 1, 2 } };
    for (const auto& closed : cases) {
        auto program = start({ "/s" }, { { "HORAVANTA_LOG", "info" }, { "HORAVANTA_LOG_FILE", "" } },
            { .program = {}, .error_output = ErrorOutput::File, .closed_streams = closed, .wrapper = {} });
        ASSERT_GT(program->pid(), 0);
        EXPECT_LE(unlike_the_clock_of_now(observer, settings, 30s), std::size_t { screen_width } * screen_height / 500)
            << closed.size() << " streams closed: the clock is drawn";
        ASSERT_TRUE(program->running()) << closed.size() << " streams closed";
        tap(XK_a);
        EXPECT_EQ(program->wait_for_exit(), 0) << closed.size() << " streams closed";
    }
}

// A settings file that is a pipe nobody writes or a link to a device that
// never ends: the clock runs on the defaults and says once why, and the
// file stays what it was.
TEST_F(StartState, TheClockRunsOnTheDefaultsWhenTheSettingsFileIsNotRead)
{
    std::filesystem::create_directories(folder + "/horavanta");
    struct Case {
        const char* what;
        std::function<void()> make;
        const char* reason;
    };
    const Case cases[] = {
        { "a pipe", [&] { ASSERT_EQ(::mkfifo(hive_file().c_str(), 0600), 0); },
            "it is a named pipe, not a regular file" },
        { "a link to /dev/zero", [&] { std::filesystem::create_symlink("/dev/zero", hive_file()); },
            "it is a character device, not a regular file" },
    };
    const core::PixelSize screen { screen_width, screen_height };
    for (const Case& c : cases) {
        std::filesystem::remove(hive_file());
        ASSERT_NO_FATAL_FAILURE(c.make()) << c.what;
        const auto kind = std::filesystem::symlink_status(hive_file()).type();
        auto program = start({ "/s" });
        ASSERT_TRUE(program->wait_for_record("Full size background ready", 30s)) << c.what << "\n" << program->log();
        EXPECT_THAT(program->log(),
            HasSubstr("WARN  horavanta_platform::registry] " + hive_file() + " is not read (" + c.reason
                + "): it is left as it is, and no save replaces it\n"))
            << c.what;
        auto match = wait_for_clock(*program, observer, DefaultRootWindow(observer), screen, run_settings({}));
        ASSERT_TRUE(match) << c.what << ": no steady minute to compare with";
        EXPECT_TRUE(match->matches()) << c.what << ": " << match->differing << " pixels differ from the defaults";
        tap(XK_a);
        EXPECT_EQ(program->wait_for_exit(), 0) << c.what;
        EXPECT_EQ(std::filesystem::symlink_status(hive_file()).type(), kind) << c.what;
    }
}

}
}
