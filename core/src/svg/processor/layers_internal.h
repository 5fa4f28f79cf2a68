#pragma once

// The steps of the layer cut, for the cut itself and its tests.

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/src/svg/processor/layers.h"
#include "platform/xml/xml.h"

namespace horavanta::core {

// Whether the element is one drawable shape of a layer: a use, path, rect,
// line, text, image, circle, ellipse, polygon or polyline that lies in no
// resource (defs, mask, style, marker, symbol, filter, pattern, clipPath,
// metadata, gradients) and in no other shape.
[[nodiscard]] bool is_drawable(platform::xml::Node element);

// Whether the element is cut out of every layer: its plain `id` is one of
// `excluded_ids` or a frame id of one of `frame_prefixes`.
[[nodiscard]] bool is_excluded_element(platform::xml::Node element, std::span<const std::string> excluded_ids,
    std::span<const std::string> frame_prefixes);

// The ranges of every excluded element (the metadata block included),
// sorted by start, then by end.
[[nodiscard]] std::vector<platform::xml::ByteRange> excluded_ranges(const platform::xml::Document& document,
    std::span<const std::string> excluded_ids, std::span<const std::string> frame_prefixes);

// The ranges of the drawable elements in document order, leaving out those
// that lie inside one of `excluded` (sorted as excluded_ranges gives them).
[[nodiscard]] std::vector<platform::xml::ByteRange> drawable_ranges(
    const platform::xml::Document& document, std::span<const platform::xml::ByteRange> excluded);

// The (anchors + 1) parts of the text between the anchors' elements, in
// anchor order; an anchor not found, or found before the previous one, gives
// an empty part.
[[nodiscard]] std::vector<platform::xml::ByteRange> cut_ranges(
    const platform::xml::Document& document, std::span<const LayerAnchor> anchors, std::size_t text_length);

struct PartitionedRanges {
    std::vector<platform::xml::ByteRange> inside;
    std::vector<platform::xml::ByteRange> outside;
};

// Splits `ranges` into those that lie inside `cut` and the others, each in
// the given order.
[[nodiscard]] PartitionedRanges partition_ranges(
    std::span<const platform::xml::ByteRange> ranges, platform::xml::ByteRange cut);

// One layer text per cut range: the text without the excluded ranges and
// without the drawables outside the cut; absent when no drawable lies inside
// the cut, except for the first.
[[nodiscard]] LayerTexts layer_texts(std::string_view text, std::span<const platform::xml::ByteRange> excluded,
    std::span<const platform::xml::ByteRange> drawables, std::span<const platform::xml::ByteRange> cuts);

}
