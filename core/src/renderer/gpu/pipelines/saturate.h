#pragma once

// Float to integer conversions for pixel counts, indices and frame numbers.
// A plain cast of NaN or of a value out of range is undefined behaviour;
// these give 0 for NaN and the nearest limit otherwise.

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

}
