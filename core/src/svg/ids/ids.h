#pragma once

// Finding the drawing's elements by id. A face's metadata entries carry the
// ids of the groups they act on, so a plain search by id would find the entry
// itself wherever the metadata block comes before the drawing.

#include <optional>
#include <string_view>
#include <vector>

#include "platform/xml/xml.h"

namespace horavanta::core {

// By node index: whether the node is a `horavanta` element (any namespace),
// a face's metadata block, or lies inside one.
[[nodiscard]] std::vector<bool> metadata_block_nodes(const platform::xml::Document& document);

// The first element in document order, outside every metadata block, whose
// plain `id` attribute equals `id`; nullopt when none has it.
[[nodiscard]] std::optional<platform::xml::Node> find_drawing_element(
    const platform::xml::Document& document, std::string_view id);

}
