/*
 * Tests for the SVG `Document`: parsing and its refusals, the size derived from root attributes,
 * lookup of drawn elements by id, bounding boxes and ink extents, and rendering of the whole
 * drawing or of single elements into a `Pixmap`. File-scope helpers parse text, make canvases, and
 * measure pixmaps by their bytes and alpha. Many tests render the same content two ways and
 * require the results to agree within one unit per channel. One test sets `LANGUAGE` and restores
 * it on exit. Another writes a small PNG into the temp directory and removes it after its cases.
 */
#include <cmath>
#include <cstdlib>
#include <optional>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <cairo.h>
#include <fmt/format.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include "platform/base/result_testing.h"
#include "platform/svg/svg.h"
#include "platform/testing/shape_fixtures.h"

namespace horavanta::platform::svg {
namespace {

// The drawing, and a pixmap to draw it on; none when they cannot be made,
// which fails the test. A test asserts them before it reads them.
std::optional<Document> parse(const std::string& text)
{
    // gtest's `ASSERT_*` macros need a function returning void, so a helper that returns a value
    // can only `EXPECT` and hand back an empty result for the caller to assert.
    auto document = Document::parse(text);
    EXPECT_TRUE(document.has_value()) << document.error();
    return value_of(std::move(document));
}

std::optional<Pixmap> canvas(std::uint32_t width, std::uint32_t height)
{
    auto pixmap = Pixmap::create(width, height);
    EXPECT_TRUE(pixmap.has_value()) << pixmap.error();
    return value_of(std::move(pixmap));
}

// Largest difference of any channel of any pixel; pixmaps of one size.
int largest_difference(const Pixmap& first, const Pixmap& second)
{
    // Bytes are compared index by index across the first pixmap's length. The second must be at
    // least as long.
    int largest = 0;
    for (std::size_t index = 0; index < first.bytes().size(); ++index)
        largest = std::max(largest, std::abs(first.bytes()[index] - second.bytes()[index]));
    return largest;
}

// Counts pixels whose alpha is nonzero, however faint.
std::size_t painted_pixels(const Pixmap& pixmap)
{
    std::size_t count = 0;
    // This treats each pixel as four bytes with alpha last. Starting at index 3 and stepping by 4
    // reads only the alpha bytes.
    for (std::size_t index = 3; index < pixmap.bytes().size(); index += 4)
        count += pixmap.bytes()[index] != 0;
    return count;
}

TEST(Document, ParseFailureCarriesTheParserMessage)
{
    // Covers an unclosed element, empty input and non-XML text. Each must come back as an error
    // with a non-empty message.
    for (const char* text : { "<svg xmlns='http://www.w3.org/2000/svg'><g>", "", "not xml" }) {
        const auto document = Document::parse(text);
        ASSERT_TRUE(document.is_error()) << text;
        EXPECT_FALSE(document.error().empty());
    }
}

TEST(Document, SizeFallsBackToTheViewBoxThenToOneHundred)
{
    struct Case {
        const char* root_attributes;
        Size size;
    };
    // 0.5in is 0.5 × 96 = 48 pixels, and 72pt is one inch, so 96. Percentages count as absent and
    // fall back to the view box's 50 × 60.
    const Case cases[] = {
        { "width='400' height='200'", { 400, 200 } },
        { "width='0.5in' height='72pt'", { 48, 96 } },
        { "viewBox='0 0 30 20'", { 30, 20 } },
        { "width='100%' height='100%' viewBox='5 5 50 60'", { 50, 60 } },
        { "", { 100, 100 } },
    };
    for (const auto& item : cases) {
        const auto document
            = parse(fmt::format("<svg xmlns='http://www.w3.org/2000/svg' {}><rect width='1' height='1'/></svg>",
                item.root_attributes));
        ASSERT_TRUE(document) << item.root_attributes;
        EXPECT_EQ(document->size(), item.size) << item.root_attributes;
    }
}

// The box of the pixels with some alpha; none when nothing is painted.
std::optional<Rect> painted_box(const Pixmap& pixmap)
{
    // Stays empty until the first pixel with alpha. After that it only grows.
    std::optional<Rect> box;
    for (std::uint32_t y = 0; y < pixmap.height(); ++y) {
        for (std::uint32_t x = 0; x < pixmap.width(); ++x) {
            if (pixmap.pixel(x, y).a == 0)
                continue;
            // A pixel at (x, y) covers the unit cell up to (x+1, y+1). Painted pixels at (2,3) and
            // (5,3) therefore give the box {2, 3, 6, 4}.
            const Rect pixel { double(x), double(y), x + 1.0, y + 1.0 };
            box = box ? Rect { std::min(box->left, pixel.left), std::min(box->top, pixel.top),
                            std::max(box->right, pixel.right), std::max(box->bottom, pixel.bottom) }
                      : pixel;
        }
    }
    return box;
}

// A side given as a length is that length; an absent or percentage side
// follows from the other and the view box's aspect, else from the view box,
// else is 100. At that size librsvg's drawing, its single-element drawing and
// its measuring put the same shape at the same pixels, and the view box
// fills the drawing.
TEST(Document, SizeFollowsSvgsRuleAndTheDrawingIsLaidOutAtIt)
{
    struct Case {
        const char* root_attributes;
        Size size;
        // With a view box at origin 0 0 and uniform scaling, a shape at user coordinates (x, y)
        // lands at (x × scale, y × scale) pixels.
        double scale; // drawing units per user unit
    };
    // Against a 200 × 100 view box, width 400 forces height 200 and scale 2. `10em` gives 120
    // pixels wide, so 60 high and scale 0.6. `1in` high is 96, so 192 wide and scale 0.96. Without
    // a view box, the missing side is 100 and scale is 1.
    const Case cases[] = {
        { "width='400' viewBox='0 0 200 100'", { 400, 200 }, 2 },
        { "height='400' viewBox='0 0 200 100'", { 800, 400 }, 4 },
        { "width='50%' height='400' viewBox='0 0 200 100'", { 800, 400 }, 4 },
        { "width='400' height='50%' viewBox='0 0 200 100'", { 400, 200 }, 2 },
        { "width='50%' viewBox='0 0 200 100'", { 200, 100 }, 1 },
        { "width='50%' height='20%' viewBox='0 0 200 100'", { 200, 100 }, 1 },
        { "width='10em' viewBox='0 0 200 100'", { 120, 60 }, 0.6 },
        { "height='1in' viewBox='0 0 200 100'", { 192, 96 }, 0.96 },
        { "style='width: 400px' viewBox='0 0 200 100'", { 400, 200 }, 2 },
        { "width='400'", { 400, 100 }, 1 },
        { "height='300'", { 100, 300 }, 1 },
        { "width='400' height='50%'", { 400, 100 }, 1 },
        { "width='50%'", { 100, 100 }, 1 },
        { "width='400' height='300' viewBox='0 0 400 300'", { 400, 300 }, 1 },
    };
    // Rect holds left, top, right and bottom, so this shape is 40 wide and 30 high in user units.
    const Rect shape { 20, 10, 60, 40 };
    for (const auto& item : cases) {
        const auto document = parse(fmt::format("<svg xmlns='http://www.w3.org/2000/svg' {}><g id='g'><rect x='{}' "
                                                "y='{}' width='{}' height='{}'/></g></svg>",
            item.root_attributes, shape.left, shape.top, shape.width(), shape.height()));
        ASSERT_TRUE(document) << item.root_attributes;
        ASSERT_EQ(document->size(), item.size) << item.root_attributes;
        const Rect expected { shape.left * item.scale, shape.top * item.scale, shape.right * item.scale,
            shape.bottom * item.scale };
        // cairo measures in 1/256 of a pixel.
        const auto measured = document->bounding_box("g");
        ASSERT_TRUE(measured) << item.root_attributes;
        EXPECT_NEAR(measured->left, expected.left, 0.01) << item.root_attributes;
        EXPECT_NEAR(measured->top, expected.top, 0.01) << item.root_attributes;
        EXPECT_NEAR(measured->right, expected.right, 0.01) << item.root_attributes;
        EXPECT_NEAR(measured->bottom, expected.bottom, 0.01) << item.root_attributes;

        auto whole = canvas(static_cast<std::uint32_t>(item.size.width), static_cast<std::uint32_t>(item.size.height));
        ASSERT_TRUE(whole) << item.root_attributes;
        ASSERT_TRUE(document->render(*whole, Transform {}).has_value());
        const auto drawn = painted_box(*whole);
        ASSERT_TRUE(drawn) << item.root_attributes;
        // Painted pixels cover whole cells reaching the fractional edges. At scale 0.96 the
        // expected {19.2, 9.6, 57.6, 38.4} becomes {19, 9, 58, 39}.
        EXPECT_EQ(*drawn, (Rect { std::floor(expected.left), std::floor(expected.top), std::ceil(expected.right),
                              std::ceil(expected.bottom) }))
            << item.root_attributes;
        auto alone = canvas(whole->width(), whole->height());
        ASSERT_TRUE(alone) << item.root_attributes;
        ASSERT_TRUE(document->render_element("g", *alone, Transform {}).has_value());
        // The element is the only content, so rendering it alone must match the whole drawing byte
        // for byte.
        EXPECT_EQ(largest_difference(*alone, *whole), 0) << item.root_attributes;
    }
}

// librsvg would take the language from the environment.
TEST(Document, ConditionalBranchesAreChosenForEnglishWhateverTheLocale)
{
    // Put back however the test ends, so that no later test runs in German.
    struct RestoreLanguage {
        // Empty means `LANGUAGE` was unset, and the destructor then unsets it rather than writing
        // an empty value.
        std::optional<std::string> saved;
        ~RestoreLanguage()
        {
            if (saved)
                setenv("LANGUAGE", saved->c_str(), 1);
            else
                unsetenv("LANGUAGE");
        }
    };
    const char* before = std::getenv("LANGUAGE");
    // Declared before `setenv`, so its destructor also runs when an `ASSERT` below returns early.
    const RestoreLanguage restore { before ? std::optional<std::string>(before) : std::nullopt };
    ASSERT_EQ(setenv("LANGUAGE", "de", 1), 0);
    // The first switch holds a German rect, a rect for French or British English, and an
    // unconditioned fallback. The second switch has only a German choice, so under English it
    // draws nothing.
    const auto document = parse("<svg xmlns='http://www.w3.org/2000/svg' width='10' height='10'><switch id='s'>"
                                "<rect systemLanguage='de' width='5' height='10' fill='#ff0000'/>"
                                "<rect systemLanguage='fr, en-GB' x='5' width='5' height='10' fill='#0000ff'/>"
                                "<rect width='10' height='10' fill='#00ff00'/></switch>"
                                "<switch><rect systemLanguage='de' width='1' height='1' fill='#ff0000'/></switch>"
                                "</svg>");
    auto target = canvas(10, 10);
    ASSERT_TRUE(document && target);
    ASSERT_TRUE(document->render(*target, Transform {}).has_value());
    // Only the English branch paints: blue across x 5 to 10. Neither the red German rect at x 0 to
    // 5 nor the green fallback appears.
    EXPECT_EQ(target->pixel(7, 5), (Rgba8 { 0, 0, 255, 255 }));
    EXPECT_EQ(target->pixel(2, 5).a, 0);
    EXPECT_EQ(target->pixel(0, 0).a, 0);
    // The switch's box is that of the chosen child alone.
    EXPECT_EQ(document->bounding_box("s"), (Rect { 5, 0, 10, 10 }));
}

TEST(Document, DrawingSizesOutsideWhatCanBeDrawnAreNamed)
{
    // The checks accept 1 pixel and `max_drawing_side` pixels on a side, inclusive.
    const double largest = max_drawing_side;
    for (const Size size : { Size { 1, 1 }, Size { largest, 1 }, Size { 400, largest } })
        EXPECT_TRUE(check_drawing_size(size).has_value()) << size.width << " x " << size.height;
    const double nan = std::nan("");
    struct Case {
        Size size;
        const char* shown;
    };
    // Every value outside 1 to 8388608 is refused, including tiny, huge, NaN, infinite and
    // negative sides. The message prints the sides with fmt's default double formatting, so twice
    // the largest side prints as 16777216.
    const Case cases[] = {
        { { 0.99, 100 }, "0.99 x 100" },
        { { 100, 1e-30 }, "100 x 1e-30" },
        { { 1e30, 1e30 }, "1e+30 x 1e+30" },
        { { largest * 2, 1 }, "16777216 x 1" },
        { { 1e300, 5 }, "1e+300 x 5" },
        { { nan, 100 }, "nan x 100" },
        { { 100, INFINITY }, "100 x inf" },
        { { -5, 5 }, "-5 x 5" },
    };
    for (const Case& c : cases) {
        const auto checked = check_drawing_size(c.size);
        ASSERT_TRUE(checked.is_error()) << c.shown;
        EXPECT_EQ(checked.error(),
            fmt::format("the drawing is {} pixels, and each side must be from 1 to 8388608 pixels", c.shown));
    }
}

TEST(Document, FindsDrawnElementsByIdNotTheirNamesakesInMetadata)
{
    // The `h:` elements are in a foreign namespace, one of them inside metadata, and reuse the ids
    // of drawn elements. Lookup must skip them.
    const auto document = parse(R"svg(<svg xmlns="http://www.w3.org/2000/svg" xmlns:h="urn:example" width="100" height="100">
  <metadata><h:rotate id="hand"/></metadata>
  <h:note id="dial"/>
  <g id="hand"><rect x="10" y="10" width="20" height="5"/></g>
  <path id="dial" d="M 0 0 L 10 0 L 10 10 Z"/>
  <g id="empty"/>
</svg>)svg");
    ASSERT_TRUE(document);
    EXPECT_EQ(document->element_name("hand"), "g");
    EXPECT_EQ(document->element_name("dial"), "path");
    EXPECT_EQ(document->element_name("missing"), std::nullopt);
    // An empty id matches nothing, even though elements without ids exist.
    EXPECT_FALSE(document->has_element(""));
    EXPECT_EQ(document->bounding_box("hand"), (Rect { 10, 10, 30, 15 }));
    // A group with no children has no box, and that is reported like a missing id.
    EXPECT_EQ(document->bounding_box("empty"), std::nullopt);
    EXPECT_EQ(document->bounding_box("missing"), std::nullopt);
}

TEST(Document, BoundingBoxesAreInDrawingUnitsWithAllTransforms)
{
    // A 100 × 50 view box in a 200 × 100 drawing doubles every coordinate.
    const auto document = parse(R"svg(<svg xmlns="http://www.w3.org/2000/svg" width="200" height="100" viewBox="0 0 100 50">
  <g transform="translate(10 20) scale(2)"><g id="inner"><rect x="5" y="5" width="10" height="10"/></g></g>
  <g id="outside"><circle cx="300" cy="25" r="5"/></g>
</svg>)svg");
    ASSERT_TRUE(document);
    // The view box doubles every user unit.
    EXPECT_EQ(document->bounding_box("inner"), (Rect { 40, 60, 80, 100 }));
    // The circle spans x 295 to 305 and y 20 to 30 in user units, so 590 to 610 and 40 to 60 after
    // doubling. It lies outside the drawing but is still measured.
    EXPECT_EQ(document->bounding_box("outside"), (Rect { 590, 40, 610, 60 }));
    // Without an id, the box covers all drawn content: from inner's left edge to outside's right
    // edge.
    const auto whole = document->bounding_box();
    ASSERT_TRUE(whole.has_value());
    EXPECT_EQ(whole->left, 40);
    EXPECT_EQ(whole->right, 610);
}

// The pixels an element paints are within its ink extents, which hold
// little more where no offscreen surface is measured.
TEST(Document, InkExtentsHoldEveryPaintedPixelOfEveryKindOfShape)
{
    // Every shape is drawn three times larger and offset by (5, 7), so ink extents are checked
    // under a non-identity transform.
    const auto transform = Transform::translate(5, 7) * Transform::scale(3, 3);
    // The measuring region matches the 320 × 320 canvas, so nothing painted falls outside it.
    const Rect region { 0, 0, 320, 320 };
    for (const testing::ShapeKind& c : testing::every_kind_of_shape()) {
        const auto document = parse(fmt::format(
            "<svg xmlns='http://www.w3.org/2000/svg' width='100' height='100'><g id='g'>{}</g></svg>", c.content));
        auto drawn = canvas(320, 320);
        ASSERT_TRUE(document && drawn) << c.what;
        ASSERT_TRUE(document->render_element("g", *drawn, transform).has_value()) << c.what;
        const auto painted = painted_box(*drawn);
        ASSERT_TRUE(painted) << c.what;
        const auto ink = document->ink_extents("g", transform, region);
        ASSERT_TRUE(ink) << c.what;
        EXPECT_LE(ink->left, painted->left) << c.what;
        EXPECT_LE(ink->top, painted->top) << c.what;
        EXPECT_GE(ink->right, painted->right) << c.what;
        EXPECT_GE(ink->bottom, painted->bottom) << c.what;
        // Shapes measured through an offscreen surface may report looser extents, so only
        // containment is checked for them.
        if (c.through_surface)
            continue;
        // For the other shapes the extents may overshoot the painted pixels by at most one pixel
        // on each side.
        EXPECT_GE(ink->left, painted->left - 1) << c.what;
        EXPECT_GE(ink->top, painted->top - 1) << c.what;
        EXPECT_LE(ink->right, painted->right + 1) << c.what;
        EXPECT_LE(ink->bottom, painted->bottom + 1) << c.what;
    }
}

TEST(Document, InkExtentsAreNoneWhereNothingIsPainted)
{
    // Three ways to paint nothing inside the region: no children, a fill with zero opacity, and a
    // shape entirely outside the 100 × 100 region.
    const auto document = parse("<svg xmlns='http://www.w3.org/2000/svg' width='100' height='100'>"
                                "<g id='empty'/><g id='clear'><rect width='10' height='10' fill-opacity='0'/></g>"
                                "<g id='far'><rect x='500' width='10' height='10'/></g></svg>");
    ASSERT_TRUE(document);
    const Rect region { 0, 0, 100, 100 };
    EXPECT_EQ(document->ink_extents("empty", Transform {}, region), std::nullopt);
    EXPECT_EQ(document->ink_extents("clear", Transform {}, region), std::nullopt);
    EXPECT_EQ(document->ink_extents("far", Transform {}, region), std::nullopt);
    EXPECT_EQ(document->ink_extents("missing", Transform {}, region), std::nullopt);
    // Widening the region to 600 brings the far rect in, and its extents come back as drawn.
    EXPECT_EQ(document->ink_extents("far", Transform {}, { 0, 0, 600, 100 }), (Rect { 500, 0, 510, 10 }));
    // Without an id, the whole drawing is measured. Only the far rect paints, and doubling x 500
    // to 510 gives 1000 to 1020.
    EXPECT_EQ(document->ink_extents(Transform::scale(2, 2), { 0, 0, 2000, 200 }), (Rect { 1000, 0, 1020, 20 }));
}

TEST(Document, ElementsRenderedInPlaceAddUpToTheWholeDrawing)
{
    const auto document = parse(R"svg(<svg xmlns="http://www.w3.org/2000/svg" width="60" height="40" viewBox="0 0 30 20">
  <g id="back" transform="rotate(10 15 10)"><rect x="3" y="3" width="20" height="12" fill="#3366cc"/></g>
  <g id="front" opacity="0.6"><circle cx="18" cy="10" r="7" fill="#cc3300"/></g>
</svg>)svg");
    // The 60 × 40 drawing at 1.5 times, offset by (5, 7), covers up to (95, 67), which is inside
    // the 100 × 70 canvases.
    const auto transform = Transform::translate(5, 7) * Transform::scale(1.5, 1.5);
    auto whole = canvas(100, 70);
    auto parts = canvas(100, 70);
    ASSERT_TRUE(document && whole && parts);
    ASSERT_TRUE(document->render(*whole, transform).has_value());
    ASSERT_TRUE(document->render_element("back", *parts, transform).has_value());
    ASSERT_TRUE(document->render_element("front", *parts, transform).has_value());
    // Requires real content, so an empty pair of pixmaps cannot pass the comparison trivially.
    EXPECT_GT(painted_pixels(*whole), 1000u);
    // Compositing the two groups one after the other may round differently from a single pass, so
    // one unit per channel is allowed.
    EXPECT_LE(largest_difference(*whole, *parts), 1);
}

TEST(Document, GroupWithOpacityOutsideTheViewBoxIsPaintedWhereItBelongs)
{
    // The same shape with its opacity on the group and on the fill looks
    // the same; librsvg paints the latter outside the view box, so it shows
    // where the former belongs under every root sizing.
    const char* roots[] = {
        "width='100' height='100'",
        "viewBox='0 0 100 100'",
        "width='200' height='100' viewBox='0 0 100 100'",
        "width='200' height='100' viewBox='0 0 100 100' preserveAspectRatio='xMaxYMin meet'",
        "width='100' height='60' viewBox='10 10 100 100' preserveAspectRatio='xMinYMax slice'",
        "width='150' height='100' viewBox='0 0 100 100' preserveAspectRatio='none'",
    };
    for (const char* root : roots) {
        const auto with_group_opacity = parse(fmt::format(R"svg(<svg xmlns="http://www.w3.org/2000/svg" {}>
  <rect x="10" y="10" width="10" height="10"/>
  <g id="glyph" opacity="0.5"><rect x="150" y="30" width="20" height="30" fill="#00ff00"/></g>
</svg>)svg",
            root));
        const auto with_fill_opacity = parse(fmt::format(R"svg(<svg xmlns="http://www.w3.org/2000/svg" {}>
  <g id="glyph"><rect x="150" y="30" width="20" height="30" fill="#00ff00" fill-opacity="0.5"/></g>
</svg>)svg",
            root));
        ASSERT_TRUE(with_group_opacity && with_fill_opacity) << root;
        const auto box = with_group_opacity->bounding_box("glyph");
        ASSERT_TRUE(box.has_value()) << root;
        // Confirms the group really lies beyond the drawing's right edge under this root sizing.
        EXPECT_GE(box->left, with_group_opacity->size().width) << root;

