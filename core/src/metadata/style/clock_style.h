#pragma once

// The evaluated look of a face at one moment: which groups are hidden and
// which are recoloured. Plain values, safe to copy to worker threads.

#include <string>
#include <variant>
#include <vector>

#include "core/src/settings/settings.h"

namespace horavanta::core {

// Replaces every colour of the target's groups with one colour.
struct RecolorFill {
    Rgb color;

    bool operator==(const RecolorFill&) const = default;
};

// Moves the colours of the target's groups from the colour they are drawn in
// (`from`) towards the colour they are to have (`to`).
struct RecolorTint {
    Rgb from;
    Rgb to;

    bool operator==(const RecolorTint&) const = default;
};

// One recolouring of a list of groups, named by their ids.
struct RecolorTarget {
    std::vector<std::string> ids;
    std::variant<RecolorFill, RecolorTint> change;

    bool operator==(const RecolorTarget&) const = default;
};

struct ClockStyle {
    // Ids of the groups to hide, in the order of the entries that hid them.
    std::vector<std::string> hidden;
    // In the order of the entries that made them.
    std::vector<RecolorTarget> targets;

    bool operator==(const ClockStyle&) const = default;
};

}
