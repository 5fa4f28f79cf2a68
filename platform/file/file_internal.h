#pragma once

// What the file layer's platform halves share.

#include <cstdint>
#include <optional>
#include <string>

#include "platform/file/file.h"

namespace horavanta::platform::file {

// "it is larger than 64 MiB", with " (67108865 bytes)" when the size is
// known.
[[nodiscard]] FileError too_large(std::uint64_t max_bytes, std::optional<std::uint64_t> size);

// A file of a kind that is neither read nor written, for `reason`.
[[nodiscard]] FileError not_regular(std::string reason);

// A symbolic link where links are refused, found by name or by an open
// that does not follow it.
[[nodiscard]] FileError symbolic_link();

}
