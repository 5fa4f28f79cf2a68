#pragma once

// Night dimming: when the clock is dimmed and how far.

#include <cstdint>

#include "core/src/settings/settings.h"

namespace horavanta::core {

enum class NightMode : std::uint8_t {
    Off,
    Schedule,
    On,
};

struct NightSettings {
    std::uint32_t start_hour { 21 }; // 0 to 23
    std::uint32_t end_hour { 7 };    // 0 to 23
    float brightness { 0.3F };      // 0 to 1, the brightness at night
    NightMode mode { NightMode::Off };

    // From the settings nightmode, nightstart, nightend and nightbrightness,
    // each on its own: an unknown mode word warns "Night mode {} is unknown,
    // the clock does not dim" and counts as Off; a missing or unusable value
    // takes its default (Off, 21, 7, 30%). Never fails.
    [[nodiscard]] static NightSettings from_settings(const Settings& settings);

    bool operator==(const NightSettings&) const = default;
};

// True when `hour` (0 to 23, local time) is dimmed. A schedule whose start
// lies after its end runs across midnight; equal hours never dim.
[[nodiscard]] bool is_night(const NightSettings& night, std::uint32_t hour);

}
