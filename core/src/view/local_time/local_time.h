#pragma once

// The clock's moment from the system's local time.

#include <chrono>

#include "core/src/metadata/formula/formula.h"

namespace horavanta::core {

// The local time of day of `moment` under the system's time-zone rules. A
// leap second counts as the 59th second; the millisecond is at most 999.
[[nodiscard]] ClockTime local_clock_time(std::chrono::system_clock::time_point moment);

// local_clock_time of now.
[[nodiscard]] ClockTime local_clock_time_now();

}
