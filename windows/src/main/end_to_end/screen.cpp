/*
 * Checks what a running program shows against what the clock's renderer draws offscreen for the
 * same moment. The program's log gives its "Time:" records. A screenshot is tied to the last tick
 * logged before it, and is kept only when the next tick shows the same hour and minute. That time
 * goes to the offscreen renderer, and the two pictures are compared channel by channel until they
 * agree or the limit passes.
 */
#include "windows/src/main/end_to_end/screen.h"

#include <cstdlib>
#include <regex>
#include <thread>

#include "core/src/face/face.h"
#include "core/src/renderer/svg/renderer/testing/offscreen_testing.h"
#include "core/src/renderer/testing/gpu_fixture.h"

namespace horavanta::windows::testing {

using namespace std::chrono_literals;

std::size_t differing_pixels(const Pixels& a, const Pixels& b)
{
    // Pictures of different sizes count as wholly different: 640x480 against 800x600 gives 480000.
    if (a.size() != b.size())
        return std::max(a.size(), b.size());
    std::size_t differing = 0;
    for (std::size_t i = 0; i < a.size(); ++i) {
        // Checks blue, green and red (shifts 0, 8, 16 of 0xRRGGBB). A pixel counts once, however
        // many of its channels differ. A gap of 70 counts; a gap of exactly 64 does not.
        for (int shift : { 0, 8, 16 }) {
            int delta = static_cast<int>((a[i] >> shift) & 0xff) - static_cast<int>((b[i] >> shift) & 0xff);
            if (std::abs(delta) > 64) {
                ++differing;
                break;
            }
        }
    }
    return differing;
}

std::vector<core::ClockTime> times_drawn(const std::string& log)
{
    std::vector<core::ClockTime> times;
    static const std::regex record(R"(Time: (\d\d):(\d\d):(\d\d))");
    // Takes every match anywhere in the log, in order; the last field is always 0.
    for (auto it = std::sregex_iterator(log.begin(), log.end(), record); it != std::sregex_iterator(); ++it)
        times.push_back({ static_cast<std::uint32_t>(std::stoi((*it)[1])),
            static_cast<std::uint32_t>(std::stoi((*it)[2])), static_cast<std::uint32_t>(std::stoi((*it)[3])), 0 });
    return times;
}

bool wait_for_ticks(Program& program, std::size_t count)
{
    // Rereads the whole log every 5 ms.
    for (auto deadline = Clock::now() + 10s; Clock::now() < deadline;) {
        if (times_drawn(program.log()).size() >= count)
            return true;
        std::this_thread::sleep_for(5ms);
    }
    return false;
}

Result<Pixels> clock_reference(const core::Settings& settings, const core::ClockTime& time, core::PixelSize window)
{
    auto gpu = HV_TRY(core::testing::create_gpu());
    auto renderer = HV_TRY(core::testing::offscreen_renderer(gpu, core::velmora_svg(), settings, window, time));
    core::testing::settle(*renderer, time);
    auto target = HV_TRY(core::testing::create_target(gpu.device, window));
    auto drawn = HV_TRY(core::testing::draw_offscreen(*renderer, gpu, target, time));
    Pixels pixels;
    pixels.reserve(drawn.size());
    for (const auto& pixel : drawn)
        pixels.push_back(std::uint32_t { pixel.r } << 16 | std::uint32_t { pixel.g } << 8 | pixel.b);
    return pixels;
}

std::optional<ClockPicture> clock_screenshot(
    Program& program, Display* display, std::uint64_t window, core::PixelSize size)
{
    for (int attempt = 0; attempt < 3; ++attempt) {
        // Read before the screenshot, so before.back() is a tick logged before the picture.
        auto before = times_drawn(program.log());
        auto pixels = screenshot(display, window, size.width, size.height);
        auto ticks = before.size();
        if (!wait_for_ticks(program, ticks + 1))
            return std::nullopt;
        auto after = times_drawn(program.log());
        // A minute change between the two ticks (10:14:59, then 10:15:00) or no earlier tick means
        // another try.
        if (!before.empty() && after.size() > ticks && after[ticks].minute == before.back().minute
            && after[ticks].hour == before.back().hour)
            return ClockPicture { std::move(pixels), before.back() };
    }
    return std::nullopt;
}

std::optional<ClockMatch> wait_for_clock(Program& program, Display* display, std::uint64_t window,
    core::PixelSize size, const core::Settings& settings, std::chrono::seconds limit)
{
    // The screen is read again while it may be between looks: a change of
    // minute cross-fades, and a tick's record comes before its frame.
    std::optional<ClockMatch> match;
    for (auto deadline = Clock::now() + limit; Clock::now() < deadline;) {
        auto picture = clock_screenshot(program, display, window, size);
        // Gives the last match so far, which is none on the first pass.
        if (!picture)
            return match;
        auto reference = clock_reference(settings, picture->time, size);
        if (reference.is_error())
            return match;
        // One pixel in 500: 800x600 allows 960, and 1x1 allows 0.
        match = ClockMatch { std::move(*picture), 0, std::size_t { size.width } * size.height / 500 };
        match->differing = differing_pixels(match->picture.pixels, *reference);
        if (match->matches())
            break;
    }
    return match;
}

}
