#pragma once

// Reading the metadata block of a face.

#include <string_view>

#include "core/src/metadata/parser/metadata.h"
#include "core/src/settings/settings.h"
#include "platform/base/result.h"

namespace horavanta::core {

// Parses the `horavanta` block of the face `svg` with the face's effective
// `settings` (which supply the option values and the background colour).
// Every formula is compiled and checked at midnight; problems are collected
// and returned together as "Errors in the clock metadata:" with one line per
// problem (a bad size, bad bounds, then each offending child in document
// order), or, for bad `option` elements, one line per option alone. Other
// failures are returned alone: "Failed to parse SVG: {}" for a text that is
// no XML document (external entities, entity amplification and the like
// included) or "Failed to parse SVG: the face is saved as {}; faces are
// UTF-8" for a UTF-16 or UTF-32 text (a UTF-8 byte-order mark is skipped),
// then the first problem of framing the drawing, the first thing the framed
// drawing holds that cannot be drawn (platform::svg::check_drawing's text:
// its size, too much text, a font size past what text is laid out at), and
// the first problem of its view box or of the pivot and glyph markers. A face
// without a block is a still picture: empty metadata with the background of
// the settings, its drawing checked all the same.
[[nodiscard]] Result<ClockMetadata> parse_metadata(std::string_view svg, const Settings& settings);

}
