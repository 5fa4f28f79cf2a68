/*
 * Feeds parse_metadata, and once resolve_bounds, faces built to strain the XML reader and the
 * renderer: entities that expand without end, entities that name a file, groups nested past the
 * renderer's limit, non-finite bounds, huge font sizes, long text runs, a huge image, a great many
 * elements and text that is not XML. Each test runs a table of cases and checks either the start
 * of the error or its whole text. Cases right at a limit are expected to pass, so the tables fix
 * where each limit lies. with_doctype and deeply_nested build on testing::face.
 */
#include "core/src/metadata/parser/parser.h"

#include <string>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "core/src/metadata/parser/bounds_rect_internal.h"
#include "core/src/metadata/parser/test_faces_internal.h"
#include "platform/svg/svg.h"
#include "platform/testing/image_fixtures.h"

namespace horavanta::core {
namespace {

// The metadata block most cases use: one rotated element, hand, whose pivot marker is p. The
// drawing must therefore hold an element with id p, or the face fails for a reason other than the
// one under test.
constexpr std::string_view block = R"(<rotate id="hand" value="$minute * 6" pivot="p"/>)";

std::string with_doctype(std::string_view doctype, std::string_view drawing)
{
    std::string text = testing::face(block, drawing);
    // The DOCTYPE has to come before the root element, or its entities are not declared for the
    // face.
    return std::string(doctype) + "\n" + text;
}

std::string deeply_nested(std::size_t depth, std::string_view metadata_block)
{
    // The face has the metadata block and an empty drawing; the drawing is spliced in below.
    std::string text = testing::face(metadata_block);
    std::string open;
    std::string close;
    // All the groups are written on one line, so any nesting error reports the same line whatever
    // the depth.
    for (std::size_t i = 0; i < depth; ++i) {
        open += "<g>";
        close += "</g>";
    }
    // Inserted just before the last </svg>, so the chain of groups hangs from the root. p, hand
    // and d_0 sit in the innermost group, which gives either block what it names.
    text.insert(text.rfind("</svg>"), open + R"(<circle id="p" r="1"/><g id="hand"/><g id="d_0"/>)" + close);
    return text;
}

// Entity a0 is a four-byte text, and each later entity repeats the one before ten times. &a10;
// would expand to 10^10 copies, some 4·10^10 bytes, so the parse must fail rather than expand it.
TEST(Hostile, EntityAmplificationFailsToParse)
{
    std::string doctype = "<!DOCTYPE svg [\n<!ENTITY a0 \"haha\">\n";
    for (int i = 1; i <= 10; ++i)
        doctype += fmt::format("<!ENTITY a{} \"&a{};&a{};&a{};&a{};&a{};&a{};&a{};&a{};&a{};&a{};\">\n", i, i - 1,
            i - 1, i - 1, i - 1, i - 1, i - 1, i - 1, i - 1, i - 1, i - 1);
    doctype += "]>";
    // The reference sits in the drawing, inside a <g>, and not in the metadata.
    Result<ClockMetadata> metadata = parse_metadata(with_doctype(doctype, "<g>&a10;</g>"), {});
    ASSERT_TRUE(metadata.is_error());
    EXPECT_TRUE(metadata.error().starts_with("Failed to parse SVG: ")) << metadata.error();
}

// The entity is declared SYSTEM with a file URL. Only the parse failure is checked here, not what
// the file holds.
TEST(Hostile, ExternalEntityIsNeverRead)
{
    std::string doctype = R"(<!DOCTYPE svg [<!ENTITY secret SYSTEM "file:///etc/hostname">]>)";
    Result<ClockMetadata> metadata = parse_metadata(with_doctype(doctype, "<g>&secret;</g>"), {});
    ASSERT_TRUE(metadata.is_error());
    EXPECT_TRUE(metadata.error().starts_with("Failed to parse SVG: ")) << metadata.error();
}

// The same entity, this time used as the id attribute inside the metadata block rather than as
// text in the drawing.
TEST(Hostile, ExternalEntityInAnAttributeIsRefused)
{
    std::string doctype = R"(<!DOCTYPE svg [<!ENTITY secret SYSTEM "file:///etc/hostname">]>)";
    std::string svg = std::string(doctype) + testing::face(R"(<show id="&secret;" value="true"/>)");
    Result<ClockMetadata> metadata = parse_metadata(svg, {});
    ASSERT_TRUE(metadata.is_error());
    EXPECT_TRUE(metadata.error().starts_with("Failed to parse SVG: ")) << metadata.error();
}

// At deepest_groups a face is accepted, one group more is refused, and so is a depth of 100000.
// unplaced names neither a pivot nor a glyph marker, so no marker parse runs for it. The refusal
// therefore cannot depend on the marker step.
TEST(Hostile, NestingDeeperThanTheRendererReadsIsRefusedWithOrWithoutMarkers)
{
    // deeply_nested puts the groups between the root and the markers, so
    // the deepest element lies two levels below the last group.
    const std::size_t deepest_groups = platform::svg::max_nesting_depth - 2;
    struct Case {
        std::string_view block;
        std::size_t groups;
        bool refused;
    };
    constexpr std::string_view unplaced = R"(<sprite id="s" value="0" glyphs="d"/><rotate id="hand" value="0"/>)";
    const Case cases[] = {
        { block, deepest_groups, false },
        { unplaced, deepest_groups, false },
        { block, deepest_groups + 1, true },
        { unplaced, deepest_groups + 1, true },
        { block, 100000, true },
        { unplaced, 100000, true },
    };
    // Only the prefix up to "column " is compared, because the column moves with the number of
    // groups.
    const std::string refusal = fmt::format(
        "Failed to parse SVG: elements nested more than {} levels deep at line 4, column ", platform::svg::max_nesting_depth);
    for (const Case& c : cases) {
        Result<ClockMetadata> metadata = parse_metadata(deeply_nested(c.groups, c.block), {});
        if (!c.refused) {
            EXPECT_TRUE(metadata.has_value()) << c.groups << " " << c.block << ": " << metadata.error();
            continue;
        }
        ASSERT_TRUE(metadata.is_error()) << c.groups << " " << c.block;
        EXPECT_TRUE(metadata.error().starts_with(refusal)) << metadata.error();
    }
}

// Each frame has a coordinate or side that is NaN, infinite, or (at 1e39) beyond the float range.
// A bounds naming such a frame must be reported as a metadata error before any view box is built
// from it.
TEST(Hostile, NanBoundsRectNeverReachesTheViewBox)
{
    for (std::string_view rect : {
             R"(<rect id="frame" x="nan" width="10" height="10"/>)",
             R"(<rect id="frame" width="NaN" height="10"/>)",
             R"(<rect id="frame" width="10" height="inf"/>)",
             R"(<rect id="frame" y="-Infinity" width="10" height="10"/>)",
             R"(<rect id="frame" width="1e39" height="10"/>)",
         }) {
        // An empty metadata block, the rect as the whole drawing, and a bounds attribute that
        // names the frame.
        std::string svg = testing::face("", rect, R"(bounds="&quot;frame&quot;")");
        Result<ClockMetadata> metadata = parse_metadata(svg, {});
        ASSERT_TRUE(metadata.is_error()) << rect;
        EXPECT_TRUE(metadata.error().starts_with("Errors in the clock metadata:\nbounds: bounds \"frame\" needs "))
            << metadata.error();
    }
}

// librsvg would abort on some of these texts, or lay them out for minutes,
// when the drawing is first measured or drawn.
TEST(Hostile, WhatTheDrawingCannotHoldIsRefusedAsTheFaceIsRead)
{
    const std::string framed = R"(bounds="&quot;frame&quot;")";
    const std::string frame = R"(<rect id="frame" x="0" y="0" width="10" height="10"/>)";
    const std::string glyph = R"(<text x="1" y="9" font-size="30">8</text>)";
    struct Case {
        const char* what;
        std::string svg;
        std::string refusal; // empty: accepted
    };
    // A 30-unit glyph is accepted in the whole face but refused once framed to the 10 x 10 frame,
    // because 30 exceeds 2 x 10. A root of 0.5 x 0.5 framed to 50 x 50 of its 100-unit view box is
    // accepted, so the size checks apply to the framed part. A bare <svg> with no metadata gets
    // the same font refusal.
    const Case cases[] = {
        { "a font size librsvg aborts on", testing::face(block, R"(<circle id="p" r="1"/><g id="hand"/>)"
              R"(<text y="50" font-size="3e6">Hi</text>)"),
            "the font size of <text> number 1 is 3000000, and text can be laid out at sizes up to 32768" },
        { "the same in a still picture",
            R"(<svg xmlns="http://www.w3.org/2000/svg" width="100" height="100"><text y="50" font-size="3e6">Hi</text></svg>)",
            "the font size of <text> number 1 is 3000000, and text can be laid out at sizes up to 32768" },
        { "a text the whole drawing holds", testing::face("", frame + glyph), "" },
        { "the same text framed to a small part of it", testing::face("", frame + glyph, framed),
            "the font size of <text> number 1 is 30 pixels in a drawing of 10 x 10 pixels, more than 2 times its "
            "longer side" },
        { "a root too small to draw, framed to a part that can be",
            R"(<svg xmlns="http://www.w3.org/2000/svg" width="0.5" height="0.5" viewBox="0 0 100 100"><metadata>)"
            R"(<horavanta bounds="&quot;frame&quot;"/></metadata><rect id="frame" width="50" height="50"/></svg>)",
            "" },
        { "a text run too long", testing::face("", "<text>" + std::string(5000, 'a') + "</text>"),
            "a text of more than 4096 bytes between two tags is more than can be drawn" },
    };
    for (const Case& c : cases) {
        Result<ClockMetadata> metadata = parse_metadata(c.svg, {});
        // An accepted case must yield no error at all, and a refused one exactly its refusal text.
        EXPECT_EQ(metadata.is_error() ? metadata.error() : "", c.refusal) << c.what;
    }
}

TEST(Hostile, TextThatIsNoXmlFailsToParse)
{
    // The texts are empty, a root never closed, a mismatched end tag, and two stray bytes before a
    // root. Both entry points must reject each of them with the same prefix.
    for (std::string_view text : { "", "<svg>", "<svg></g>", "\xff\xfe<svg/>" }) {
        Result<ClockMetadata> metadata = parse_metadata(text, {});
        ASSERT_TRUE(metadata.is_error()) << text;
        EXPECT_TRUE(metadata.error().starts_with("Failed to parse SVG: ")) << metadata.error();
        Result<Bounds> bounds = resolve_bounds(text, "frame");
        ASSERT_TRUE(bounds.is_error()) << text;
        EXPECT_TRUE(bounds.error().starts_with("Failed to parse SVG: ")) << bounds.error();
    }
}

TEST(Hostile, DrawingsPastTheMemoryBoundsAreRefusedWhenTheFaceIsParsed)
{
    std::string rects;
    // 300000 one-pixel rects, about 8.4 MB of text, are too many elements for the renderer.
    for (int i = 0; i < 300'000; ++i)
        rects += "<rect width=\"1\" height=\"1\"/>";
    struct Case {
        const char* what;
        std::string drawing;
        const char* refusal;
    };
    const Case cases[] = {
        { "a large image",
            fmt::format(R"(<image href="{}"/>)",
                platform::testing::base64_data_url("image/png", platform::testing::png_header(30000, 30000))),
            "the <image> at line 3 holds an image of 30000 x 30000 pixels, and the images of a "
            "drawing may have at most 8388608 pixels in all" },
        { "many elements", rects, "the drawing would take about " },
    };
    for (const Case& c : cases) {
        Result<ClockMetadata> metadata = parse_metadata(testing::face(block, c.drawing), {});
        ASSERT_TRUE(metadata.is_error()) << c.what;
        EXPECT_TRUE(metadata.error().starts_with(c.refusal)) << metadata.error();
    }
}

}
}
