// A face whose colour follows the second: each new look is drawn in the
// second it was evaluated for, as soon as it is prepared, not at the next
// tick, when the digits would already show the second after it.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "windows/src/main/end_to_end/program.h"
#include "windows/src/main/end_to_end/screen.h"
// Last: it brings Xlib, whose macros would break the headers above.
#include "windows/src/main/end_to_end/end_to_end_testing.h"

namespace horavanta::windows::testing {
namespace {

using namespace std::chrono_literals;

// Red on even seconds, blue on odd ones; nothing in it animates, so frames
// come at ticks and when a job has answered. Small, so that a look is
// prepared well within its second also on a busy machine.
constexpr const char* second_face = R"face(<svg xmlns="http://www.w3.org/2000/svg" width="100" height="100">
<g id="plate"><rect width="100" height="100" fill="#808080"/></g>
<metadata><horavanta size="20"><fill id="plate" value="if($second % 2 == 0, #ff0000, #0000ff)"/></horavanta></metadata>
</svg>)face";

// A new look as the log tells it: the second of the frame that found the
// change and started its preparation, and of the frame that drew it, and
// whether that frame was the first of its second (the tick's).
struct Swap {
    int started { -1 };
    int drawn { -1 };
    bool drawn_by_tick { false };
};

struct Frames {
    std::vector<Swap> swaps;
    // The second of the last frame drawn; -1 before the first.
    int last_second { -1 };
    // How many frames came before the last one in its second.
    int frames_before_in_second { 0 };
};

Frames read_frames(const std::string& log)
{
    static const std::regex time(R"(Time: \d\d:\d\d:(\d\d))");
    Frames frames;
    int started = -1;
    std::istringstream lines(log);
    for (std::string line; std::getline(lines, line);) {
        std::smatch match;
        if (std::regex_search(line, match, time)) {
            const int second = std::stoi(match[1]);
            frames.frames_before_in_second = second == frames.last_second ? frames.frames_before_in_second + 1 : 0;
            frames.last_second = second;
        } else if (line.find("The style of the clock changed") != std::string::npos)
            started = frames.last_second;
        else if (line.find("New style drawn in") != std::string::npos)
            frames.swaps.push_back({ started, frames.last_second, frames.frames_before_in_second == 0 });
    }
    return frames;
}

// The screen's centre shows the colour of an even second, else of an odd one.
bool shows_even(const Pixels& pixels)
{
    const std::uint32_t centre = pixels[(screen_height / 2) * screen_width + screen_width / 2];
    return ((centre >> 16) & 0xff) > ((centre) & 0xff);
}

class StyleTiming : public EndToEnd {
protected:
    std::unique_ptr<Program> start_face()
    {
        return start({ write_file("second.svg", second_face) },
            { { "HORAVANTA_LOG", "info,horavanta_core::view=debug" } });
    }
};

TEST_F(StyleTiming, ANewLookIsDrawnInTheSecondItWasEvaluatedFor)
{
    auto program = start_face();
    Frames frames;
    for (auto deadline = Clock::now() + 30s; frames.swaps.size() < 4 && Clock::now() < deadline;) {
        std::this_thread::sleep_for(50ms);
        frames = read_frames(program->log());
    }
    ASSERT_GE(frames.swaps.size(), 4u) << program->log();
    for (const Swap& swap : frames.swaps) {
        EXPECT_NE(swap.started, -1) << program->log();
        // A preparation kept from running on a busy machine may still be at
        // work when its second ends; it is then drawn by a frame of its own
        // as soon as it answers, never left for the tick.
        EXPECT_TRUE(swap.drawn == swap.started || !swap.drawn_by_tick)
            << "a look of second " << swap.started << " waited for the tick of " << swap.drawn << "\n"
            << program->log();
    }
}

// What the screen shows just before a tick is the look of the second that
// is ending.
TEST_F(StyleTiming, TheScreenLateInASecondShowsThatSecondsLook)
{
    auto program = start_face();
    int checked = 0;
    for (auto deadline = Clock::now() + 30s; checked < 3 && Clock::now() < deadline;) {
        const std::size_t swaps = read_frames(program->log()).swaps.size();
        Frames frames;
        while ((frames = read_frames(program->log())).swaps.size() == swaps && Clock::now() < deadline)
            std::this_thread::sleep_for(5ms);
        if (frames.swaps.size() == swaps)
            break;
        // Pictures taken until the next tick's frame is logged: the last one
        // taken before it shows the end of the second. A look seen only
        // after that second (this test's process kept from running) tells
        // nothing and is passed over.
        const int second = frames.swaps.back().drawn;
        // The record comes before its frame is presented: a picture taken
        // at once may still show the look before, and stays the last one
        // where this test's process is then kept from running until the
        // tick. Pictures are taken once the frame has had time to show.
        std::this_thread::sleep_for(250ms);
        std::optional<Pixels> last;
        while (frames.last_second == second && Clock::now() < deadline) {
            Pixels pixels = screenshot(observer, DefaultRootWindow(observer), screen_width, screen_height);
            if (read_frames(program->log()).last_second != second)
                break;
            last = std::move(pixels);
        }
        if (!last)
            continue;
        ASSERT_EQ(last->size(), std::size_t { screen_width } * screen_height) << "no picture of the screen";
        EXPECT_EQ(shows_even(*last), second % 2 == 0)
            << "late in second " << second << " the screen shows the look of the second before\n" << program->log();
        ++checked;
    }
    EXPECT_EQ(checked, 3) << program->log();
}

}
}