        // 500 × 300 leaves room for the rect wherever each root's scale and alignment put it.
        auto expected = canvas(500, 300);
        auto actual = canvas(500, 300);
        ASSERT_TRUE(expected && actual) << root;
        ASSERT_TRUE(with_fill_opacity->render(*expected, Transform {}).has_value());
        ASSERT_TRUE(with_group_opacity->render_element("glyph", *actual, Transform {}).has_value());
        // Proves the group painted something, so matching an empty reference cannot pass.
        EXPECT_GT(painted_pixels(*actual), 100u) << root;
        EXPECT_LE(largest_difference(*expected, *actual), 1) << root;
    }
}

TEST(Document, GroupsOutsideTheViewBoxArePaintedWholeOneAfterAnother)
{
    // Each group is painted from a copy of the drawing around it alone: what
    // it paints must not be cut, a blur in its filter's default region
    // included, whichever group came before. The reference is the same
    // drawing with its view box moved over the groups.
    const char* drawing = R"svg(<svg xmlns="http://www.w3.org/2000/svg" width="100" height="100" viewBox="{} 0 100 100">
  <filter id="soft"><feGaussianBlur stdDeviation="2"/></filter>
  <rect x="10" y="10" width="10" height="10"/>
  <g id="plain" opacity="0.5"><rect x="150" y="10" width="20" height="20" fill="#00ff00"/></g>
  <g id="blurred" opacity="0.8" filter="url(#soft)"><rect x="120" y="50" width="20" height="30" fill="#ff0000"/></g>
</svg>)svg";
    // The view box starts at x 0, so both groups at x 120 and beyond lie outside the 100-wide
    // drawing.
    const auto outside = parse(fmt::format(fmt::runtime(drawing), 0));
    // Here the view box starts at x 100, which puts the groups inside the drawing. Translating by
    // 100 below moves them back to the same pixels as the outside version.
    const auto inside = parse(fmt::format(fmt::runtime(drawing), 100));
    ASSERT_TRUE(outside && inside);
    // "plain" comes again after "blurred", so a group painted after a filtered one is also
    // checked.
    for (const char* id : { "plain", "blurred", "plain" }) {
        auto expected = canvas(200, 100);
        auto actual = canvas(200, 100);
        ASSERT_TRUE(expected && actual) << id;
        ASSERT_TRUE(inside->render_element(id, *expected, Transform::translate(100, 0)).has_value()) << id;
        ASSERT_TRUE(outside->render_element(id, *actual, Transform {}).has_value()) << id;
        // Each group must paint more than 100 pixels, so an empty render cannot pass.
        EXPECT_GT(painted_pixels(*actual), 100u) << id;
        EXPECT_LE(largest_difference(*expected, *actual), 1) << id;
    }
}

