#pragma once

// Cutting a face's SVG text into the texts of its still layers: the stack of
// images that the moving elements are drawn between. Every layer is the
// whole text with shapes removed, so each is a complete document with the
// coordinates of the whole drawing.

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "platform/base/result.h"
#include "platform/xml/xml.h"

namespace horavanta::core {

// What places one visible element in the stack of layers.
struct LayerAnchor {
    // Matches the element whose id is exactly `id`.
    struct Id {
        std::string id;
        bool operator==(const Id&) const = default;
    };
    // Matches an element whose id is `prefix`, '_' and one or more ASCII
    // digits, nothing else (a frame of a sprite or glyph set).
    struct FramePrefix {
        std::string prefix;
        bool operator==(const FramePrefix&) const = default;
    };

    LayerAnchor(Id anchor)
        : value(std::move(anchor))
    {
    }
    LayerAnchor(FramePrefix anchor)
        : value(std::move(anchor))
    {
    }

    // Whether an element with this id is matched.
    [[nodiscard]] bool matches(std::string_view id) const;
    // The id or the prefix.
    [[nodiscard]] std::string_view text() const;

    std::variant<Id, FramePrefix> value;
    bool operator==(const LayerAnchor&) const = default;
};

// One entry per layer: absent where nothing is to be drawn in that part of
// the stack. Every present entry is a complete document.
using LayerTexts = std::vector<std::optional<std::string>>;

// Cuts `svg` into (anchors + 1) layer texts: entry 0 lies under the first
// anchor's element, entry i between anchors i-1 and i, the last above the
// last anchor. Entry 0 is always present, also with no shape in it; every
// other entry is present only when a shape lies in it. Elements whose id is
// in `excluded_ids` or is a frame id of one of `frame_prefixes` are cut out
// of every layer; an excluded root leaves entry 0 with the root and its
// structure but no shape, and every other entry absent. Fails only when
// `svg` is no XML document: "Failed to parse SVG: {}".
[[nodiscard]] Result<LayerTexts> split_layers(std::string_view svg, std::span<const std::string> excluded_ids,
    std::span<const std::string> frame_prefixes, std::span<const LayerAnchor> anchors);

// The first element in document order, outside every `metadata` element and
// every `horavanta` block, that the anchor matches (by its plain `id`
// attribute); nullopt when none does.
[[nodiscard]] std::optional<platform::xml::Node> find_element_by_id(
    const platform::xml::Document& document, const LayerAnchor& anchor);

// Whether `id` is `prefix`, '_' and one or more ASCII digits.
[[nodiscard]] bool is_frame_id(std::string_view id, std::string_view prefix);

}
