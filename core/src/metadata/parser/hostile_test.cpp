#include "core/src/metadata/parser/parser.h"

#include <string>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "core/src/metadata/parser/bounds_rect_internal.h"
#include "core/src/metadata/parser/test_faces_internal.h"

namespace horavanta::core {
namespace {

constexpr std::string_view block = R"(<rotate id="hand" value="$minute * 6" pivot="p"/>)";

std::string with_doctype(std::string_view doctype, std::string_view drawing)
{
    std::string text = testing::face(block, drawing);
    return std::string(doctype) + "\n" + text;
}

std::string deeply_nested(std::size_t depth, std::string_view metadata_block)
{
    std::string text = testing::face(metadata_block);
    std::string open;
    std::string close;
    for (std::size_t i = 0; i < depth; ++i) {
        open += "<g>";
        close += "</g>";
    }
    text.insert(text.rfind("</svg>"), open + R"(<circle id="p" r="1"/><g id="hand"/><g id="d_0"/>)" + close);
    return text;
}

TEST(Hostile, EntityAmplificationFailsToParse)
{
    std::string doctype = "<!DOCTYPE svg [\n<!ENTITY a0 \"haha\">\n";
    for (int i = 1; i <= 10; ++i)
        doctype += fmt::format("<!ENTITY a{} \"&a{};&a{};&a{};&a{};&a{};&a{};&a{};&a{};&a{};&a{};\">\n", i, i - 1,
            i - 1, i - 1, i - 1, i - 1, i - 1, i - 1, i - 1, i - 1, i - 1);
    doctype += "]>";
    Result<ClockMetadata> metadata = parse_metadata(with_doctype(doctype, "<g>&a10;</g>"), {});
    ASSERT_TRUE(metadata.is_error());
    EXPECT_TRUE(metadata.error().starts_with("Failed to parse SVG: ")) << metadata.error();
}

TEST(Hostile, ExternalEntityIsNeverRead)
{
    std::string doctype = R"(<!DOCTYPE svg [<!ENTITY secret SYSTEM "file:///etc/hostname">]>)";
    Result<ClockMetadata> metadata = parse_metadata(with_doctype(doctype, "<g>&secret;</g>"), {});
    ASSERT_TRUE(metadata.is_error());
    EXPECT_TRUE(metadata.error().starts_with("Failed to parse SVG: ")) << metadata.error();
}

TEST(Hostile, ExternalEntityInAnAttributeIsRefused)
{
    std::string doctype = R"(<!DOCTYPE svg [<!ENTITY secret SYSTEM "file:///etc/hostname">]>)";
    std::string svg = std::string(doctype) + testing::face(R"(<show id="&secret;" value="true"/>)");
    Result<ClockMetadata> metadata = parse_metadata(svg, {});
    ASSERT_TRUE(metadata.is_error());
    EXPECT_TRUE(metadata.error().starts_with("Failed to parse SVG: ")) << metadata.error();
}

TEST(Hostile, VeryDeepNestingGivesAClearAnswer)
{
    // The drawing's parser refuses the depth that the pivot lookup needs.
    Result<ClockMetadata> pivoted = parse_metadata(deeply_nested(100000, block), {});
    ASSERT_TRUE(pivoted.is_error());
    EXPECT_TRUE(pivoted.error().starts_with("Failed to parse SVG for markers: ")) << pivoted.error();

    // Without places to resolve, only the XML tree is walked, to order the
    // elements.
    Result<ClockMetadata> ordered = parse_metadata(
        deeply_nested(100000, R"(<sprite id="s" value="0" glyphs="d"/><rotate id="hand" value="0"/>)"), {});
    ASSERT_TRUE(ordered.has_value()) << ordered.error();
    ASSERT_EQ(ordered->elements.size(), 2u);
    EXPECT_EQ(ordered->elements[0].id, "hand");
}

TEST(Hostile, NanBoundsRectNeverReachesTheViewBox)
{
    for (std::string_view rect : {
             R"(<rect id="frame" x="nan" width="10" height="10"/>)",
             R"(<rect id="frame" width="NaN" height="10"/>)",
             R"(<rect id="frame" width="10" height="inf"/>)",
             R"(<rect id="frame" y="-Infinity" width="10" height="10"/>)",
             R"(<rect id="frame" width="1e39" height="10"/>)",
         }) {
        std::string svg = testing::face("", rect, R"(bounds="&quot;frame&quot;")");
        Result<ClockMetadata> metadata = parse_metadata(svg, {});
        ASSERT_TRUE(metadata.is_error()) << rect;
        EXPECT_TRUE(metadata.error().starts_with("Errors in the clock metadata:\nbounds: bounds \"frame\" needs "))
            << metadata.error();
    }
}

TEST(Hostile, TextThatIsNoXmlFailsToParse)
{
    for (std::string_view text : { "", "<svg>", "<svg></g>", "\xff\xfe<svg/>" }) {
        Result<ClockMetadata> metadata = parse_metadata(text, {});
        ASSERT_TRUE(metadata.is_error()) << text;
        EXPECT_TRUE(metadata.error().starts_with("Failed to parse SVG: ")) << metadata.error();
        Result<Bounds> bounds = resolve_bounds(text, "frame");
        ASSERT_TRUE(bounds.is_error()) << text;
        EXPECT_TRUE(bounds.error().starts_with("Failed to parse SVG: ")) << bounds.error();
    }
}

}
}
