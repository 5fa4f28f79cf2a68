#include "core/src/svg/processor/layers.h"
#include "core/src/svg/processor/layers_internal.h"

#include <algorithm>
#include <array>

#include <fmt/format.h>

#include "core/src/svg/ids/ids.h"
#include "platform/xml/ranges.h"

namespace horavanta::core {

using platform::xml::ByteRange;

namespace {

using platform::xml::Document;
using platform::xml::Node;

constexpr std::array<std::string_view, 10> drawable_names {
    "use", "path", "rect", "line", "text", "image", "circle", "ellipse", "polygon", "polyline",
};

constexpr std::array<std::string_view, 11> resource_names {
    "defs", "mask", "style", "marker", "symbol", "filter", "pattern", "clipPath", "metadata", "linearGradient",
    "radialGradient",
};

bool is_one_of(std::string_view name, std::span<const std::string_view> names)
{
    return std::find(names.begin(), names.end(), name) != names.end();
}

bool is_drawable_name(std::string_view name) { return is_one_of(name, drawable_names); }

// Shapes inside resources and inside other shapes are no shapes of their own.
bool hides_shapes(std::string_view name) { return is_one_of(name, resource_names) || is_drawable_name(name); }

std::optional<std::string_view> plain_id(Node element) { return element.attribute("id"); }

bool range_less(const ByteRange& a, const ByteRange& b)
{
    return a.start != b.start ? a.start < b.start : a.end < b.end;
}

}

bool is_frame_id(std::string_view id, std::string_view prefix)
{
    if (id.size() < prefix.size() + 2 || !id.starts_with(prefix) || id[prefix.size()] != '_')
        return false;
    auto digits = id.substr(prefix.size() + 1);
    return std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; });
}

bool LayerAnchor::matches(std::string_view id) const
{
    if (const auto* exact = std::get_if<Id>(&value))
        return id == exact->id;
    return is_frame_id(id, std::get<FramePrefix>(value).prefix);
}

std::string_view LayerAnchor::text() const
{
    if (const auto* exact = std::get_if<Id>(&value))
        return exact->id;
    return std::get<FramePrefix>(value).prefix;
}

std::optional<Node> find_element_by_id(const Document& document, const LayerAnchor& anchor)
{
    // Parents come before their children, so one pass marks every element
    // inside a metadata element without walking up from each.
    auto in_block = metadata_block_nodes(document);
    std::vector<bool> in_metadata(document.node_count(), false);
    for (auto node : document.nodes()) {
        if (!node.is_element())
            continue;
        auto parent = node.parent();
        bool hidden = node.local_name() == "metadata" || in_block[node.index()] || (parent && in_metadata[parent->index()]);
        in_metadata[node.index()] = hidden;
        if (hidden)
            continue;
        auto id = plain_id(node);
        if (id && anchor.matches(*id))
            return node;
    }
    return std::nullopt;
}

bool is_drawable(Node element)
{
    if (!element.is_element() || !is_drawable_name(element.local_name()))
        return false;
    for (auto ancestor = element.parent(); ancestor; ancestor = ancestor->parent()) {
        if (hides_shapes(ancestor->local_name()))
            return false;
    }
    return true;
}

bool is_excluded_element(Node element, std::span<const std::string> excluded_ids,
    std::span<const std::string> frame_prefixes)
{
    auto id = plain_id(element);
    if (!id)
        return false;
    if (std::find(excluded_ids.begin(), excluded_ids.end(), *id) != excluded_ids.end())
        return true;
    return std::any_of(frame_prefixes.begin(), frame_prefixes.end(),
        [&](const std::string& prefix) { return is_frame_id(*id, prefix); });
}

std::vector<ByteRange> excluded_ranges(const Document& document, std::span<const std::string> excluded_ids,
    std::span<const std::string> frame_prefixes)
{
    std::vector<ByteRange> ranges;
    for (auto node : document.nodes()) {
        if (node.is_element() && is_excluded_element(node, excluded_ids, frame_prefixes))
            ranges.push_back(node.range());
    }
    std::sort(ranges.begin(), ranges.end(), range_less);
    return ranges;
}

std::vector<ByteRange> drawable_ranges(const Document& document, std::span<const ByteRange> excluded)
{
    // hidden[i]: node i lies inside a resource or a shape. Computed from the
    // parent's entry, which comes first, so deep documents stay linear.
    std::vector<bool> hidden(document.node_count(), false);
    std::vector<ByteRange> ranges;
    std::size_t next_excluded = 0;
    std::size_t excluded_end = 0; // the furthest end of the excluded ranges started so far
    bool any_excluded = false;
    for (auto node : document.nodes()) {
        if (!node.is_element())
            continue;
        auto parent = node.parent();
        bool inside = parent && (hidden[parent->index()] || hides_shapes(parent->local_name()));
        hidden[node.index()] = inside;
        if (inside || !is_drawable_name(node.local_name()))
            continue;
        auto range = node.range();
        // Drawables come in ascending start, so the excluded ranges that start
        // at or before this one are a growing prefix of the sorted list.
        while (next_excluded < excluded.size() && excluded[next_excluded].start <= range.start) {
            excluded_end = any_excluded ? std::max(excluded_end, excluded[next_excluded].end)
                                        : excluded[next_excluded].end;
            any_excluded = true;
            ++next_excluded;
        }
        if (any_excluded && range.end <= excluded_end)
            continue;
        ranges.push_back(range);
    }
    return ranges;
}

