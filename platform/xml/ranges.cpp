/*
 * Copies the text without the given ranges, walking them in start order with a cursor at the end
 * of the last removal.
 */
#include "platform/xml/ranges.h"

#include <algorithm>

namespace horavanta::platform::xml {

std::string remove_ranges(std::string_view text, std::span<const ByteRange> sorted_ranges)
{
    std::string out;
    out.reserve(text.size());
    std::size_t cursor = 0;
    for (const auto& range : sorted_ranges) {
        if (range.start < cursor || range.start > text.size())
            continue;
        out.append(text.substr(cursor, range.start - cursor));
        // Clamped to the text: {8,20} on ten bytes leaves the cursor at 10, so nothing follows.
        cursor = std::min(range.end, text.size());
    }
    if (cursor < text.size())
        out.append(text.substr(cursor));
    return out;
}

}
