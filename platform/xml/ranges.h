#pragma once

// Rewriting an XML text by the byte ranges of its nodes (xml.h).

#include <span>
#include <string>
#include <string_view>

#include "platform/xml/xml.h"

namespace horavanta::platform::xml {

// The text without the ranges, which are sorted by start. A range that starts
// inside one already removed (a nested element, or another node of the same
// entity reference) is skipped; a range reaching past the text ends with it.
[[nodiscard]] std::string remove_ranges(std::string_view text, std::span<const ByteRange> sorted_ranges);

}
