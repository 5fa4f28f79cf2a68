#pragma once

// Following the face's style from one drawn moment to the next.

#include <optional>
#include <string>
#include <string_view>

#include "core/src/metadata/formula/formula.h"
#include "core/src/metadata/parser/metadata.h"
#include "core/src/metadata/style/style.h"
#include "core/src/renderer/svg/layers/jobs.h"
#include "platform/base/result.h"

namespace horavanta::core {

// What update_style compares against.
struct StyleState {
    StyleState(std::string face_svg, ClockMetadata metadata);

    std::string face_svg; // after framing to the bounds
    ClockMetadata metadata;
    // None before the first evaluation and after a resize that dropped the
    // preparation of a change.
    std::optional<StyleValues> last_values;
    float last_fraction { DEFAULT_SIZE_FRACTION };
    // Set by a resize: the next evaluation runs even for a style that does
    // not follow the time, and gives a change only when the values differ.
    bool evaluate_again { false };
    // Whether a style or size formula reads the time; fixed for a face.
    bool follows_time { false };
};

// The style at `time`: none when nothing changed (or nothing can change
// since the last evaluation), else the change to prepare, or the recolouring's
// error text. The new values are kept before the look is built, so a look
// that fails is not tried again until the values change once more. A size
// formula that gives NaN counts as no size (the default fraction).
[[nodiscard]] Result<std::optional<StyleChange>> update_style(StyleState& state, const ClockTime& time);

// A face's state as its set-up makes it, and its first style.
struct FirstStyle {
    StyleState state;
    StyleChange change;
};

// The metadata of `svg` read with `settings`, the drawing framed to its
// bounds, and the style at `time`. Fails with the texts of parse_metadata,
// apply_bounds and update_style.
[[nodiscard]] Result<FirstStyle> first_style(std::string_view svg, const Settings& settings, const ClockTime& time);

}
