/*
 * Checks marker_drawing on drawings with a marker m among many shapes. The cut text must be under
 * half the size of the original unless a <style> forces the whole face to be kept. librsvg must
 * give the cut drawing the same size and the same box for m as the whole drawing. Also checks
 * which ids marker_ids collects.
 */
#include "core/src/metadata/parser/marker_drawing_internal.h"

#include <string>

#include <gtest/gtest.h>

#include "platform/svg/svg.h"

namespace horavanta::core {
namespace {

// The root's size, 400 x 200, differs from its view box, 200 x 100, so the comparison would catch
// a cut that changed how the root maps its units.
constexpr std::string_view root = R"(<svg xmlns="http://www.w3.org/2000/svg" xmlns:xlink="http://www.w3.org/1999/xlink" )"
                                  R"(width="400" height="200" viewBox="0 0 200 100">)";

std::string drawing(std::string_view content) { return std::string(root) + std::string(content) + "</svg>"; }

TEST(MarkerDrawing, KeepsWhatTheMarkersBoxesDependOn)
{
    struct Case {
        const char* what;
        std::string svg;
        bool reduced; // whether anything is left out
    };
    // 50 rects and 50 circles make up most of each face's text, so halving its length shows they
    // were cut.
    const std::string many_dots = [] {
        std::string dots;
        for (int i = 0; i < 50; ++i)
            dots += R"(<rect x="1" y="1" width="2" height="2"/><circle cx="150" cy="90" r="30"/>)";
        return dots;
    }();
    // The cases cover m inside a rotated group, which stays as its ancestor while its dots go; a
    // <use> of r; a clipPath reached through url(#c) that uses clip-shape; a <switch>, whose
    // children must stay in order; and a <style> selecting by position, which keeps the whole
    // face.
    const Case cases[] = {
        { "a marker among many shapes, in a turned group",
            drawing(R"svg(<g id="dots">)svg" + many_dots + R"svg(</g><g transform="rotate(30 100 50)">)svg" + many_dots
                + R"svg(<circle id="m" cx="120" cy="40" r="3" stroke="#000" stroke-width="4"/></g>)svg"),
            true },
        { "a marker that shows a shape of the drawing",
            drawing(R"svg(<rect id="r" x="10" y="20" width="30" height="5"/>)svg" + many_dots
                + R"svg(<use id="m" xlink:href="#r" x="50"/>)svg"),
            true },
        { "a marker clipped by a path of the drawing",
            drawing(many_dots + R"svg(<clipPath id="c"><use href="#clip-shape"/></clipPath>)svg"
                + R"svg(<rect id="clip-shape" x="0" y="0" width="60" height="60"/>)svg"
                + R"svg(<g clip-path="url(#c)"><rect id="m" x="40" y="40" width="50" height="50"/></g>)svg"),
            true },
        { "a marker beside a switch, whose children are chosen by their order",
            drawing(many_dots + R"svg(<switch><rect width="9" height="9"/><circle r="2"/></switch>)svg"
                + R"svg(<g id="m"><rect x="70" y="30" width="4" height="4"/></g>)svg"),
            true },
        { "a marker styled by its position",
            drawing(R"svg(<style>circle:nth-of-type(51) { stroke: black; stroke-width: 20px }</style>)svg" + many_dots
                + R"svg(<circle id="m" cx="20" cy="20" r="2"/>)svg"),
            false },
    };
    for (const Case& c : cases) {
        auto tree = platform::xml::Document::parse(c.svg);
        ASSERT_TRUE(tree.has_value()) << c.what << ": " << tree.error();
        const std::vector<std::string> ids { "m" };
        const std::string marked = marker_drawing(*tree, c.svg, ids);
        // The check is that the cut text is under half the original, not merely shorter.
        EXPECT_EQ(marked.size() < c.svg.size() / 2, c.reduced) << c.what << ": " << marked;

        auto whole = platform::svg::Document::parse(c.svg);
        auto part = platform::svg::Document::parse(marked);
        ASSERT_TRUE(whole.has_value() && part.has_value()) << c.what;
        EXPECT_EQ(part->size(), whole->size()) << c.what;
        const auto box = whole->bounding_box("m");
        ASSERT_TRUE(box.has_value()) << c.what;
        EXPECT_EQ(part->bounding_box("m"), box) << c.what << ": " << marked;
        // The switch's children must survive byte for byte, since which of them shows depends on
        // their order.
        if (c.svg.find("<switch>") != std::string::npos) {
            EXPECT_NE(marked.find(R"(<switch><rect width="9" height="9"/><circle r="2"/></switch>)"), std::string::npos);
        }
    }
}

TEST(MarkerDrawing, MarkerIdsAreThePivotsAndTheGlyphMarkers)
{
    const auto compiled = ValueExpression::compile("0", {});
    ASSERT_TRUE(compiled.has_value()) << compiled.error();
    const ValueExpression& angle = *compiled;
    std::vector<ClockElement> elements {
        { "hand", { ElementTransform::Rotate { angle, std::nullopt, std::string("hub") } } },
        { "spin", { ElementTransform::Rotate { angle, DrawingPoint { 1, 2 }, std::nullopt } } },
        { "digit", { ElementTransform::Sprite { angle, "d", GlyphPlacement { "d", "slot", std::nullopt, std::nullopt } } } },
        { "frames", { ElementTransform::Sprite { angle, "f", std::nullopt } } },
    };
    // hub comes from a pivot and slot from a glyph marker. spin has a centre but no pivot, and
    // frames has no glyphs, so neither adds an id.
    EXPECT_EQ(marker_ids(elements), (std::vector<std::string> { "hub", "slot" }));
}

}
}
