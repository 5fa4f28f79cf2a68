// libFuzzer entry: arbitrary bytes through the XML reader. A text that does
// not parse is an expected result; a crash, a sanitizer report or a tree
// whose ranges do not fit its text is a bug.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/base/verify.h"
#include "platform/xml/xml.h"

namespace {

namespace xml = horavanta::platform::xml;
using horavanta::verify;

// A range fits when it is not reversed and ends at or before size; an empty range at the very end,
// {size, size}, still fits.
bool fits(xml::ByteRange range, std::size_t size) { return range.start <= range.end && range.end <= size; }

// Inclusive at both ends, so a range holds itself, as with a self-closing element whose start tag
// is its whole range.
bool holds(xml::ByteRange outer, xml::ByteRange inner)
{
    return outer.start <= inner.start && inner.end <= outer.end;
}

}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    auto document = xml::Document::parse(text);
    // Refused input is an expected outcome and is not checked further.
    if (!document)
        return 0;
    verify(document->root().is_element(), "the root is an element");
    std::size_t count = 0;
    for (const xml::Node node : document->nodes()) {
        verify(node.index() == count++, "nodes come in index order");
        verify(fits(node.range(), size), "node range within the text");
        if (node.is_element()) {
            verify(holds(node.range(), node.start_tag_range()), "start tag within the element");
            for (const xml::Attribute& attribute : node.attributes()) {
                verify(fits(attribute.range, size) && holds(attribute.range, attribute.value_range),
                    "attribute ranges within the text and the attribute");
                // An element from an entity carries the range of its reference, so its attributes
                // cannot lie inside a start tag in the text.
                if (!node.from_entity())
                    verify(holds(node.start_tag_range(), attribute.range), "attribute within its start tag");
            }
        }
        if (const auto parent = node.parent()) {
            verify(parent->index() < node.index(), "parents come before their children");
            // Skipped when either node came from an entity, since that node's range is a reference
            // and not markup inside the parent.
            if (!node.from_entity() && !parent->from_entity())
                verify(holds(parent->range(), node.range()), "children within their parent");
        }
    }
    // Checks that the walk over nodes() and node_count() agree on the number of nodes.
    verify(count == document->node_count(), "node_count counts the nodes");
    return 0;
}
