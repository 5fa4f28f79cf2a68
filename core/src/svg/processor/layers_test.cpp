/*
 * Tests of the layer cut through split_layers and its steps. Each case feeds SVG text with
 * anchors, excluded ids and frame prefixes, and compares the whole list of layer texts, byte for
 * byte, with the expected one. Separate cases check how find_element_by_id matches and which
 * elements is_drawable counts.
 */
#include "core/src/svg/processor/layers_internal.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace horavanta::core {
namespace {

using platform::xml::ByteRange;
using platform::xml::Document;

using Layers = std::vector<std::optional<std::string>>;

// A failed split fails the test and gives no layers. Otherwise every present layer must parse
// again as a document, so a cut that left broken XML behind shows up here as well as in the
// comparison.
Layers split(std::string_view svg, std::vector<LayerAnchor> anchors, std::vector<std::string> excluded = {},
    std::vector<std::string> prefixes = {})
{
    auto layers = split_layers(svg, excluded, prefixes, anchors);
    EXPECT_TRUE(layers.has_value()) << layers.error();
    if (!layers.has_value())
        return {};
    for (const auto& layer : *layers) {
        if (layer) {
            auto document = Document::parse(*layer);
            EXPECT_TRUE(document.has_value()) << "layer is no document: " << *layer;
        }
    }
    return *layers;
}

// Shared input for the cases below. The path in defs is a resource and stays in every layer. r0,
// the path in a, c1, the use and e3 are the drawable shapes, and b and c are empty groups, so
// nothing lies between them.
constexpr std::string_view stack = "<?xml version=\"1.0\"?>\n<!-- face -->\n<svg>\n"
                                   "  <defs><path id=\"p\" d=\"M0\"/></defs>\n"
                                   "  <rect id=\"r0\"/>\n"
                                   "  <g id=\"a\"><path/></g>\n"
                                   "  <circle id=\"c1\"/> <use href=\"#p\"/>\n"
                                   "  <g id=\"b\"/>\n"
                                   "  <g id=\"c\"/>\n"
                                   "  <g><ellipse id=\"e3\"/></g>\n"
                                   "</svg>\n";

TEST(SplitLayers, AnchorsCutTheShapesIntoLayersKeepingTheStructure)
{
    // Three anchors give four layers: r0 lies under a, c1 and the use lie between a and b, nothing
    // lies between b and c so entry 2 is absent, and e3 lies above c. A removed shape leaves its
    // surrounding whitespace behind, hence the lines that hold only spaces.
    auto layers = split(stack, { LayerAnchor::Id { "a" }, LayerAnchor::Id { "b" }, LayerAnchor::Id { "c" } });
    const std::string prolog = "<?xml version=\"1.0\"?>\n<!-- face -->\n<svg>\n  <defs><path id=\"p\" d=\"M0\"/></defs>\n";
    // The anchors' own shapes are drawn by their elements, so no layer keeps them.
    const Layers expected {
        prolog + "  <rect id=\"r0\"/>\n  <g id=\"a\"></g>\n   \n  <g id=\"b\"/>\n  <g id=\"c\"/>\n  <g></g>\n</svg>\n",
        prolog + "  \n  <g id=\"a\"></g>\n  <circle id=\"c1\"/> <use href=\"#p\"/>\n  <g id=\"b\"/>\n"
                 "  <g id=\"c\"/>\n  <g></g>\n</svg>\n",
        std::nullopt,
        prolog + "  \n  <g id=\"a\"></g>\n   \n  <g id=\"b\"/>\n  <g id=\"c\"/>\n  <g><ellipse id=\"e3\"/></g>\n"
                 "</svg>\n",
    };
    EXPECT_EQ(layers, expected);
}

TEST(SplitLayers, NoAnchorsKeepsEverythingButTheExcludedElements)
{
    // With no anchors there is a single layer. Excluding a removes the group together with its
    // path, and excluding c1 removes the circle but keeps the use beside it.
    auto layers = split(stack, {}, { "a", "c1" });
    const Layers expected {
        "<?xml version=\"1.0\"?>\n<!-- face -->\n<svg>\n  <defs><path id=\"p\" d=\"M0\"/></defs>\n"
        "  <rect id=\"r0\"/>\n  \n   <use href=\"#p\"/>\n  <g id=\"b\"/>\n  <g id=\"c\"/>\n"
        "  <g><ellipse id=\"e3\"/></g>\n</svg>\n",
    };
    EXPECT_EQ(layers, expected);
}

TEST(SplitLayers, MissingAndOutOfOrderAnchorsGiveEmptyLayers)
{
    // The rect lies between a and b and the line lies after b, so the layer that holds each shape
    // shows where the cut ranges were placed.
    constexpr std::string_view svg = "<svg><g id=\"a\"/><rect/><g id=\"b\"/><line/></svg>";
    struct Case {
        std::vector<LayerAnchor> anchors;
        Layers expected;
    };
    // Each case gives anchors + 1 entries, and entry 0 is present even when empty. With anchors b
    // then a, the cut for a is empty and the last layer starts after b, so the rect is not drawn
    // twice. With a twice, the rect and the line both fall after the second cut.
    const std::vector<Case> cases {
        // The first anchor is missing: layer 0 keeps only the structure.
        { { LayerAnchor::Id { "none" }, LayerAnchor::Id { "b" } },
            { "<svg><g id=\"a\"/><g id=\"b\"/></svg>", "<svg><g id=\"a\"/><rect/><g id=\"b\"/></svg>",
                "<svg><g id=\"a\"/><g id=\"b\"/><line/></svg>" } },
        // A missing middle anchor: its shapes go to the next anchor found.
        { { LayerAnchor::Id { "a" }, LayerAnchor::Id { "none" }, LayerAnchor::Id { "b" } },
            { "<svg><g id=\"a\"/><g id=\"b\"/></svg>", std::nullopt, "<svg><g id=\"a\"/><rect/><g id=\"b\"/></svg>",
                "<svg><g id=\"a\"/><g id=\"b\"/><line/></svg>" } },
        // An anchor before the previous one has an empty cut.
        { { LayerAnchor::Id { "b" }, LayerAnchor::Id { "a" } },
            { "<svg><g id=\"a\"/><rect/><g id=\"b\"/></svg>", std::nullopt,
                "<svg><g id=\"a\"/><g id=\"b\"/><line/></svg>" } },
        // Two anchors with nothing between them.
        { { LayerAnchor::Id { "a" }, LayerAnchor::Id { "a" } },
            { "<svg><g id=\"a\"/><g id=\"b\"/></svg>", std::nullopt,
                "<svg><g id=\"a\"/><rect/><g id=\"b\"/><line/></svg>" } },
    };
    for (const auto& test : cases)
        EXPECT_EQ(split(svg, test.anchors), test.expected);
}

TEST(SplitLayers, LayersWithoutTheRootAreAbsentAndLayerZeroKeepsAnEmptyRoot)
{
    constexpr std::string_view prolog = "<?xml version=\"1.0\"?>\n<!-- face -->\n";
    struct Case {
        std::string svg;
        std::vector<LayerAnchor> anchors;
        std::vector<std::string> excluded;
        Layers expected;
    };
    const std::string styled_root = "<svg id=\"face\" width=\"40\"><style>svg{height:20px}</style>";
    // An excluded root keeps its tags and non-shape children such as the style in layer 0, while
    // every shape is gone and every later entry is absent. In the first case the excluded b inside
    // a is removed too, leaving a empty.
    const std::vector<Case> cases {
        // A style that hides the whole drawing: layer 0 keeps the root and its
        // structure, so that it has the drawing's size and shows nothing.
        { std::string(prolog) + styled_root + "<rect/><g id=\"a\"><g id=\"b\"/></g><path/></svg>\n",
            { LayerAnchor::Id { "a" } }, { "face", "b" },
            { std::string(prolog) + styled_root + "<g id=\"a\"></g></svg>\n", std::nullopt } },
        { std::string(prolog) + "<svg id=\"face\"><rect/></svg>", {}, { "face" },
            { std::string(prolog) + "<svg id=\"face\"></svg>" } },
        // An element that names the root.
        { std::string(prolog) + "<svg id=\"hand\"><rect/></svg>", { LayerAnchor::Id { "hand" } }, { "hand" },
            { std::string(prolog) + "<svg id=\"hand\"></svg>", std::nullopt } },
        // A root that is itself a shape lies in no cut once an anchor is inside it.
        { std::string(prolog) + "<text><tspan id=\"t\"/></text>", { LayerAnchor::Id { "t" } }, {},
            { std::string(prolog) + "<text></text>", std::nullopt } },
        { std::string(prolog) + "<rect/>", {}, {}, { std::string(prolog) + "<rect/>" } },
    };
    for (const auto& test : cases)
        EXPECT_EQ(split(test.svg, test.anchors, test.excluded), test.expected) << test.svg;
}

TEST(SplitLayers, ShapeHoldingAnAnchorLiesInNoLayer)
{
    // The text holds the anchor tspan, so it lies in neither cut. Layer 0 keeps only the root, and
    // layer 1 only the rect after the anchor.
    auto layers = split("<svg><text>a<tspan id=\"t\">b</tspan></text><rect/></svg>", { LayerAnchor::Id { "t" } });
    const Layers expected { "<svg></svg>", "<svg><rect/></svg>" };
    EXPECT_EQ(layers, expected);
}

TEST(SplitLayers, ExcludedFramesAndNestedExclusionsAreRemovedOnce)
{
    // y lies inside x. The frame prefix hours matches only hours_07: hours_ has no digits and
    // hours_7b has a letter after them, so both stay.
    constexpr std::string_view svg = "<svg><g id=\"x\"><g id=\"y\"><rect/></g><path/></g>"
                                     "<path id=\"hours_07\"/><path id=\"hours_\"/><path id=\"hours_7b\"/></svg>";
    // Removing x already takes y and its rect with it, and the single layer shows that the nested
    // range removed nothing beyond that.
    auto layers = split(svg, {}, { "x", "y" }, { "hours" });
    const Layers expected { "<svg><path id=\"hours_\"/><path id=\"hours_7b\"/></svg>" };
    EXPECT_EQ(layers, expected);
}

TEST(SplitLayers, ExclusionsReachIntoTheMetadataBlock)
{
    // Anchors never look inside metadata, but excluded ids do.
    constexpr std::string_view svg
        = "<svg><metadata><h><path id=\"x\"/><path id=\"f_1\"/><path id=\"y\"/></h></metadata><rect/></svg>";
    // Because y lies in metadata, the anchor is not found, so the rect goes to layer 1 as it would
    // for a missing first anchor. x and f_1 are still removed from inside the block, while y
    // itself stays.
    auto layers = split(svg, { LayerAnchor::Id { "y" } }, { "x" }, { "f" });
    const Layers expected { "<svg><metadata><h><path id=\"y\"/></h></metadata></svg>",
        "<svg><metadata><h><path id=\"y\"/></h></metadata><rect/></svg>" };
    EXPECT_EQ(layers, expected);
}

TEST(SplitLayers, VeryDeepDocumentsAreCutWithoutRecursion)
{
    // The nesting is deep enough that a recursive walk of one call per level would be impractical.
    // The path lies before the anchor and the rect after it, so each layer is the input with just
    // the other shape removed.
    constexpr int depth = 100000;
    std::string svg = "<svg>";
    for (int i = 0; i < depth; ++i)
        svg += "<g>";
    svg += "<path/><g id=\"a\"/><rect/>";
    for (int i = 0; i < depth; ++i)
        svg += "</g>";
    svg += "</svg>";
    auto layers = split(svg, { LayerAnchor::Id { "a" } });
    ASSERT_EQ(layers.size(), 2u);
    // Erases the first occurrence of the shape; each shape occurs only once in the text.
    auto without = [&](std::string_view shape) {
        auto text = svg;
        return text.erase(text.find(shape), shape.size());
    };
    EXPECT_EQ(layers[0], without("<rect/>"));
    EXPECT_EQ(layers[1], without("<path/>"));
}

TEST(SplitLayers, UnparsableTextFails)
{
    std::vector<LayerAnchor> anchors;
    // The g is never closed. The parser's own message, with its position, follows the fixed
    // prefix.
    auto layers = split_layers("<svg><g></svg>", {}, {}, anchors);
    ASSERT_TRUE(layers.is_error());
    EXPECT_EQ(layers.error(), "Failed to parse SVG: mismatched tag at line 1, column 11");
}

TEST(FindElementById, AnchorModesAndMetadataBlocks)
{
    // The rotate in the horavanta block also has the id hand and comes first, so finding the g
    // shows that the block is skipped. svg:id is a namespaced attribute, not the plain id that an
    // anchor reads.
    auto document = Document::parse("<svg><horavanta><rotate id=\"hand\"/></horavanta><g id=\"hand\"/>"
                                    "<metadata id=\"m\"><g id=\"inner\"/></metadata>"
                                    "<g id=\"digit_3\"/><g id=\"digit_0\"/><g id=\"digit_\"/><g id=\"digits\"/>"
                                    "<svg:g xmlns:svg=\"urn:x\" svg:id=\"ns\"/></svg>");
    ASSERT_TRUE(document.has_value()) << document.error();
    struct Case {
        LayerAnchor anchor;
        std::optional<std::string_view> found;
    };
    // digit_3 precedes digit_0, so a frame prefix gives the first frame in document order. digit_
    // and digits are no frames of digit. The metadata element itself is skipped along with its
    // contents.
    const std::vector<Case> cases {
        { LayerAnchor::FramePrefix { "digit" }, "digit_3" },
        { LayerAnchor::Id { "digit_0" }, "digit_0" },
        { LayerAnchor::Id { "digit" }, std::nullopt },
        { LayerAnchor::FramePrefix { "digits" }, std::nullopt },
        { LayerAnchor::Id { "m" }, std::nullopt },
        { LayerAnchor::Id { "inner" }, std::nullopt },
        { LayerAnchor::Id { "ns" }, std::nullopt },
        { LayerAnchor::Id { "hand" }, "hand" },
    };
    for (const auto& test : cases) {
        auto element = find_element_by_id(*document, test.anchor);
        ASSERT_EQ(element.has_value(), test.found.has_value()) << test.anchor.text();
        if (element) {
            // Every found element is a g, which also shows that the hand anchor did not land on
            // the rotate.
            EXPECT_EQ(element->attribute("id"), test.found);
            EXPECT_EQ(element->local_name(), "g");
        }
    }
}

TEST(IsDrawable, OnlyOutermostShapesOutsideResources)
{
    // Only 4, 6 and 9 count. The text counts but the rect inside it does not, the use counts even
    // though it is prefixed into another namespace, and the g is no shape.
    auto document = Document::parse("<svg><defs><path id=\"1\"/></defs><symbol><circle id=\"2\"/></symbol>"
                                    "<linearGradient><stop id=\"3\"/></linearGradient><text id=\"4\"><rect id=\"5\"/></text>"
                                    "<g><a><svg:use xmlns:svg=\"urn:x\" id=\"6\"/></a></g><metadata><rect id=\"7\"/></metadata>"
                                    "<g id=\"8\"/><polyline id=\"9\"/></svg>");
    ASSERT_TRUE(document.has_value()) << document.error();
    std::string drawable;
    for (auto node : document->nodes()) {
        if (node.is_element() && is_drawable(node))
            drawable += node.attribute("id").value_or("?");
    }
    EXPECT_EQ(drawable, "469");
    std::vector<ByteRange> none;
    // With nothing excluded, drawable_ranges gives one range per drawable element counted above.
    EXPECT_EQ(drawable_ranges(*document, none).size(), 3u);
}

}
}
