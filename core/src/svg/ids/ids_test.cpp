/*
 * Checks find_drawing_element on one document holding horavanta blocks in several places: with and
 * without a prefix, before and after the drawing, and nested in a group. The document also has an
 * SVG metadata element.
 */
#include "core/src/svg/ids/ids.h"

#include <optional>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

namespace horavanta::core {
namespace {

using platform::xml::Document;

TEST(FindDrawingElement, SkipsTheMetadataBlocksWhereverTheyStand)
{
    // The rects tell by their width which element was found.
    auto document = Document::parse(
        "<svg><metadata><horavanta><fill id=\"a\"/><g><rect id=\"deep\"/></g></horavanta></metadata>"
        "<rect id=\"a\" width=\"1\"/><rect id=\"a\" width=\"2\"/>"
        "<h:horavanta xmlns:h=\"urn:h\"><show id=\"b\"/></h:horavanta><rect id=\"b\" width=\"3\"/>"
        "<metadata><rect id=\"c\" width=\"4\"/></metadata>"
        "<rect xmlns:x=\"urn:x\" x:id=\"d\"/>"
        "<g><horavanta><show id=\"e\"/></horavanta></g></svg>");
    ASSERT_TRUE(document.has_value()) << document.error();
    struct Case {
        std::string_view id;
        std::optional<std::string_view> width;
    };
    // "a" finds the first of two drawing rects, not the block's fill. "deep" and "e" exist only
    // inside blocks. "d" is only a prefixed x:id, which is no plain id.
    const std::vector<Case> cases {
        { "a", "1" },
        { "b", "3" },
        // An SVG metadata element outside a block is left to the callers.
        { "c", "4" },
        { "deep", std::nullopt },
        { "d", std::nullopt },
        { "e", std::nullopt },
    };
    for (const auto& test : cases) {
        auto element = find_drawing_element(*document, test.id);
        ASSERT_EQ(element.has_value(), test.width.has_value()) << test.id;
        if (element) {
            EXPECT_EQ(element->attribute("width"), test.width) << test.id;
        }
    }
}

}
}
