/*
 * Cuts a face down to the part that the boxes of its markers depend on, and lists which markers
 * those are. marker_ids collects the pivot and glyph marker ids from the elements. marker_drawing
 * marks the elements with those ids and every element referenced by href="#..." or url(#...), then
 * carries each mark up to all ancestors. It then deletes the byte ranges of rendered subtrees that
 * hold nothing marked. The tree and the text must be the same face, because the removal works on
 * the nodes' byte ranges within svg.
 */
#include "core/src/metadata/parser/marker_drawing_internal.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <limits>
#include <unordered_set>
#include <variant>
#include <vector>

#include "platform/svg/svg.h"
#include "platform/xml/ranges.h"

namespace horavanta::core {

namespace {

using platform::xml::Node;

// Elements with no namespace count as SVG as well; see in_svg_namespace.
constexpr std::string_view svg_namespace = "http://www.w3.org/2000/svg";

// What the renderer draws in place; everything else (resources, switches,
// descriptions, unknown elements) stays.
constexpr std::array<std::string_view, 14> rendered_names {
    "g", "a", "svg", "use", "path", "rect", "line", "text", "image", "circle", "ellipse", "polygon", "polyline",
    "foreignObject",
};

// Children of these are drawn only through a reference, or chosen by
// their order.
constexpr std::array<std::string_view, 12> keeping_names {
    "defs", "mask", "marker", "symbol", "filter", "pattern", "clipPath", "linearGradient", "radialGradient",
    "switch", "metadata", "style",
};

bool is_one_of(std::string_view name, std::span<const std::string_view> names)
{
    return std::find(names.begin(), names.end(), name) != names.end();
}

bool in_svg_namespace(const Node& element)
{
    return element.namespace_uri().empty() || element.namespace_uri() == svg_namespace;
}

// Only local_name is compared, so xlink:href counts as href. url(#...) ids are taken from every
// attribute, style included.
void add_references(const Node& element, std::unordered_set<std::string_view>& ids)
{
    for (const auto& attribute : element.attributes()) {
        if (attribute.local_name == "href" && attribute.value.starts_with('#'))
            ids.insert(attribute.value.substr(1));
        for (std::string_view id : platform::svg::url_reference_ids(attribute.value))
            ids.insert(id);
    }
}

}

// A Rotate without a pivot, or a Sprite without glyphs, adds nothing. Ids keep element order, and
// duplicates stay.
std::vector<std::string> marker_ids(const std::vector<ClockElement>& elements)
{
    std::vector<std::string> ids;
    for (const ClockElement& element : elements) {
        if (const auto* rotate = std::get_if<ElementTransform::Rotate>(&element.transform.value)) {
            if (rotate->pivot)
                ids.push_back(*rotate->pivot);
        } else if (const auto& glyphs = std::get<ElementTransform::Sprite>(element.transform.value).glyphs) {
            ids.push_back(glyphs->marker);
        }
    }
    return ids;
}

std::string marker_drawing(
    const platform::xml::Document& document, std::string_view svg, std::span<const std::string> ids)
{
    // The set holds views into ids and into the document's attribute text, so both must outlive
    // it.
    std::unordered_set<std::string_view> needed(ids.begin(), ids.end());
    for (const Node node : document.nodes()) {
        if (!node.is_element())
            continue;
        // Any <style>, at any depth, returns the whole text before anything is cut.
        if (node.local_name() == "style")
            return std::string(svg);
        // References from elements that are removed later still keep their targets.
        add_references(node, needed);
    }

    // Children come after their parents, so walking backwards carries the
    // mark of a needed element up to all its ancestors.
    constexpr std::uint32_t no_parent = std::numeric_limits<std::uint32_t>::max();
    const std::size_t count = document.node_count();
    std::vector<std::uint32_t> parents(count, no_parent);
    std::vector<bool> is_needed(count, false);
    for (const Node node : document.nodes()) {
        if (auto parent = node.parent())
            parents[node.index()] = static_cast<std::uint32_t>(parent->index());
        // Ids count only on elements. A needed node is kept whole, children and all.
        if (const auto id = node.is_element() ? node.attribute("id") : std::nullopt; id && needed.contains(*id))
            is_needed[node.index()] = true;
    }
    std::vector<bool> holds = is_needed;
    for (std::size_t i = count; i-- > 0;) {
        if (holds[i] && parents[i] != no_parent)
            holds[parents[i]] = true;
    }

    // kept[i]: the node stays whatever it holds, as its parent keeps its
    // children or is needed whole. gone[i]: the node lies in a removed
    // subtree.
    std::vector<bool> kept(count, false);
    std::vector<bool> gone(count, false);
    std::vector<bool> keeps_children(count, false);
    std::vector<platform::xml::ByteRange> removed;
    const Node root = document.root();
    for (const Node node : document.nodes()) {
        const std::size_t i = node.index();
        keeps_children[i] = node.is_element() && is_one_of(node.local_name(), keeping_names);
        if (const std::uint32_t p = parents[i]; p != no_parent) {
            // This relies on each parent coming before its children in node order, so gone and
            // kept are already final for p.
            gone[i] = gone[p];
            kept[i] = kept[p] || is_needed[p] || keeps_children[p];
        }
        // The skipped nodes are those already under a removed or kept subtree, non-elements, the
        // root, ancestors of a marked node, and markup from an entity, whose bytes are not in svg
        // as they stand.
        if (gone[i] || kept[i] || !node.is_element() || node == root || holds[i] || node.from_entity())
            continue;
        // Unknown elements and resources stay even when they hold nothing marked.
        if (!in_svg_namespace(node) || !is_one_of(node.local_name(), rendered_names))
            continue;
        // Marking the node gone stops its descendants from being listed too, so the removed ranges
        // never nest.
        gone[i] = true;
        removed.push_back(node.range());
    }
    if (removed.empty())
        return std::string(svg);
    return platform::xml::remove_ranges(svg, removed);
}

}
