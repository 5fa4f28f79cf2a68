/*
 * Formats durations as text in the largest unit they reach, and times named steps with a
 * steady-clock stopwatch whose results are logged at info level under one target. A Timing records
 * its start when constructed. Each mark logs the time since the previous mark (or the start) and
 * then moves the mark forward. total always measures from the start, so marks and total can be
 * called repeatedly and in any order.
 */
#include "core/src/timing/timing.h"

#include <cstdint>
#include <string_view>

#include <fmt/format.h>

#include "platform/log/log.h"

namespace horavanta::core {

namespace {

constexpr const char* target = "horavanta_core::timing";

}

std::string format_duration(std::chrono::nanoseconds duration)
{
    std::int64_t count = duration.count();
    // A view, not a string: g++ 12 warns falsely (-Wrestrict) on assigning
    // "-" to a string under the sanitizers.
    std::string_view sign;
    std::uint64_t nanos = 0;
    // Worked case for the smallest count: -(count + 1) is the largest int64, and adding 1 after
    // the unsigned cast gives 2^63 without signed overflow.
    if (count < 0) {
        sign = "-";
        // Negating the smallest value would overflow; its magnitude fits unsigned.
        nanos = static_cast<std::uint64_t>(-(count + 1)) + 1;
    } else {
        nanos = static_cast<std::uint64_t>(count);
    }

    struct Unit {
        std::uint64_t size;
        const char* name;
        int digits; // of the rest below one unit
    };
    constexpr Unit units[] = {
        { 1'000'000'000, "s", 9 },
        { 1'000'000, "ms", 6 },
        { 1'000, "\u00b5s", 3 },
    };
    // Units run from largest to smallest, so the first one reached wins. For example,
    // 1'500'000'000 gives whole 1 and rest 500'000'000, padded to the 9-digit "500000000" and cut
    // to "5", which yields "1.5s".
    for (const Unit& unit : units) {
        if (nanos < unit.size)
            continue;
        std::uint64_t whole = nanos / unit.size;
        std::uint64_t rest = nanos % unit.size;
        if (rest == 0)
            return fmt::format("{}{}{}", sign, whole, unit.name);
        std::string fraction = fmt::format("{:0{}}", rest, unit.digits);
        // The rest is nonzero here, so a non-zero digit always exists and find_last_not_of never
        // returns npos.
        fraction.erase(fraction.find_last_not_of('0') + 1);
        return fmt::format("{}{}.{}{}", sign, whole, fraction, unit.name);
    }
    // Anything below 1000 ns, zero included, is written in whole nanoseconds.
    return fmt::format("{}{}ns", sign, nanos);
}

Timing::Timing(const char* label)
    : m_label(label)
    , m_start(Clock::now())
    , m_last_mark(m_start)
{
}

void Timing::mark(const char* step)
{
    auto now = Clock::now();
    HV_INFO(target, "{}: {} took {}", m_label, step, format_duration(now - m_last_mark));
    // `now` was read before logging, so the time spent formatting and logging counts toward the
    // next step.
    m_last_mark = now;
}

void Timing::total() const
{
    HV_INFO(target, "{}: total {}", m_label, format_duration(Clock::now() - m_start));
}

}
