#pragma once

// Recolouring a face's drawing: the fill and stroke colours of named groups
// (and the stops of the gradients they paint with) are rewritten in place,
// either to one colour or by moving them in OKLCh from the colour the parts
// are drawn in towards a new one. Everything else is copied byte for byte.

#include <span>
#include <string>
#include <string_view>

#include "core/src/color/recolor_target.h"
#include "platform/base/result.h"

namespace horavanta::core {

// Returns `svg` with the targets applied in order; where two targets reach
// the same colour value the first wins. Targets whose ids are missing are
// warned about and skipped. Without any effective target the text comes back
// unchanged and is not parsed. Fails with "Failed to parse SVG: {}".
[[nodiscard]] Result<std::string> recolor(std::string_view svg, std::span<const RecolorTarget> targets);

}
