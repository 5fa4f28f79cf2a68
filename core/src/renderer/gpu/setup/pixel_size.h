#pragma once

// FIXME: stands in for the shared pixel size of the GPU objects' header
// until that lands; remove then.

#include <cstdint>

namespace horavanta::core {

struct PixelSize {
    std::uint32_t width { 0 };
    std::uint32_t height { 0 };
    bool operator==(const PixelSize&) const = default;
};

}
