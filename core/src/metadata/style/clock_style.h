#pragma once

// The evaluated look of a face at one moment: which groups are hidden and
// which are recoloured. Plain values, safe to copy to worker threads.

#include <string>
#include <vector>

#include "core/src/color/recolor_target.h"

namespace horavanta::core {

struct ClockStyle {
    // Ids of the groups to hide, in the order of the entries that hid them.
    std::vector<std::string> hidden;
    // In the order of the entries that made them.
    std::vector<RecolorTarget> targets;

    bool operator==(const ClockStyle&) const = default;
};

}
