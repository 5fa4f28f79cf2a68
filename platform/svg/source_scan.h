#pragma once

// What the SVG layer reads of a drawing's source text itself, beside
// librsvg: element kinds by id, the root's start tag, and the non-rendering
// parts whose ids must not shadow drawn elements. Internal to the SVG layer.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace horavanta::platform::svg::detail {

struct ByteRange {
    std::size_t begin { 0 };
    std::size_t end { 0 };
};

struct SourceScan {
    // From the root's '<' to the end of its start tag.
    ByteRange root_tag;
    // Local name of the first element in document order with each id,
    // outside the hidden ranges.
    std::unordered_map<std::string, std::string> element_names;
    // `metadata` elements and elements of a namespace other than the
    // root's, outermost ones only, in document order.
    std::vector<ByteRange> hidden;
};

// Scans well-formed XML; none when it does not parse.
[[nodiscard]] std::optional<SourceScan> scan_source(std::string_view text);

// The text with the ranges (sorted, not overlapping) left out.
[[nodiscard]] std::string without_ranges(std::string_view text, const std::vector<ByteRange>& ranges);

struct TagAttribute {
    std::string_view name; // as written, with its prefix
    std::string_view value; // raw, between the quotes
    ByteRange range; // from the name to the closing quote, within the tag
};

// The attributes of one well-formed start tag ("<name ...>" or "<name .../>").
[[nodiscard]] std::vector<TagAttribute> scan_tag_attributes(std::string_view tag);

}
