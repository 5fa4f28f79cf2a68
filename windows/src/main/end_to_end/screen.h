#pragma once

// For the end-to-end tests: what the program shows, read from the X server,
// and what it should show, drawn offscreen by the clock's own renderer.

#include <chrono>
#include <optional>
#include <cstdint>
#include <string>
#include <vector>

#include "core/src/metadata/formula/formula.h"
#include "core/src/renderer/gpu/pipelines/pipelines.h"
#include "core/src/settings/settings.h"
#include "platform/base/result.h"
#include "windows/src/main/end_to_end/program.h"

#include "platform/testing/screenshot.h"

namespace horavanta::windows::testing {

using platform::testing::Pixels;
using platform::testing::screenshot;

// Pixels with a channel more than 64 apart; the larger size when the sizes
// differ.
[[nodiscard]] std::size_t differing_pixels(const Pixels& a, const Pixels& b);

// The times of the "Time: hh:mm:ss" records of a log, in order.
[[nodiscard]] std::vector<core::ClockTime> times_drawn(const std::string& log);

// Waits until the program has logged `count` ticks, at most ten seconds.
[[nodiscard]] bool wait_for_ticks(Program& program, std::size_t count);

// The clock as the renderer draws it for that moment in a window of that
// size, with its full-size layers.
[[nodiscard]] Result<Pixels> clock_reference(
    const core::Settings& settings, const core::ClockTime& time, core::PixelSize window);

// A window of the program's as the screen shows it, with the time of the
// frame shown: the last tick drawn before the picture, when the tick after
// it shows the same minute. None when no steady minute came in three tries.
struct ClockPicture {
    Pixels pixels;
    core::ClockTime time;
};
[[nodiscard]] std::optional<ClockPicture> clock_screenshot(
    Program& program, Display* display, std::uint64_t window, core::PixelSize size);

// Reads the window until it shows the clock of `settings` at `size`, where
// at most one pixel in 500 differs from the offscreen drawing of the same
// minute, or `limit` passes. Gives the last picture and how many of its
// pixels differed; none when no picture could be taken.
struct ClockMatch {
    ClockPicture picture;
    std::size_t differing { 0 };
    std::size_t allowed { 0 };
    [[nodiscard]] bool matches() const { return differing <= allowed; }
};
[[nodiscard]] std::optional<ClockMatch> wait_for_clock(Program& program, Display* display, std::uint64_t window,
    core::PixelSize size, const core::Settings& settings, std::chrono::seconds limit = std::chrono::seconds(20));

}
