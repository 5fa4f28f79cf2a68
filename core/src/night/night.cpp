/*
 * Turns the four night settings into a NightSettings and tells, hour by hour, whether the clock is
 * dimmed. from_settings reads each value on its own through the helpers, so a bad value affects
 * only itself and takes its default. is_night then works from that struct alone, and its calls
 * share no state.
 */
#include "core/src/night/night.h"

#include <algorithm>
#include <string>

#include "platform/log/log.h"

namespace horavanta::core {

namespace {

constexpr std::string_view log_target = "horavanta_core::night";

// The word as the warning shows it: in double quotes, with the quotes and
// backslashes inside escaped so the record stays unambiguous.
std::string quoted(std::string_view word)
{
    std::string text = "\"";
    // Each quote or backslash gets a backslash in front of it, so the word a"b becomes "a\"b" in
    // the warning.
    for (char c : word) {
        if (c == '"' || c == '\\')
            text += '\\';
        text += c;
    }
    text += '"';
    return text;
}

NightMode mode_from(const Settings& settings)
{
    auto word = get_choice(settings, "nightmode");
    // A choice that get_choice does not give means Off without a warning. The match is
    // case-sensitive, so "ON" warns.
    if (!word)
        return NightMode::Off;
    if (*word == "off")
        return NightMode::Off;
    if (*word == "schedule")
        return NightMode::Schedule;
    if (*word == "on")
        return NightMode::On;
    HV_WARN(log_target, "Night mode {} is unknown, the clock does not dim", quoted(*word));
    return NightMode::Off;
}

// A Number, or a 12- or 24-hour time format read as 12 or 24.
std::optional<std::int64_t> number_from(const Settings& settings, std::string_view name)
{
    // A Number wins. Otherwise a time format counts as 12 or 24, and any other format, such as
    // Auto, gives nothing.
    if (auto number = get_number(settings, name))
        return *number;
    if (auto format = get_time_format(settings, name)) {
        if (*format == TimeFormat::Hours12)
            return 12;
        if (*format == TimeFormat::Hours24)
            return 24;
    }
    return std::nullopt;
}

std::uint32_t hour_from(const Settings& settings, std::string_view name, std::uint32_t fallback)
{
    auto number = number_from(settings, name);
    // Only 0 to 23 are hours: 24 or -1 fall back to the default, while 0 is kept.
    if (number && *number >= 0 && *number < 24)
        return static_cast<std::uint32_t>(*number);
    return fallback;
}

}

NightSettings NightSettings::from_settings(const Settings& settings)
{
    NightSettings night;
    night.mode = mode_from(settings);
    night.start_hour = hour_from(settings, "nightstart", 21);
    night.end_hour = hour_from(settings, "nightend", 7);
    float brightness = 0.3F;
    if (auto number = number_from(settings, "nightbrightness"))
        brightness = static_cast<float>(*number) / 100.0F;
    night.brightness = std::clamp(brightness, 0.0F, 1.0F);
    return night;
}

bool is_night(const NightSettings& night, std::uint32_t hour)
{
    switch (night.mode) {
    case NightMode::Off:
        return false;
    case NightMode::On:
        return true;
    case NightMode::Schedule:
        break;
    }
    // A same-day window is half-open: start 1 and end 4 dim hours 1, 2 and 3, and equal hours give
    // an empty range.
    if (night.start_hour <= night.end_hour)
        return night.start_hour <= hour && hour < night.end_hour;
    // Across midnight, start 21 and end 7 dim hours 21 to 23 and 0 to 6.
    return hour >= night.start_hour || hour < night.end_hour;
}

}
