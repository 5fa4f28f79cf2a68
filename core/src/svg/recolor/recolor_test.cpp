/*
 * Tests the recolouring from its colour arithmetic to the exact bytes it writes. The conversions
 * are checked against reference OKLab values, by round trips and by gamut mapping, and the tint
 * cases check lightness ratios and hue offsets. recolor runs on small SVG texts and the result is
 * compared byte for byte: which attributes and style declarations count, href chains through
 * gradients, warnings captured with Capture, first-target-wins ordering, id lookup around
 * metadata, and skipping the parse when no target is effective. The fill and tint helpers build
 * targets, and recolored wraps recolor.
 */
#include "core/src/svg/recolor/recolor.h"
#include "core/src/svg/recolor/recolor_internal.h"

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/src/settings/settings.h"
#include "platform/log/log.h"

namespace horavanta::core {
namespace {

using platform::log::Capture;
using platform::log::Level;

RecolorTarget fill(std::vector<std::string> ids, Rgb color) { return { std::move(ids), RecolorFill { color } }; }
RecolorTarget tint(std::vector<std::string> ids, Rgb from, Rgb to)
{
    return { std::move(ids), RecolorTint { from, to } };
}

// A failed result is recorded without stopping the test, and the empty string then makes the byte
// comparison fail visibly.
std::string recolored(std::string_view svg, std::vector<RecolorTarget> targets)
{
    auto out = recolor(svg, targets);
    EXPECT_TRUE(out.has_value()) << out.error();
    return out.has_value() ? *out : std::string {};
}

constexpr Rgb red { 255, 0, 0 };
constexpr Rgb green { 0, 255, 0 };
constexpr Rgb blue { 0, 0, 255 };

TEST(Oklch, ConvertsToThePublishedValues)
{
    struct Case {
        Rgb color;
        double lightness;
        double a;
        double b;
    };
    const std::vector<Case> cases {
        { red, 0.6279554, 0.2248631, 0.1258463 },
        { green, 0.8664396, -0.2338876, 0.1794985 },
        { blue, 0.4520137, -0.0324570, -0.3115281 },
        { { 255, 255, 255 }, 1.0, 0.0, 0.0 },
        { { 0, 0, 0 }, 0.0, 0.0, 0.0 },
    };
    for (const auto& test : cases) {
        // Oklch is polar, so a and b are recovered as chroma times cos and sin of the hue before
        // comparing within 1e-6.
        auto color = srgb_to_oklch(test.color);
        EXPECT_NEAR(color.lightness, test.lightness, 1e-6);
        EXPECT_NEAR(color.chroma * std::cos(color.hue), test.a, 1e-6);
        EXPECT_NEAR(color.chroma * std::sin(color.hue), test.b, 1e-6);
    }
}

TEST(Oklch, RoundTripsEveryChannelLevel)
{
    // Exact equality relies on the rounding in encode_channel and on gamut_tolerance; {1, 254, 3}
    // sits near the edge of the gamut.
    const std::vector<Rgb> colors { red, green, blue, { 0, 0, 0 }, { 255, 255, 255 }, { 128, 128, 128 },
        { 18, 52, 86 }, { 250, 128, 114 }, { 1, 254, 3 } };
    for (auto color : colors)
        EXPECT_EQ(oklch_to_srgb(srgb_to_oklch(color)), color) << format_hex_color(color);
}

TEST(Oklch, OutOfGamutKeepsHueAndLightnessWithTheLargestChromaFound)
{
    // Red lies on the gamut's edge: at twice its chroma the search comes back
    // to red itself, with its hue and lightness.
    auto source = srgb_to_oklch(red);
    EXPECT_EQ(oklch_to_srgb({ source.lightness, source.chroma * 2, source.hue }), red);
    // So does a mid grey pushed to a huge chroma in the hue of blue: the
    // result is the most saturated blue of that lightness, still blue.
    auto grey = srgb_to_oklch({ 128, 128, 128 });
    auto strong = oklch_to_srgb({ grey.lightness, 5, srgb_to_oklch(blue).hue });
    auto back = srgb_to_oklch(strong);
    EXPECT_NEAR(back.lightness, grey.lightness, 0.005);
    EXPECT_NEAR(back.hue, srgb_to_oklch(blue).hue, 0.02);
    EXPECT_GT(back.chroma, 0.1);

    // Clamped lightness and a negative or NaN chroma give grey.
    EXPECT_EQ(oklch_to_srgb({ 2, 0, 0 }), (Rgb { 255, 255, 255 }));
    EXPECT_EQ(oklch_to_srgb({ -1, std::nan(""), 0 }), (Rgb { 0, 0, 0 }));
    // Chroma -1 is treated as 0.
    EXPECT_EQ(oklch_to_srgb({ 1, -1, 0 }), (Rgb { 255, 255, 255 }));
}

TEST(Tint, MovesColoursRelativeToFrom)
{
    TintMapping green_to_red { srgb_to_oklch(green), srgb_to_oklch(red) };
    auto near = [](Rgb a, Rgb b) {
        // Allows one step per channel for rounding.
        return std::abs(a.red - b.red) <= 1 && std::abs(a.green - b.green) <= 1 && std::abs(a.blue - b.blue) <= 1;
    };
    EXPECT_TRUE(near(tint_color(green, green_to_red), red)) << format_hex_color(tint_color(green, green_to_red));
    // A darker green becomes a darker red: lightness keeps its ratio, the hue its offset.
    auto dark = tint_color({ 0, 128, 0 }, green_to_red);
    auto dark_oklch = srgb_to_oklch(dark);
    // The reference lightnesses of red and green from the first test give the expected ratio of
    // about 0.725.
    EXPECT_NEAR(dark_oklch.lightness, srgb_to_oklch({ 0, 128, 0 }).lightness * (0.6279554 / 0.8664396), 0.005);
    EXPECT_NEAR(dark_oklch.hue, srgb_to_oklch(red).hue, 0.03);

    // A lighter `to` keeps the lightness: only chroma and hue change.
    TintMapping lighter { srgb_to_oklch({ 0, 128, 0 }), srgb_to_oklch({ 128, 255, 128 }) };
    // k is capped at 1, so the lighter `to` leaves the lightness as it was.
    EXPECT_NEAR(srgb_to_oklch(tint_color({ 0, 128, 0 }, lighter)).lightness, srgb_to_oklch({ 0, 128, 0 }).lightness,
        0.003);

    // A grey `from` gives every colour the chroma and hue of `to`.
    TintMapping from_grey { srgb_to_oklch({ 128, 128, 128 }), srgb_to_oklch(blue) };
    auto tinted = srgb_to_oklch(tint_color({ 200, 10, 10 }, from_grey));
    EXPECT_NEAR(tinted.hue, srgb_to_oklch(blue).hue, 0.05);
}

TEST(Recolor, FillReplacesAttributeAndStyleColours)
{
    constexpr std::string_view svg = "<?xml version=\"1.0\"?>\n<!-- face -->\n<svg>\n"
                                     "  <g id=\"a\" fill=\" #0F0 \"><path style=\"stroke: #00ff00; fill:none\"/></g>\n"
                                     "  <path fill=\"#0F0\"/>\n</svg>\n";
    // The blanks around " #0F0 " stay, the short form becomes the long lowercase one, fill:none is
    // left alone, and the path outside group a keeps its colour.
    EXPECT_EQ(recolored(svg, { fill({ "a" }, red) }),
        "<?xml version=\"1.0\"?>\n<!-- face -->\n<svg>\n"
        "  <g id=\"a\" fill=\" #ff0000 \"><path style=\"stroke: #ff0000; fill:none\"/></g>\n"
        "  <path fill=\"#0F0\"/>\n</svg>\n");
}

TEST(Recolor, OnlyPlainFillAndStrokeColourValuesChange)
{
    struct Case {
        std::string_view svg;
        std::string_view out;
    };
    // In order: only stroke among stroke, color and flood-color; named, rgb(), 8-digit and 4-digit
    // colours unchanged; entity text, "Fill" and a colon-less "stroke" skipped while "fill : #ABC"
    // changes; prefixed attributes and <style> rules ignored; url(u) without '#' ignored; stops
    // inside the group left alone.
    const std::vector<Case> cases {
        { "<g id=\"a\" stroke='#123456' color=\"#123456\" flood-color=\"#123456\"/>",
            "<g id=\"a\" stroke='#ff0000' color=\"#123456\" flood-color=\"#123456\"/>" },
        { "<g id=\"a\" fill=\"red\" stroke=\"rgb(1,2,3)\" style=\"fill:#12345678;stroke:#1234\"/>",
            "<g id=\"a\" fill=\"red\" stroke=\"rgb(1,2,3)\" style=\"fill:#12345678;stroke:#1234\"/>" },
        { "<g id=\"a\" fill=\"&#35;123\" style=\"Fill:#123; stroke ; fill : #ABC ;\"/>",
            "<g id=\"a\" fill=\"&#35;123\" style=\"Fill:#123; stroke ; fill : #ff0000 ;\"/>" },
        { "<svg xmlns:x=\"urn:x\"><g id=\"a\" x:fill=\"#123\"/><style>#a { fill: #123 }</style></svg>",
            "<svg xmlns:x=\"urn:x\"><g id=\"a\" x:fill=\"#123\"/><style>#a { fill: #123 }</style></svg>" },
        { "<svg><linearGradient id=\"u\"><stop stop-color=\"#123\"/></linearGradient><g id=\"a\" fill=\"url(u)\"/></svg>",
            "<svg><linearGradient id=\"u\"><stop stop-color=\"#123\"/></linearGradient><g id=\"a\" fill=\"url(u)\"/></svg>" },
        // Stops count only through a paint that refers to their gradient, even inside the group.
        { "<g id=\"a\"><linearGradient id=\"z\"><stop stop-color=\"#123\" style=\"stop-color:#456\"/></linearGradient>"
          "<path fill=\"#789\"/></g>",
            "<g id=\"a\"><linearGradient id=\"z\"><stop stop-color=\"#123\" style=\"stop-color:#456\"/></linearGradient>"
            "<path fill=\"#ff0000\"/></g>" },
    };
    for (const auto& test : cases)
        EXPECT_EQ(recolored(test.svg, { fill({ "a" }, red) }), test.out);
}

TEST(Recolor, GradientStopsThroughHrefChains)
{
    constexpr std::string_view svg
        = "<svg xmlns:xlink=\"http://www.w3.org/1999/xlink\"><defs>"
          "<linearGradient id=\"g0\"><stop stop-color=\"#111\"/><stop style=\"stop-color:#222222\"/></linearGradient>"
          "<linearGradient id=\"g1\" href=\"#g0\"/><radialGradient id=\"g2\" xlink:href=\"#g1\"/>"
          "<linearGradient id=\"g3\"><stop stop-color=\"#333\"/></linearGradient>"
          "</defs><path id=\"a\" fill=\"url(#g2)\"/><path id=\"b\" stroke=\"url( '#g1' )\"/>"
          "<path id=\"c\" fill=\"url(#g3)\"/><path fill=\"url(#g3)\"/></svg>";
    const std::string expected
        = "<svg xmlns:xlink=\"http://www.w3.org/1999/xlink\"><defs>"
          "<linearGradient id=\"g0\"><stop stop-color=\"#ff0000\"/><stop style=\"stop-color:#ff0000\"/></linearGradient>"
          "<linearGradient id=\"g1\" href=\"#g0\"/><radialGradient id=\"g2\" xlink:href=\"#g1\"/>"
          "<linearGradient id=\"g3\"><stop stop-color=\"#ff0000\"/></linearGradient>"
          "</defs><path id=\"a\" fill=\"url(#g2)\"/><path id=\"b\" stroke=\"url( '#g1' )\"/>"
          "<path id=\"c\" fill=\"url(#g3)\"/><path fill=\"url(#g3)\"/></svg>";
    // a reaches g0's stops through g2, then xlink:href to g1, then href to g0; c reaches g3. The
    // unnamed path's url(#g3) text never changes, though g3's stop does through c.
    EXPECT_EQ(recolored(svg, { fill({ "a", "c" }, red) }), expected);
    // Quoted and padded references resolve alike.
    EXPECT_EQ(recolored(svg, { fill({ "b", "c" }, red) }), expected);
}

TEST(Recolor, BrokenGradientReferencesWarnAndCyclesStaySilent)
{
    constexpr std::string_view svg
        = "<svg><linearGradient id=\"p\" href=\"#q\"/><linearGradient id=\"q\" href=\"#p\"/>"
          "<linearGradient id=\"dangling\" href=\"#nowhere\"/><linearGradient id=\"plain\" href=\"p\"/>"
          "<g id=\"a\" fill=\"url(#p)\" stroke=\"url(#missing)\"><path fill=\"url(#dangling)\" stroke=\"url(#plain)\"/>"
          "<path fill=\"#123\"/></g></svg>";
    Capture capture;
    // Order of the warnings: a's fill url(#p) loops silently, its stroke #missing warns, then the
    // path's dangling chain and its href="p" warn, then the absent target warns.
    auto out = recolored(svg, { fill({ "a", "absent" }, red) });
    EXPECT_EQ(out, std::string(svg).replace(std::string(svg).find("#123"), 4, "#ff0000"));
    const std::vector<std::string> warnings {
        "Gradient missing not found or has no stops",
        "Gradient dangling not found or has no stops",
        "Gradient plain not found or has no stops",
        "Recolor target absent not found in the drawing",
    };
    EXPECT_EQ(capture.messages(Level::Warn), warnings);
}

TEST(Recolor, FirstTargetWinsAndEqualTintsClaimNothing)
{
    constexpr std::string_view svg = "<svg><g id=\"outer\" fill=\"#00ff00\"><g id=\"inner\" fill=\"#00ff00\"/></g></svg>";
    // inner comes first and claims its own fill before outer's walk reaches it.
    EXPECT_EQ(recolored(svg, { fill({ "inner" }, blue), fill({ "outer" }, red) }),
        "<svg><g id=\"outer\" fill=\"#ff0000\"><g id=\"inner\" fill=\"#0000ff\"/></g></svg>");
    // The equal tint is dropped, so the blue fill claims both values.
    EXPECT_EQ(recolored(svg, { tint({ "outer" }, green, green), fill({ "outer" }, blue) }),
        "<svg><g id=\"outer\" fill=\"#0000ff\"><g id=\"inner\" fill=\"#0000ff\"/></g></svg>");
}

TEST(Recolor, TintTargetsRewriteColoursInPlace)
{
    struct Case {
        std::string_view name;
        RecolorTarget target;
        std::string_view svg;
        std::string_view out;
    };
    // Pinned bytes guard the tint arithmetic. In the black case k stays 1 and red's chroma and hue
    // replace each colour's: black keeps lightness 0, and white, with lightness 1, has its chroma
    // bisected away.
    const std::vector<Case> cases {
        { "from becomes to, the rest keeps its relation to from", tint({ "d" }, green, red),
            "<svg><g id=\"d\" fill=\"#00FF00\"><path stroke=\"#008000\"/><path fill=\"#0000ff\"/></g></svg>",
            "<svg><g id=\"d\" fill=\"#ff0000\"><path stroke=\"#800000\"/><path fill=\"#00411b\"/></g></svg>" },
        { "a lighter to keeps the lightness", tint({ "d" }, { 0, 128, 0 }, { 128, 255, 128 }),
            "<svg><g id=\"d\" fill=\"#008000\"><path stroke=\"#004000\"/></g></svg>",
            "<svg><g id=\"d\" fill=\"#008014\"><path stroke=\"#004005\"/></g></svg>" },
        { "a grey from gives the chroma and hue of to, out of gamut brought in",
            tint({ "d" }, { 128, 128, 128 }, blue),
            "<svg><g id=\"d\" fill=\"#808080\"><path stroke=\"#ff8000\"/><path fill=\"#fff\"/></g></svg>",
            "<svg><g id=\"d\" fill=\"#0000ff\"><path stroke=\"#215dff\"/><path fill=\"#86adff\"/></g></svg>" },
        { "a black from has no lightness to scale by: only chroma and hue of to", tint({ "d" }, { 0, 0, 0 }, red),
            "<svg><g id=\"d\" fill=\"#808080\"><path stroke=\"#000\"/><path fill=\"#FFFFFF\"/></g></svg>",
            "<svg><g id=\"d\" fill=\"#f00000\"><path stroke=\"#000000\"/><path fill=\"#ffffff\"/></g></svg>" },
    };
    for (const auto& test : cases)
        EXPECT_EQ(recolored(test.svg, { test.target }), test.out) << test.name;
}

TEST(ColorText, OnlyOneHashAndThreeOrSixHexDigits)
{
    struct Case {
        std::string_view text;
        std::optional<Rgb> color;
    };
    const std::vector<Case> cases {
        { "#abc", Rgb { 0xaa, 0xbb, 0xcc } },
        { "#0F8", Rgb { 0x00, 0xff, 0x88 } },
        { "#12aBEf", Rgb { 0x12, 0xab, 0xef } },
        { "##abcde", std::nullopt },
        { "##ab", std::nullopt },
        { "#ab#", std::nullopt },
        { "#ab ", std::nullopt },
        { "#a b", std::nullopt },
        { "#abcde ", std::nullopt },
        { "#abcdeg", std::nullopt },
        { "abcdefg", std::nullopt },
        { "#abcd", std::nullopt },
        { "#", std::nullopt },
    };
    for (const auto& c : cases) {
        // The range spans the whole text.
        EXPECT_EQ(is_color_text(c.text, { 0, c.text.size() }), c.color.has_value()) << c.text;
        if (c.color) {
            EXPECT_EQ(read_color_text(c.text), *c.color) << c.text;
        }
    }
}

TEST(Recolor, TargetsAreFoundByTheirPlainIdAnywhereInTheDocument)
{
    // Unlike the layer anchors, a target inside a metadata element (outside
    // the face's block) counts; a prefixed id never does, and the first
    // element with the id wins.
    constexpr std::string_view svg
        = "<svg xmlns:x=\"urn:x\"><metadata><g id=\"m\" fill=\"#111\"/></metadata>"
          "<g x:id=\"p\" fill=\"#222\"/><g id=\"d\" fill=\"#333\"/><g id=\"d\" fill=\"#444\"/></svg>";
    Capture capture;
    // m counts although it sits inside metadata; p has only a prefixed id; of the two d elements
    // only the first changes.
    EXPECT_EQ(recolored(svg, { fill({ "m", "p", "d" }, red) }),
        "<svg xmlns:x=\"urn:x\"><metadata><g id=\"m\" fill=\"#ff0000\"/></metadata>"
        "<g x:id=\"p\" fill=\"#222\"/><g id=\"d\" fill=\"#ff0000\"/><g id=\"d\" fill=\"#444\"/></svg>");
    auto records = capture.records();
    // The only warning is for p.
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].level, Level::Warn);
    EXPECT_EQ(records[0].target, "horavanta_core::svg::recolor");
    EXPECT_EQ(records[0].message, "Recolor target p not found in the drawing");
}