TEST(Document, ManyGroupsOutsideTheViewBoxArePaintedWhereTheyBelong)
{
    // Past the number of copies made for single groups, the groups share one.
    std::string groups;
    // Group i is a 5 × 5 rect at x 110 + 10i. The last one, at 500 to 505, fits within the
    // 600-wide canvas below.
    for (int i = 0; i < 40; ++i)
        groups += fmt::format(R"(<g id="g{}" opacity="0.5"><rect x="{}" y="10" width="5" height="5" fill="#00ff00"/></g>)",
            i, 110 + 10 * i);
    const auto with_groups = parse(fmt::format(
        R"svg(<svg xmlns="http://www.w3.org/2000/svg" width="100" height="100" viewBox="0 0 100 100">{}</svg>)svg",
        groups));
    ASSERT_TRUE(with_groups);
    for (int i = 0; i < 40; ++i) {
        auto actual = canvas(600, 100);
        ASSERT_TRUE(actual) << i;
        ASSERT_TRUE(with_groups->render_element(fmt::format("g{}", i), *actual, Transform {}).has_value()) << i;
        // Exactly 25 pixels painted means the rect is whole, and no other group appears on the
        // same canvas.
        EXPECT_EQ(painted_pixels(*actual), 25u) << i;
        // Opacity 0.5 on an opaque fill gives alpha about 127.5, hence 128 ± 1. The sampled pixel
        // is two pixels inside the group's rect.
        EXPECT_NEAR(actual->pixel(112 + 10 * i, 12).a, 128, 1) << i;
    }
}

