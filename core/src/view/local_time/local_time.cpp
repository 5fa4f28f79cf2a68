/*
 * Splits a wall-clock moment into its whole second, converted to local hour, minute and second
 * through localtime_r, and its sub-second part, kept as milliseconds. The two parts are joined
 * into a ClockTime; if the conversion fails, a default ClockTime is returned.
 */
#include "core/src/view/local_time/local_time.h"

#include <algorithm>
#include <ctime>

namespace horavanta::core {

ClockTime local_clock_time(std::chrono::system_clock::time_point moment)
{
    using namespace std::chrono;
    // Floor, not truncate, so that moments before the epoch keep a
    // non-negative part of the second.
    auto whole = floor<seconds>(moment);
    // Example: 250 ms before the epoch floors to -1 s, which leaves 750'000'000 ns, so the result
    // shows 750 ms.
    auto nanos = duration_cast<nanoseconds>(moment - whole).count();

    std::time_t seconds_since_epoch = static_cast<std::time_t>(whole.time_since_epoch().count());
    std::tm local {};
    if (localtime_r(&seconds_since_epoch, &local) == nullptr)
        return {};
    std::uint32_t second_of_day = static_cast<std::uint32_t>(local.tm_hour) * 3600
        + static_cast<std::uint32_t>(local.tm_min) * 60 + static_cast<std::uint32_t>(std::min(local.tm_sec, 59));
    return ClockTime {
        .hour = second_of_day / 3600,
        .minute = (second_of_day / 60) % 60,
        .second = second_of_day % 60,
        .millisecond = std::min<std::uint32_t>(static_cast<std::uint32_t>(nanos / 1'000'000), 999),
    };
}

ClockTime local_clock_time_now() { return local_clock_time(std::chrono::system_clock::now()); }

}
