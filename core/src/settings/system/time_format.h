#pragma once

#include <cstdint>

namespace horavanta::core {

// The clock's hour system. `Auto` takes the system's choice and is replaced
// before the settings reach the display.
enum class TimeFormat : std::uint8_t {
    Auto,
    Hours12,
    Hours24,
};

}