// Write callback for cairo's PNG stream. It appends each chunk to the string passed as `closure`
// and never reports an error.
cairo_status_t append_bytes(void* closure, const unsigned char* data, unsigned int length)
{
    static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
    return CAIRO_STATUS_SUCCESS;
}

// Standard base64 with '=' padding. Every three input bytes become four digits.
std::string base64(std::string_view bytes)
{
    static constexpr char digits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    // A final group of one or two bytes still emits four characters. For 4 input bytes the second
    // group has one byte, giving two digits and "==", so 8 characters in all.
    for (std::size_t index = 0; index < bytes.size(); index += 3) {
        std::uint32_t group = static_cast<std::uint8_t>(bytes[index]) << 16;
        if (index + 1 < bytes.size())
            group |= static_cast<std::uint8_t>(bytes[index + 1]) << 8;
        if (index + 2 < bytes.size())
            group |= static_cast<std::uint8_t>(bytes[index + 2]);
        out += digits[(group >> 18) & 63];
        out += digits[(group >> 12) & 63];
        out += index + 1 < bytes.size() ? digits[(group >> 6) & 63] : '=';
        out += index + 2 < bytes.size() ? digits[group & 63] : '=';
    }
    return out;
}

TEST(Document, ReadsNothingFromDiskThroughADrawing)
{
    // A 4 × 4 opaque red image, encoded as PNG in memory. The same bytes feed both the data URI
    // and the file on disk.
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 4, 4);
    cairo_t* context = cairo_create(surface);
    cairo_set_source_rgb(context, 1, 0, 0);
    cairo_paint(context);
    cairo_destroy(context);
    std::string png;
    ASSERT_EQ(cairo_surface_write_to_png_stream(surface, append_bytes, &png), CAIRO_STATUS_SUCCESS);
    cairo_surface_destroy(surface);
    // The process id in the name keeps concurrent test runs from sharing the file.
    const auto path = std::filesystem::temp_directory_path() / fmt::format("hv-svg-image-{}.png", ::getpid());
    std::ofstream(path, std::ios::binary) << png;

    struct Case {
        std::string reference;
        bool painted;
    };
    // Only the embedded data URI may paint. References by file URL, absolute path or bare file
    // name must all leave the image blank, even though the file exists.
    const Case cases[] = {
        { "data:image/png;base64," + base64(png), true },
        { "file://" + path.string(), false },
        { path.string(), false },
        { path.filename().string(), false },
    };
    for (const auto& item : cases) {
        const auto document = parse(fmt::format(
            R"svg(<svg xmlns="http://www.w3.org/2000/svg" xmlns:xlink="http://www.w3.org/1999/xlink" width="8" height="8">
  <image width="8" height="8" xlink:href="{0}"/><image width="8" height="8" href="{0}"/></svg>)svg",
            item.reference));
        auto target = canvas(8, 8);
        ASSERT_TRUE(document && target) << item.reference;
        ASSERT_TRUE(document->render(*target, Transform {}).has_value());
        // Each document draws the image twice, once through `xlink:href` and once through `href`.
        // A blank centre therefore means neither form loaded the file.
        EXPECT_EQ(target->pixel(4, 4).a, item.painted ? 255 : 0) << item.reference;
    }
    std::filesystem::remove(path);

    // An external entity would pull a local file's contents into the text. Parsing must refuse it.
    const auto external = Document::parse(
        "<!DOCTYPE svg [<!ENTITY secret SYSTEM 'file:///etc/hostname'>]>"
        "<svg xmlns='http://www.w3.org/2000/svg'><desc>&secret;</desc></svg>");
    EXPECT_TRUE(external.is_error());
}

