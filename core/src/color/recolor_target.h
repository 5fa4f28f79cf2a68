#pragma once

// What a recolouring of a face's drawing asks for: the style evaluation makes
// these, the SVG recolouring applies them.

#include <string>
#include <variant>
#include <vector>

#include "core/src/color/rgb.h"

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

}
