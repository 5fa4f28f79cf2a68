#pragma once

// For tests: every kind of shape a group may hold, for the layers that
// measure and draw an element's part of a drawing.

#include <string>
#include <vector>

namespace horavanta::platform::testing {

// One kind of shape, to stand in a group of a drawing of 100 x 100 units.
struct ShapeKind {
    const char* what;
    std::string content;
    // librsvg draws it through an offscreen surface, which is measured as
    // a whole.
    bool through_surface { false };
};

[[nodiscard]] std::vector<ShapeKind> every_kind_of_shape();

}