// Nesting depth counts the root, the `depth` groups and the rect, so `deeply_nested(n)` is n + 2
// elements deep.
std::string deeply_nested(std::size_t depth)
{
    std::string text = "<svg xmlns='http://www.w3.org/2000/svg' width='10' height='10'>";
    for (std::size_t level = 0; level < depth; ++level)
        text += "<g>";
    text += "<rect width='5' height='5'/>";
    for (std::size_t level = 0; level < depth; ++level)
        text += "</g>";
    return text + "</svg>";
}

// Each entity repeats the previous one ten times. At level 9 the 20-byte base would expand to 20 ×
// 10^9 bytes.
std::string entity_chain(int levels)
{
    std::string text = "<!DOCTYPE svg [<!ENTITY e0 'hahahahahahahahahaha'>";
    for (int level = 1; level <= levels; ++level)
        text += fmt::format("<!ENTITY e{0} '&e{1};&e{1};&e{1};&e{1};&e{1};&e{1};&e{1};&e{1};&e{1};&e{1};'>", level,
            level - 1);
    return text + fmt::format("]><svg xmlns='http://www.w3.org/2000/svg'><desc>&e{};</desc></svg>", levels);
}

TEST(Document, RefusesHostileTextsWithAMessage)
{
    // Drawing such texts would recurse once per level, expand to gigabytes or
    // read a file of the machine.
    struct Case {
        std::string text;
        std::string message; // a piece of the error
    };
    // An empty expected piece is found at position 0 of any string. That case therefore only
    // checks that the message is non-empty.
    const Case cases[] = {
        { deeply_nested(100000), "" },
        { entity_chain(9), "amplification" },
        { "<!DOCTYPE svg [<!ENTITY secret SYSTEM 'file:///etc/hostname'>]>"
          "<svg xmlns='http://www.w3.org/2000/svg'><desc>&secret;</desc></svg>",
            "external entity" },
        { "<!DOCTYPE svg [<!ENTITY secret SYSTEM 'file:///etc/hostname'>]>"
          "<svg xmlns='http://www.w3.org/2000/svg'><rect id='&secret;'/></svg>",
            "external entity" },
    };
    for (const Case& item : cases) {
        const auto document = Document::parse(item.text);
        ASSERT_TRUE(document.is_error()) << item.text.substr(0, 80);
        EXPECT_FALSE(document.error().empty());
        EXPECT_NE(document.error().find(item.message), std::string::npos) << document.error();
    }
    // Ordinary nesting and internal entities, including one inside an id, must still parse. The
    // `&name;` id resolves to "hand".
    EXPECT_TRUE(Document::parse(deeply_nested(100)).has_value());
    const auto entity = Document::parse("<!DOCTYPE svg [<!ENTITY name 'hand'>]>"
                                        "<svg xmlns='http://www.w3.org/2000/svg'><g id='&name;'/></svg>");
    ASSERT_TRUE(entity.has_value()) << entity.error();
    EXPECT_EQ(entity->element_name("hand"), "g");
}

