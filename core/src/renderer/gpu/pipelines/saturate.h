#pragma once

// Number conversions of the drawing code. Float to integer, for pixel
// counts, indices and frame numbers: a plain cast of NaN or of a value out
// of range is undefined behaviour; these give 0 for NaN and the nearest
// limit otherwise. Numbers for the GPU, which has no use for NaN or an
// infinity, give 0 for them. A face's milliseconds to the clock's
// nanoseconds, which overflow past about 292 years, saturate likewise, and
// durations become 32-bit seconds for fade shares.

#include <chrono>
#include <cmath>
#include <cstdint>
#include <limits>

namespace horavanta::core {

// Truncates toward zero: NaN and negatives give 0, 4294967296 and above the
// largest value.
[[nodiscard]] constexpr std::uint32_t saturate_u32(float value)
{
    if (!(value > 0.0f))
        return 0;
    if (value >= 4294967296.0f)
        return std::numeric_limits<std::uint32_t>::max();
    return static_cast<std::uint32_t>(value);
}

// Truncates toward zero: NaN gives 0, out of range the nearest limit.
[[nodiscard]] constexpr std::int32_t saturate_i32(float value)
{
    if (value != value)
        return 0;
    if (value >= 2147483648.0f)
        return std::numeric_limits<std::int32_t>::max();
    if (value <= -2147483648.0f)
        return std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(value);
}

// Rounds half away from zero in 32-bit floats, then saturates.
[[nodiscard]] inline std::uint32_t round_u32(float value) { return saturate_u32(std::round(value)); }
[[nodiscard]] inline std::int32_t round_i32(float value) { return saturate_i32(std::round(value)); }

// NaN and the infinities give 0; finite values stay as they are.
[[nodiscard]] constexpr float finite_or_zero(float value)
{
    constexpr float infinity = std::numeric_limits<float>::infinity();
    if (value != value || value == infinity || value == -infinity)
        return 0.0f;
    return value;
}

// Past the range of the clock's nanoseconds (about 292 years) the nearest
// limit, so such a fade lasts as long as the clock can count.
[[nodiscard]] constexpr std::chrono::nanoseconds saturate_nanoseconds(std::chrono::milliseconds duration)
{
    constexpr auto longest = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::nanoseconds::max());
    if (duration > longest)
        return std::chrono::nanoseconds::max();
    if (duration < -longest)
        return std::chrono::nanoseconds::min();
    return duration;
}

// Whole seconds plus nanoseconds / 1e9, in 32-bit floats.
[[nodiscard]] inline float seconds_f32(std::chrono::nanoseconds duration)
{
    const auto whole = std::chrono::duration_cast<std::chrono::seconds>(duration);
    return static_cast<float>(whole.count()) + static_cast<float>((duration - whole).count()) / 1e9f;
}

}
