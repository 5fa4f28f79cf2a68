#include "core/src/svg/ids/ids.h"

namespace horavanta::core {

std::vector<bool> metadata_block_nodes(const platform::xml::Document& document)
{
    // Parents come before their children, so one pass marks every node
    // inside a block without walking up from each.
    std::vector<bool> inside(document.node_count(), false);
    for (auto node : document.nodes()) {
        auto parent = node.parent();
        inside[node.index()]
            = (parent && inside[parent->index()]) || (node.is_element() && node.local_name() == "horavanta");
    }
    return inside;
}

std::optional<platform::xml::Node> find_drawing_element(const platform::xml::Document& document, std::string_view id)
{
    auto in_block = metadata_block_nodes(document);
    for (auto node : document.nodes()) {
        if (node.is_element() && !in_block[node.index()] && node.attribute("id") == id)
            return node;
    }
    return std::nullopt;
}

}