std::vector<ByteRange> cut_ranges(const Document& document, std::span<const LayerAnchor> anchors, std::size_t text_length)
{
    std::vector<ByteRange> cuts;
    cuts.reserve(anchors.size() + 1);
    std::size_t cursor = 0;
    for (const auto& anchor : anchors) {
        if (auto element = find_element_by_id(document, anchor)) {
            auto range = element->range();
            cuts.push_back({ cursor, std::max(range.start, cursor) });
            cursor = std::max(cursor, range.end);
        } else {
            cuts.push_back({ cursor, cursor });
        }
    }
    cuts.push_back({ cursor, std::max(cursor, text_length) });
    return cuts;
}

PartitionedRanges partition_ranges(std::span<const ByteRange> ranges, ByteRange cut)
{
    PartitionedRanges parts;
    for (const auto& range : ranges) {
        if (range.start >= cut.start && range.end <= cut.end)
            parts.inside.push_back(range);
        else
            parts.outside.push_back(range);
    }
    return parts;
}

LayerTexts layer_texts(std::string_view text, std::span<const ByteRange> excluded, std::span<const ByteRange> drawables,
    std::span<const ByteRange> cuts)
{
    LayerTexts layers;
    layers.reserve(cuts.size());
    for (std::size_t i = 0; i < cuts.size(); ++i) {
        auto parts = partition_ranges(drawables, cuts[i]);
        if (i > 0 && parts.inside.empty()) {
            layers.emplace_back();
            continue;
        }
        std::vector<ByteRange> removed(excluded.begin(), excluded.end());
        removed.insert(removed.end(), parts.outside.begin(), parts.outside.end());
        std::sort(removed.begin(), removed.end(), range_less);
        layers.emplace_back(platform::xml::remove_ranges(text, removed));
    }
    return layers;
}

namespace {

// Layer 0 of a drawing whose root the layers cannot keep: it still lies under
// the elements and gives the drawing its size, so it keeps the root and draws
// nothing. An excluded root keeps its structure (a style sheet may size it);
// a root that is itself a shape keeps its start and end tags alone.
std::string empty_layer(
    std::string_view text, const Document& document, bool root_excluded, std::span<const ByteRange> excluded)
{
    const Node root = document.root();
    const ByteRange range = root.range();
    if (root_excluded && !is_drawable(root)) {
        std::vector<ByteRange> removed(excluded.begin(), excluded.end());
        std::erase(removed, range);
        const auto drawables = drawable_ranges(document, removed);
        removed.insert(removed.end(), drawables.begin(), drawables.end());
        std::sort(removed.begin(), removed.end(), range_less);
        return platform::xml::remove_ranges(text, removed);
    }
    const ByteRange start_tag = root.start_tag_range();
    if (start_tag.end >= range.end)
        return std::string(text);
    // The content ends where the end tag's '<' is; the tag holds no other.
    const std::size_t end_tag = text.rfind('<', range.end - 1);
    return platform::xml::remove_ranges(text, std::vector<ByteRange> { { start_tag.end, end_tag } });
}

}

Result<LayerTexts> split_layers(std::string_view svg, std::span<const std::string> excluded_ids,
    std::span<const std::string> frame_prefixes, std::span<const LayerAnchor> anchors)
{
    auto document = Document::parse(svg, { std::nullopt, true });
    if (document.is_error())
        return error(fmt::format("Failed to parse SVG: {}", document.error()));
    auto excluded = excluded_ranges(*document, excluded_ids, frame_prefixes);
    auto drawables = drawable_ranges(*document, excluded);
    auto cuts = cut_ranges(*document, anchors, svg.size());
    auto layers = layer_texts(svg, excluded, drawables, cuts);
    // A layer that removes the root element keeps only the prolog, which no
    // parser reads as a document. Such a layer above the first element draws
    // nothing and is absent; layer 0 becomes an empty drawing of the same
    // size. The root goes when it is excluded, or when it is itself a shape
    // outside the cut.
    const ByteRange root = document->root().range();
    const bool root_excluded = std::binary_search(excluded.begin(), excluded.end(), root, range_less);
    const bool root_is_shape = is_drawable(document->root());
    for (std::size_t i = 0; i < layers.size(); ++i) {
        const bool root_in_cut = root.start >= cuts[i].start && root.end <= cuts[i].end;
        if (!root_excluded && (!root_is_shape || root_in_cut))
            continue;
        if (i == 0)
            layers[i] = empty_layer(svg, *document, root_excluded, excluded);
        else
            layers[i].reset();
    }
    return layers;
}

}
