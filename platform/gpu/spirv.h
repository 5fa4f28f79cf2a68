#pragma once

// Just enough reading of SPIR-V to refuse broken code before a driver sees it
// and to know which entry points a module has.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "platform/base/result.h"

namespace horavanta::platform::gpu {

enum class ExecutionStage : std::uint8_t { Vertex, Fragment, Other };

struct SpirvEntryPoint {
    ExecutionStage stage { ExecutionStage::Other };
    std::string name;
};

// The entry points of a SPIR-V module, in their order. Fails with a short
// reason ("too short", "wrong magic number", "broken instruction at word {}")
// when the words are not a well-formed module.
[[nodiscard]] Result<std::vector<SpirvEntryPoint>> spirv_entry_points(std::span<const std::uint32_t> words);

}
