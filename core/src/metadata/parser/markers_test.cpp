/*
 * Tests the marker step, both through fit_view_box and element_anchor directly and through
 * parse_metadata as a whole. Centres, pivots and glyph markers must land in drawing units at the
 * spot where librsvg paints them, checked against rendered pixels for many root sizings. Each
 * failure of the step must come back as the only error. A view box that librsvg ignores must count
 * as none, and a face that names no places must skip the marker parse. Elements must be ordered by
 * their anchors in the drawing. face_with and centre_of_first build a face and read back the first
 * element's place.
 */
#include "core/src/metadata/parser/markers_internal.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "core/src/metadata/parser/parser.h"
#include "platform/svg/svg.h"

namespace horavanta::core {
namespace {

TEST(ViewBox, IsFittedCentredWithItsAspect)
{
    // The scale is min(400/200, 400/100) = 2. The box fills 200 of the 400 height, so half the
    // rest gives ty 100, and (100, 50) maps to (200, 200).
    ViewBoxFit wide = fit_view_box(400, 400, { 0, 0, 200, 100 });
    EXPECT_EQ(wide.scale, 2);
    EXPECT_EQ(wide.tx, 0);
    EXPECT_EQ(wide.ty, 100);
    EXPECT_EQ(wide.apply({ 100, 50 }), (DrawingPoint { 200, 200 }));

    // The scale is min(100/200, 50/100) = 0.5, tx = 0 - 10·0.5 = -5 and ty = 0 - 20·0.5 = -10. So
    // (10, 20) maps to (0, 0) and (210, 120) to (100, 50).
    ViewBoxFit shifted = fit_view_box(100, 50, { 10, 20, 200, 100 });
    EXPECT_EQ(shifted.apply({ 10, 20 }), (DrawingPoint { 0, 0 }));
    EXPECT_EQ(shifted.apply({ 210, 120 }), (DrawingPoint { 100, 50 }));

    // A zero side makes its ratio not a number: the other side decides.
    EXPECT_EQ(fit_view_box(0, 50, { 0, 0, 0, 100 }).scale, 0.5f);
}

// block has to supply the ">" that closes <horavanta, optionally after attributes such as bounds,
// followed by its child elements.
std::string face_with(std::string_view root_attributes, std::string_view block, std::string_view drawing)
{
    return fmt::format("<svg xmlns=\"http://www.w3.org/2000/svg\" {}><metadata><horavanta {}</horavanta></metadata>{}</svg>",
        root_attributes, block, drawing);
}

// Returns (-1, -1) when parsing fails, when there are no elements, or when the first element
// (after ordering) has no resolved place.
DrawingPoint centre_of_first(const std::string& svg)
{
    Result<ClockMetadata> metadata = parse_metadata(svg, {});
    EXPECT_TRUE(metadata.has_value()) << metadata.error();
    if (!metadata.has_value() || metadata->elements.empty())
        return { -1, -1 };
    const ElementTransform& transform = metadata->elements.front().transform;
    if (const auto* rotate = std::get_if<ElementTransform::Rotate>(&transform.value))
        return rotate->center.value_or(DrawingPoint { -1, -1 });
    const auto& glyphs = std::get<ElementTransform::Sprite>(transform.value).glyphs;
    return glyphs && glyphs->position ? *glyphs->position : DrawingPoint { -1, -1 };
}

TEST(Markers, PlacesCentresPivotsAndGlyphsInDrawingUnits)
{
    struct Case {
        const char* name;
        std::string svg;
        DrawingPoint point;
    };
    // The pivot is a rect spanning 40..60 by 50..70, moved 10 to the right, so its centre is (60,
    // 60). Doubled by 400/200 that gives (120, 120). The framed case subtracts the frame's corner
    // (100, 50) from (150, 75), giving (50, 25). A line from (50,50) to (50,10) has an outline box
    // centred on (50, 30).
    std::vector<Case> cases {
        { "centre_through_the_view_box",
            face_with(R"(width="400" height="400" viewBox="0 0 200 100")",
                R"(><rotate id="hand" value="0" center-x="100" center-y="50"/>)", R"(<g id="hand"/>)"),
            { 200, 200 } },
        // The box is read as librsvg reads it, to its fourth number.
        { "centre_through_a_view_box_with_more_after_it",
            face_with(R"(width="400" height="400" viewBox="0,0 200 100 50")",
                R"(><rotate id="hand" value="0" center-x="100" center-y="50"/>)", R"(<g id="hand"/>)"),
            { 200, 200 } },
        { "centre_without_view_box",
            face_with(R"(width="400" height="400")", R"(><rotate id="hand" value="0" center-x="100" center-y="50"/>)", ""),
            { 100, 50 } },
        { "pivot_is_the_centre_of_its_box",
            face_with(R"(width="100" height="100")", R"(><rotate id="hand" value="0" pivot="p"/>)",
                R"(<circle id="p" cx="50" cy="60" r="1"/>)"),
            { 50, 60 } },
        { "pivot_box_is_already_in_drawing_units",
            face_with(R"(width="400" height="400" viewBox="0 0 200 200")", R"(><rotate id="hand" value="0" pivot="p"/>)",
                R"svg(<g transform="translate(10 0)"><rect id="p" x="40" y="50" width="20" height="20"/></g>)svg"),
            { 120, 120 } },
        { "glyph_marker",
            face_with(R"(width="100" height="100")", R"(><sprite id="s" value="0" glyphs="d" at="m"/>)",
                R"(<circle id="m" cx="20" cy="30" r="2"/>)"),
            { 20, 30 } },
        // A shape without fill area has an ink box that librsvg stretches to
        // the origin; the marker is where its outline is.
        { "pivot_drawn_as_a_line",
            face_with(R"(width="100" height="100")", R"(><rotate id="hand" value="0" pivot="p"/>)",
                R"(<line id="p" x1="50" y1="50" x2="50" y2="10" stroke="#f00"/>)"),
            { 50, 30 } },
        { "pivot_drawn_as_a_cross_of_lines",
            face_with(R"(width="100" height="100")", R"(><rotate id="hand" value="0" pivot="p"/>)",
                R"(<g id="p" stroke="#000"><path d="M60 50 H80"/><path d="M70 40 V60"/></g>)"),
            { 70, 50 } },
        { "pivot_drawn_as_a_ring",
            face_with(R"(width="100" height="100")", R"(><rotate id="hand" value="0" pivot="p"/>)",
                R"(<circle id="p" cx="40" cy="60" r="3" fill="none" stroke="#000" stroke-width="2"/>)"),
            { 40, 60 } },
        { "glyph_marker_drawn_as_a_diagonal_line",
            face_with(R"(width="100" height="100")", R"(><sprite id="s" value="0" glyphs="d" at="m"/>)",
                R"(<line id="m" x1="60" y1="70" x2="80" y2="90" stroke="#000" stroke-width="4"/>)"),
            { 70, 80 } },
        { "centre_on_the_framed_drawing",
            face_with(R"(width="400" height="300" viewBox="0 0 400 300")",
                R"(bounds="&quot;frame&quot;"><rotate id="hand" value="0" center-x="150" center-y="75"/>)",
                R"(<rect id="frame" x="100" y="50" width="200" height="100"/>)"),
            { 50, 25 } },
    };
    for (const Case& c : cases)
        EXPECT_EQ(centre_of_first(c.svg), c.point) << c.name;
}

// The centre of the pixels that librsvg paints for the drawing at its own
// size; (-1, -1) when it paints none.
DrawingPoint painted_centre(const std::string& svg)
{
    // The drawing is rendered at its own size rounded up. The result is the centre of the box of
    // pixels with alpha above 127.
    auto drawing = platform::svg::Document::parse(svg);
    EXPECT_TRUE(drawing.has_value()) << drawing.error();
    if (!drawing.has_value())
        return { -1, -1 };
    const platform::svg::Size size = drawing->size();
    auto pixmap = platform::svg::Pixmap::create(
        static_cast<std::uint32_t>(std::ceil(size.width)), static_cast<std::uint32_t>(std::ceil(size.height)));
    EXPECT_TRUE(pixmap.has_value()) << pixmap.error();
    if (!pixmap.has_value())
        return { -1, -1 };
    EXPECT_TRUE(drawing->render(*pixmap, {}).has_value());
    // right stays 0 when nothing is painted, which is what the check after the loop detects.
    std::uint32_t left = pixmap->width(), top = pixmap->height(), right = 0, bottom = 0;
    for (std::uint32_t y = 0; y < pixmap->height(); ++y) {
        for (std::uint32_t x = 0; x < pixmap->width(); ++x) {
            if (pixmap->pixel(x, y).a > 127) {
                left = std::min(left, x);
                top = std::min(top, y);
                // The right and bottom edges are exclusive, so a single pixel at x gives a centre
                // of x + 0.5, the middle of that pixel.
                right = std::max(right, x + 1);
                bottom = std::max(bottom, y + 1);
            }
        }
    }
    if (right == 0)
        return { -1, -1 };
    return { (left + right) * 0.5f, (top + bottom) * 0.5f };
}

// Whatever sizes the root, a centre given in the user units of the drawing,
// a pivot and a glyph marker land where librsvg paints the same point.
TEST(Markers, LandWhereTheDrawingPaintsThemForEverySizingOfTheRoot)
{
    // The sizings cover both sides given, one side missing, percentages, em, no size at all, no
    // view box, and view boxes with odd separators or exponents, some with text after the fourth
    // number.
    const char* roots[] = {
        R"(width="400" height="200" viewBox="0 0 200 100")",
        R"(width="400" viewBox="0 0 200 100")",
        R"(height="400" viewBox="0 0 200 100")",
        R"(width="50%" height="400" viewBox="0 0 200 100")",
        R"(width="400" height="50%" viewBox="0 0 200 100")",
        R"(width="50%" viewBox="0 0 200 100")",
        R"(viewBox="0 0 200 100")",
        R"(width="10em" viewBox="0 0 200 100")",
        R"(width="400" viewBox="0/**/0 2e2 100 x")",
        R"(width="400" viewBox="0 0 2e2.1e3")",
        R"(width="400")",
        R"(width="400" height="50%")",
        R"(height="20%")",
        "",
    };
    // A square of 20 units around (60, 40), in the user units of the root.
    const std::string marker = R"(<rect id="p" x="50" y="30" width="20" height="20"/>)";
    // Each root is first painted with only the marker, to find where librsvg puts the point (60,
    // 40).
    for (const char* root : roots) {
        const DrawingPoint painted = painted_centre(face_with(root, ">", marker));
        ASSERT_NE(painted, (DrawingPoint { -1, -1 })) << root;
        // Three ways of naming the same point: an explicit centre, a pivot on p, and a glyph
        // marker on p. Each must land within half a pixel of the painted centre.
        const std::string blocks[] = {
            R"(><rotate id="hand" value="0" center-x="60" center-y="40"/>)",
            R"(><rotate id="hand" value="0" pivot="p"/>)",
            R"(><sprite id="s" value="0" glyphs="d" at="p"/>)",
        };
        for (const std::string& block : blocks) {
            const DrawingPoint placed = centre_of_first(face_with(root, block, marker));
            EXPECT_NEAR(placed.x, painted.x, 0.5f) << root << " " << block;
            EXPECT_NEAR(placed.y, painted.y, 0.5f) << root << " " << block;
        }
    }
}

// Each face has one problem, and the error must be exactly that message with nothing before or
// after it.
TEST(Markers, ProblemsComeAloneAfterAnEmptyReport)
{
    struct Case {
        const char* name;
        std::string svg;
        std::string error;
    };
    std::vector<Case> cases {
        { "pivot_and_centre",
            face_with("", R"(><rotate id="hand" value="0" pivot="p" center-x="1" center-y="2"/>)",
                R"(<circle id="p" r="1"/>)"),
            "Element 'hand' has both pivot and center-x/center-y, use one of them" },
        { "missing_pivot", face_with("", R"(><rotate id="hand" value="0" pivot="p"/>)", ""),
            "Pivot marker 'p' of element 'hand' not found" },
        { "pivot_that_paints_nothing", face_with("", R"(><rotate id="hand" value="0" pivot="p"/>)", R"(<g id="p"/>)"),
            "Pivot marker 'p' of element 'hand' not found" },
        { "missing_marker", face_with("", R"(><sprite id="s" value="0" glyphs="d" at="m"/>)", ""),
            "Marker 'm' of element 's' not found" },
        { "marker_only_in_metadata", face_with("", R"(><sprite id="s" value="0" glyphs="d" at="s"/>)", ""),
            "Marker 's' of element 's' not found" },
        { "three_numbers", face_with(R"(viewBox="0 0 200")", R"(><rotate id="hand" value="0" center-x="1" center-y="1"/>)", ""),
            "viewBox must be four numbers, got '0 0 200'" },
        { "unit_in_view_box",
            face_with(R"(viewBox="0 0 200px 100")", R"(><sprite id="s" value="0" glyphs="d" at="m"/>)",
                R"(<circle id="m" r="1"/>)"),
            "viewBox must be four numbers, got '0 0 200px 100'" },
        // No numbers in CSS's syntax, whatever a number text of the face may be.
        { "not_a_number_in_view_box",
            face_with(R"(width="16" height="16" viewBox="NaN 0 16 16")", R"(><sprite id="s" value="0" glyphs="d" at="m"/>)",
                R"(<circle id="m" r="1"/>)"),
            "viewBox must be four numbers, got 'NaN 0 16 16'" },
        { "infinite_view_box",
            face_with(R"(width="16" height="16" viewBox="0 0 inf inf")", R"(><rotate id="hand" value="0" center-x="8" center-y="4"/>)",
                ""),
            "viewBox must be four numbers, got '0 0 inf inf'" },
        { "infinite_view_box_corner",
            face_with(R"(width="16" height="16" viewBox="-inf 0 16 16")", R"(><rotate id="hand" value="0" center-x="8" center-y="4"/>)",
                ""),
            "viewBox must be four numbers, got '-inf 0 16 16'" },
    };
    // Drawings too small or too large to draw, by their root's attributes,
    // with and without places to resolve; a size in em is of the root's
    // font size, librsvg's 12 pixels here.
    const std::pair<std::string_view, std::string_view> sizes[] = {
        { R"(width="1e-30" height="1e-30")", "1e-30 x 1e-30" },
        { R"(width="1e30" height="1e30")", "1e+30 x 1e+30" },
        { R"(width="0.5" viewBox="0 0 200 100")", "0.5 x 0.25" },
        { R"(height="1e7" viewBox="0 0 200 100")", "20000000 x 10000000" },
        { R"(width="0" height="100")", "0 x 100" },
    };
    // Each size appears twice, with and without a pivot to place, because the same refusal is
    // expected whether or not the marker step runs. With a 200 x 100 view box, width 0.5 gives
    // height 0.25 and height 1e7 gives width 2e7.
    for (const auto& [root, size] : sizes) {
        const std::string error
            = fmt::format("the drawing is {} pixels, and each side must be from 1 to 8388608 pixels", size);
        cases.push_back({ "declared_size", face_with(root, ">", "<text>12</text>"), error });
        cases.push_back({ "declared_size_with_pivot",
            face_with(root, R"(><rotate id="hand" value="0" pivot="p"/>)", R"(<circle id="p" r="1"/>)"), error });
    }
    // 1e-30em at 12 pixels per em is 1.2e-29 pixels.
    cases.push_back({ "size_in_em",
        face_with(R"(width="1e-30em" height="1e-30em")", R"(><rotate id="hand" value="0" pivot="p"/>)",
            R"(<circle id="p" r="1"/>)"),
        "the drawing is 1.2e-29 x 1.2e-29 pixels, and each side must be from 1 to 8388608 pixels" });
    for (const Case& c : cases) {
        Result<ClockMetadata> metadata = parse_metadata(c.svg, {});
        ASSERT_TRUE(metadata.is_error()) << c.name << " " << c.svg;
        EXPECT_EQ(metadata.error(), c.error) << c.name;
    }
}

TEST(Markers, AViewBoxThatLibrsvgDoesNotUseCountsAsNone)
{
    // Such boxes would put the places at infinity or mirror them. librsvg
    // sizes the drawing by its root's width and height alone and draws
    // nothing of it, so no marker can be found in it either; in a box
    // without area it draws the drawing as if there were no box.
    const std::string none = "Marker 'm' of element 's' not found";
    // The negative width and the values beyond the float range are ignored by librsvg, which then
    // draws nothing, so marker m cannot be found. Boxes with no area draw as if there were no box,
    // so the circle is found at its own (4, 6).
    const std::pair<std::string_view, std::optional<DrawingPoint>> boxes[] = {
        { "0 0 -16 16", std::nullopt },
        { "0 0 1e39 16", std::nullopt },
        { "-1e39 0 16 16", std::nullopt },
        { "0 0 0 0", DrawingPoint { 4, 6 } },
        { "0 0 16 0", DrawingPoint { 4, 6 } },
    };
    for (const auto& [box, marker] : boxes) {
        const std::string root = fmt::format(R"(width="16" height="16" viewBox="{}")", box);
        // In every case the explicit centre (8, 4) passes through unchanged, because the box
        // counts as none and the fit is the identity.
        EXPECT_EQ(centre_of_first(face_with(root, R"(><rotate id="hand" value="0" center-x="8" center-y="4"/>)", "")),
            (DrawingPoint { 8, 4 }))
            << box;
        const std::string glyphs
            = face_with(root, R"(><sprite id="s" value="0" glyphs="d" at="m"/>)", R"(<circle id="m" cx="4" cy="6" r="1"/>)");
        if (marker) {
            EXPECT_EQ(centre_of_first(glyphs), *marker) << box;
            continue;
        }
        Result<ClockMetadata> metadata = parse_metadata(glyphs, {});
        ASSERT_TRUE(metadata.is_error()) << box;
        EXPECT_EQ(metadata.error(), none) << box;
    }
}

TEST(Markers, AFaceWithoutPlacesIsNotParsedAgain)
{
    // The broken view box is never read: nothing needs it.
    std::string svg = face_with(R"(viewBox="broken")",
        R"(><rotate id="hand" value="0"/><sprite id="s" value="0" glyphs="d"/>)", "");
    Result<ClockMetadata> metadata = parse_metadata(svg, {});
    ASSERT_TRUE(metadata.has_value()) << metadata.error();
    // Both elements come back, even though the view box could not have been read.
    EXPECT_EQ(metadata->elements.size(), 2u);
}

// A Rotate anchors on its own id even when it has a pivot. A sprite without glyphs anchors on its
// frame prefix, and one with glyphs on its marker id rather than on its frames.
TEST(Order, AnchorsFollowTheElementKind)
{
    const auto zero = ValueExpression::compile("0", {});
    ASSERT_TRUE(zero.has_value()) << zero.error();
    auto sprite = [&](std::optional<GlyphPlacement> glyphs) {
        return ClockElement { "s", ElementTransform { ElementTransform::Sprite { *zero, "frames", std::move(glyphs) } } };
    };
    ClockElement rotate { "hand", ElementTransform { ElementTransform::Rotate { *zero, std::nullopt, "p" } } };
    EXPECT_EQ(element_anchor(rotate), LayerAnchor { LayerAnchor::Id { "hand" } });
    EXPECT_EQ(element_anchor(sprite(std::nullopt)), LayerAnchor { LayerAnchor::FramePrefix { "frames" } });
    EXPECT_EQ(element_anchor(sprite(GlyphPlacement { "frames", "m", std::nullopt, std::nullopt })),
        LayerAnchor { LayerAnchor::Id { "m" } });
}

std::vector<std::string> element_ids(const std::string& svg)
{
    Result<ClockMetadata> metadata = parse_metadata(svg, {});
    EXPECT_TRUE(metadata.has_value()) << metadata.error();
    std::vector<std::string> ids;
    if (metadata.has_value()) {
        for (const ClockElement& element : metadata->elements)
            ids.push_back(element.id);
    }
    return ids;
}

TEST(Order, FollowsTheAnchorsInTheDrawing)
{
    // lost has no element in the drawing, and late and first_at_m2 share the marker m2.
    std::string block = R"(><rotate id="lost" value="0"/>)"
                        R"(<sprite id="late" value="0" glyphs="d" at="m2"/>)"
                        R"(<rotate id="hand" value="0"/>)"
                        R"(<sprite id="sec" value="0" glyphs="sec"/>)"
                        R"(<sprite id="first_at_m2" value="0" glyphs="e" at="m2"/>)"
                        R"(<sprite id="early" value="0" glyphs="d" at="m1"/>)";
    // "sec" itself comes first but is no frame; sec_17 is its first frame.
    std::string drawing = R"(<g id="sec"/><circle id="m1" r="1"/><g id="sec_17"/><g id="hand"/><g id="sec_0"/>)"
                          R"(<circle id="m2" r="1"/>)";
    // late stays ahead of first_at_m2 because the sort is stable and their keys tie. lost, with no
    // anchor, goes last.
    EXPECT_EQ(element_ids(face_with(R"(width="10" height="10")", block, drawing)),
        (std::vector<std::string> { "early", "sec", "hand", "late", "first_at_m2", "lost" }));
}

}
}