// Laying out one long run of text costs librsvg minutes and gigabytes;
// runs split by tags, and text that is not laid out, cost little.
TEST(Document, RefusesATextRunTooLongToLayOut)
{
    // 4096 bytes is the largest accepted run. One more byte makes it too long.
    const std::string run(4096, 'a');
    const auto svg = [](const std::string& content) {
        return "<svg xmlns='http://www.w3.org/2000/svg' width='10' height='10'>" + content + "</svg>";
    };
    const std::string too_long = "a text of more than 4096 bytes between two tags is more than can be drawn";
    const std::string too_much = "texts of more than 16384 bytes in all are more than can be drawn";
    struct Case {
        std::string content;
        std::string refusal; // empty: accepted
    };
    // Runs split by elements count separately, so four texts of 4096 are accepted. 16384 bytes in
    // all is the total limit, which is why one extra byte in a separate run gives `too_much`. When
    // a single run is also too long, as in the fifth case, `too_long` is the message expected.
    // Text in `desc` and `title` is not laid out and is not counted.
    const Case cases[] = {
        { "<text>" + run + "</text>", "" },
        { "<text>" + run + "b</text>", too_long },
        { "<text><tspan>" + run + "<a>b</a></tspan></text>", "" },
        { "<text>" + run + "<tspan>" + run + "</tspan><tspan>" + run + "</tspan></text><text>" + run + "</text>", "" },
        { "<text>" + run + "<tspan>" + run + "</tspan><tspan>" + run + "</tspan></text><text>" + run + "b</text>",
            too_long },
        { "<text>" + run + "<tspan>" + run + "</tspan><tspan>" + run + "</tspan></text><text>" + run + "<a>b</a></text>",
            too_much },
        // A comment does not split the run: librsvg lays both pieces out as one.
        { "<text>" + run + "<!-- -->b</text>", too_long },
        { "<text><tspan><tspan>" + run + run + "</tspan></tspan></text>", too_long },
        { "<desc>" + run + run + "</desc><title>" + run + run + run + run + run + "</title>", "" },
    };
    for (const Case& c : cases) {
        const auto document = Document::parse(svg(c.content));
        // Accepted documents compare as an empty string against an empty `refusal`, so one
        // expectation covers both outcomes.
        EXPECT_EQ(document.is_error() ? document.error() : "", c.refusal) << c.content.substr(0, 30) << " of "
                                                                           << c.content.size();
    }
}

