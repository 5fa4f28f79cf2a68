#pragma once

// What the file layer's platform halves share.

#include <cstdint>
#include <optional>

#include "platform/file/file.h"

namespace horavanta::platform::file {

// "it is larger than 64 MiB", with " (67108865 bytes)" when the size is
// known.
[[nodiscard]] FileError too_large(std::uint64_t max_bytes, std::optional<std::uint64_t> size);

}