TEST(Recolor, TargetsAreTheDrawingsElementsWhereverTheMetadataBlockStands)
{
    // The block's entries carry the very ids they recolour; a gradient named
    // like an entry is still found in the drawing.
    constexpr std::string_view block
        = "<metadata><horavanta><fill id=\"hand\" value=\"#00f\"/><tint id=\"g\" from=\"#111111\" value=\"#f00\"/>"
          "</horavanta></metadata>";
    constexpr std::string_view drawing = "<linearGradient id=\"g\"><stop stop-color=\"#222\"/></linearGradient>"
                                         "<g id=\"hand\" fill=\"#123\"><path stroke=\"url(#g)\"/></g>";
    constexpr std::string_view recoloured = "<linearGradient id=\"g\"><stop stop-color=\"#ff0000\"/></linearGradient>"
                                            "<g id=\"hand\" fill=\"#ff0000\"><path stroke=\"url(#g)\"/></g>";
    auto svg = [](std::string_view first, std::string_view second) {
        return "<svg>" + std::string(first) + std::string(second) + "</svg>";
    };
    // A block outside any metadata element is a block all the same.
    auto bare_block = block.substr(10, block.size() - 21);
    struct Case {
        std::string input;
        std::string expected;
    };
    const std::vector<Case> cases {
        { svg(block, drawing), svg(block, recoloured) },
        { svg(drawing, block), svg(recoloured, block) },
        { svg(bare_block, drawing), svg(bare_block, recoloured) },
    };
    for (const auto& test : cases) {
        Capture capture;
        EXPECT_EQ(recolored(test.input, { fill({ "hand" }, red) }), test.expected);
        // No warning: hand and gradient g resolve to the drawing's elements, not the block's
        // entries.
        EXPECT_TRUE(capture.records().empty()) << test.input;
    }
}

TEST(Recolor, WithoutEffectiveTargetsTheTextIsNotEvenParsed)
{
    constexpr std::string_view not_xml = "<svg><g id='a' fill='#123'>";
    EXPECT_EQ(recolored(not_xml, {}), not_xml);
    EXPECT_EQ(recolored(not_xml, { tint({ "a" }, red, red) }), not_xml);
    // With an effective target the text is parsed, and the parser's message follows the prefix.
    auto failed = recolor(not_xml, std::vector { fill({ "a" }, red) });
    ASSERT_TRUE(failed.is_error());
    EXPECT_EQ(failed.error(), "Failed to parse SVG: no element found at line 1, column 28");
}

}
}