TEST(Document, NestingIsAcceptedUpToTheLimitAndNoDeeper)
{
    // The root, the groups and the rect inside the deepest one.
    const std::size_t groups = max_nesting_depth - 2;
    // The deepest accepted document has exactly `max_nesting_depth` levels. One more group must be
    // refused.
    const auto deepest = Document::parse(deeply_nested(groups));
    EXPECT_TRUE(deepest.has_value()) << deepest.error();
    const auto deeper = Document::parse(deeply_nested(groups + 1));
    ASSERT_TRUE(deeper.is_error());
    EXPECT_NE(deeper.error().find("Excessive depth in document"), std::string::npos) << deeper.error();
}

TEST(Document, HugeDeclaredSizesCostNoMoreThanTheTarget)
{
    // Only the target pixmap is allocated, and its sides are limited; larger
    // sides are refused as they are parsed.
    const auto document = parse("<svg xmlns='http://www.w3.org/2000/svg' width='8388608' height='8388608'>"
                                "<rect id='r' width='8388608' height='8388608' fill='red'/></svg>");
    auto target = canvas(8, 8);
    ASSERT_TRUE(document && target);
    // A side equal to `max_drawing_side` is accepted as declared.
    EXPECT_EQ(document->size().width, max_drawing_side);
    // Scaling by 8 / `max_drawing_side` shrinks the whole drawing onto the 8 × 8 target. The
    // full-size red rect then covers the centre pixel.
    ASSERT_TRUE(document->render(*target, Transform::scale(8 / max_drawing_side, 8 / max_drawing_side)).has_value());
    EXPECT_EQ(target->pixel(4, 4).a, 255);
    // At identity only the target's 8 × 8 pixels are drawn, whatever the element's declared size.
    ASSERT_TRUE(document->render_element("r", *target, Transform {}).has_value());
    // Pixmap sides have their own limit, checked at creation.
    EXPECT_TRUE(Pixmap::create(max_pixmap_side + 1, 1).is_error());
}

TEST(Document, RenderElementOfAnUnknownIdFails)
{
    const auto document = parse("<svg xmlns='http://www.w3.org/2000/svg'><g id='a'/></svg>");
    auto target = canvas(10, 10);
    ASSERT_TRUE(document && target);
    const auto status = document->render_element("b", *target, Transform {});
    ASSERT_TRUE(status.is_error());
    // The message quotes the unknown id, so a failure names which lookup went wrong.
    EXPECT_NE(status.error().find("'b'"), std::string::npos);
}

TEST(Document, MovedDocumentKeepsWorking)
{
    auto first = parse("<svg xmlns='http://www.w3.org/2000/svg' width='10' height='10'><rect id='r' width='5' height='5'/></svg>");
    ASSERT_TRUE(first);
    // Queries on the moved-to document must still reach the parsed drawing.
    Document second = std::move(*first);
    EXPECT_EQ(second.size(), (Size { 10, 10 }));
    EXPECT_EQ(second.bounding_box("r"), (Rect { 0, 0, 5, 5 }));
}

}
}
