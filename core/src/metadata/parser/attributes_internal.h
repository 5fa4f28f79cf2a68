#pragma once

// Readers of the attributes that several metadata elements share. Each gives
// its value or the problem text of the element's report line.

#include <optional>
#include <string>
#include <vector>

#include "core/src/metadata/parser/metadata.h"
#include "platform/base/result.h"
#include "platform/xml/xml.h"

namespace horavanta::core::metadata {

// The `id` attribute split at white space, empty pieces dropped. Fails with
// "it needs id" when there is no `id` or it holds only white space.
[[nodiscard]] Result<std::vector<std::string>> read_ids(const platform::xml::Node& element);

// The `fade` attribute as a whole number of milliseconds (an optional '+'
// and decimal digits, white space around them ignored); none without a
// `fade` attribute. Fails with "fade must be a whole number of milliseconds,
// got '{}'".
[[nodiscard]] Result<std::optional<FadeTime>> parse_fade(const platform::xml::Node& element);

// The `glyphs` attribute as written (empty is accepted). Fails with
// "glyphs, the prefix of the frames, is missing".
[[nodiscard]] Result<std::string> read_glyphs_prefix(const platform::xml::Node& element);

// The point of `center-x` and `center-y` as written (view-box units), or none
// when neither is given. Fails with "{} must be a number, got '{}'" or
// "center-x and center-y must be given together".
[[nodiscard]] Result<std::optional<DrawingPoint>> read_center(const platform::xml::Node& element);

}
