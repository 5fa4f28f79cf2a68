#pragma once

// A colour of three 8-bit channels, the value every colour of a face and of
// its settings is held in.

#include <cstdint>

namespace horavanta::core {

// Text form "#rrggbb" (see parse_hex_color and format_hex_color).
struct Rgb {
    std::uint8_t red { 0 };
    std::uint8_t green { 0 };
    std::uint8_t blue { 0 };

    bool operator==(const Rgb&) const = default;
};

}
