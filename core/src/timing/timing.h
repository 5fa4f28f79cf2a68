#pragma once

// A named stopwatch for the steps of a long operation, and the text form of
// the durations that every log record of the clock writes.

#include <chrono>
#include <string>

namespace horavanta::core {

// "1.5s", "2s", "12.345678ms", "3µs", "250ns": the largest unit the duration
// reaches (s, ms, µs, ns), its whole part, then the rest down to the
// nanosecond with trailing zeros removed. A negative duration is written with
// a leading minus sign.
[[nodiscard]] std::string format_duration(std::chrono::nanoseconds duration);

// Used by one thread at a time; its records carry the target
// "horavanta_core::timing".
class Timing {
public:
    using Clock = std::chrono::steady_clock;

    // Starts now. `label` must outlive the stopwatch (a literal).
    explicit Timing(const char* label);

    // Logs "{label}: {step} took {duration}" (info) with the time since the
    // last mark or the start; the last mark becomes now even when info
    // records are filtered out.
    void mark(const char* step);
    // Logs "{label}: total {duration}" (info) with the time since the start.
    void total() const;

    [[nodiscard]] const char* label() const { return m_label; }
    [[nodiscard]] Clock::time_point start() const { return m_start; }

private:
    const char* m_label;
    Clock::time_point m_start;
    Clock::time_point m_last_mark;
};

}
