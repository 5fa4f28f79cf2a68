#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "core/src/svg/raster/raster.h"
#include "platform/base/result_testing.h"
#include "platform/log/log.h"
#include "platform/testing/shape_fixtures.h"

namespace horavanta::core {
namespace {

using platform::svg::Pixmap;
using platform::svg::Rgba8;
using platform::svg::Transform;

// The parsed drawing; none when it does not parse, which fails the test. A
// test asserts it before it reads it.
std::optional<SvgTree> tree_of(const std::string& text)
{
    auto tree = parse_svg_tree(text);
    EXPECT_TRUE(tree.has_value()) << tree.error();
    return value_of(std::move(tree));
}

std::string svg(std::string_view root_attributes, std::string_view content)
{
    return fmt::format(R"(<svg xmlns="http://www.w3.org/2000/svg" {}>{}</svg>)", root_attributes, content);
}

TEST(RasterizeToFit, KeepsTheAspectAndFillsThePixmapFromTheTopLeft)
{
    struct Case {
        const char* root;
        std::uint32_t width;
        std::uint32_t height;
        std::uint32_t fitted_width;
        std::uint32_t fitted_height;
    };
    const Case cases[] = {
        { "width='400' height='200'", 900, 540, 900, 450 },
        { "width='200' height='400'", 100, 100, 50, 100 },
        { "viewBox='0 0 30 10'", 300, 300, 300, 100 },
        { "", 64, 32, 32, 32 },
    };
    for (const auto& item : cases) {
        // Red ground with a blue top-left quarter, in fractions of the drawing.
        const auto text = svg(item.root,
            "<rect width='100%' height='100%' fill='red'/><rect width='50%' height='50%' fill='blue'/>");
        const auto pixmap = rasterize_to_fit(text, item.width, item.height);
        ASSERT_TRUE(pixmap.has_value()) << item.root << ": " << pixmap.error();
        EXPECT_EQ(pixmap->width(), item.fitted_width) << item.root;
        EXPECT_EQ(pixmap->height(), item.fitted_height) << item.root;
        const std::uint32_t right = pixmap->width() - 1;
        const std::uint32_t bottom = pixmap->height() - 1;
        EXPECT_EQ(pixmap->pixel(0, 0), (Rgba8 { 0, 0, 255, 255 })) << item.root;
        EXPECT_EQ(pixmap->pixel(right / 2 - 1, bottom / 2 - 1), (Rgba8 { 0, 0, 255, 255 })) << item.root;
        EXPECT_EQ(pixmap->pixel(right, 0), (Rgba8 { 255, 0, 0, 255 })) << item.root;
        EXPECT_EQ(pixmap->pixel(right, bottom), (Rgba8 { 255, 0, 0, 255 })) << item.root;
    }
}

TEST(RasterizeToFit, ReportsTextsAndSizesItCannotDraw)
{
    const auto drawing = svg("width='100' height='100'", "<rect width='10' height='10'/>");
    struct Case {
        std::string text;
        std::uint32_t width;
        std::uint32_t height;
        std::string message;
    };
    const Case cases[] = {
        { svg("width='1000' height='1'", "<rect width='10' height='1'/>"), 100, 100, "Failed to create pixmap" },
        { drawing, 0, 100, "Failed to create pixmap" },
        // 0 x 15000: the side of 0 decides, not the side over the limit.
        { svg("width='1' height='20000'", "<rect width='1' height='10'/>"), 1, 15000, "Failed to create pixmap" },
        { drawing, 9000, 9000, "Failed to create pixmap" },
    };
    for (const auto& item : cases) {
        const auto pixmap = rasterize_to_fit(item.text, item.width, item.height);
        ASSERT_TRUE(pixmap.is_error()) << item.message;
        EXPECT_EQ(pixmap.error(), item.message);
    }
    // Why a pixmap too large for the GPU is not made goes to a record of its
    // own, from every way of fitting the drawing.
    const auto grouped = tree_of(svg("width='100' height='100'", "<g id='g'><rect width='10' height='10'/></g>"));
    ASSERT_TRUE(grouped);
    const std::vector<std::pair<const char*, std::function<std::string()>>> fittings {
        { "whole", [&] { return error_of(rasterize_to_fit(drawing, 9000, 9000)); } },
        { "inked part", [&] { return error_of(rasterize_inked_part_to_fit(drawing, 9000, 9000)); } },
        { "element", [&] { return error_of(render_element(*grouped, "g", 9000, 9000)); } },
        { "element part", [&] { return error_of(render_element_part(*grouped, "g", 9000, 9000)); } },
    };
    for (const auto& [name, fit] : fittings) {
        platform::log::Capture capture;
        EXPECT_EQ(fit(), "Failed to create pixmap") << name;
        const auto records = capture.records();
        ASSERT_EQ(records.size(), 1u) << name;
        EXPECT_EQ(records[0].level, platform::log::Level::Debug);
        EXPECT_EQ(records[0].target, "horavanta_core::svg::raster");
        EXPECT_EQ(records[0].message, "The pixmap would be 9000 x 9000 pixels, more than 8192 pixels a side");
    }
    const auto broken = rasterize_to_fit("<svg xmlns='http://www.w3.org/2000/svg'><g>", 10, 10);
    ASSERT_TRUE(broken.is_error());
    const auto unparsed = parse_svg_tree("<svg xmlns='http://www.w3.org/2000/svg'><g>");
    ASSERT_TRUE(unparsed.is_error());
    const auto parser_message = unparsed.error();
    EXPECT_EQ(broken.error(), "Failed to parse SVG: " + parser_message);
    EXPECT_FALSE(parser_message.empty());
}

// Runs `work` on a thread of its own and waits up to `limit` for its answer;
// a call that never returns ends the test binary instead of hanging it.
template<typename Work>
auto within(std::chrono::seconds limit, Work work) -> decltype(work())
{
    using Answer = decltype(work());
    auto promise = std::make_shared<std::promise<Answer>>();
    auto answer = promise->get_future();
    std::thread([promise, work = std::move(work)]() mutable { promise->set_value(work()); }).detach();
    if (answer.wait_for(limit) != std::future_status::ready) {
        ADD_FAILURE() << "no answer within " << limit.count() << " s";
        std::fflush(nullptr);
        std::_Exit(1);
    }
    return answer.get();
}

// librsvg lays the text of a drawing smaller than a pixel out for ever when
// it is fitted into a pixmap, and cairo cannot measure one larger than 2^23
// pixels: both are refused before anything is drawn.
TEST(RasterizeToFit, RefusesDrawingsTooSmallOrTooLargeToDrawAtOnce)
{
    struct Case {
        const char* side;
        const char* written;
    };
    for (const Case c : { Case { "1e-30", "1e-30" }, Case { "1e30", "1e+30" }, Case { "0.5", "0.5" },
             Case { "9e6", "9000000" } }) {
        const auto text = svg(fmt::format("width='{0}' height='{0}'", c.side),
            "<rect width='100%' height='100%' fill='red'/><text x='0' y='10'>12:34</text>");
        const auto pixmap = within(std::chrono::seconds(60), [&] { return rasterize_to_fit(text, 256, 256); });
        ASSERT_TRUE(pixmap.is_error()) << c.side;
        EXPECT_EQ(pixmap.error(),
            fmt::format("Failed to parse SVG: the drawing is {0} x {0} pixels, and each side must be from 1 to "
                        "8388608 pixels",
                c.written));
    }
    // The smallest drawing that is drawn: one pixel, with text of its size.
    const auto smallest = within(std::chrono::seconds(60), [] {
        return rasterize_to_fit(svg("width='1' height='1'",
                                    "<rect width='1' height='1' fill='red'/><text y='0.5' font-size='0.5'>12</text>"),
            256, 256);
    });
    ASSERT_TRUE(smallest.has_value()) << smallest.error();
    EXPECT_EQ(smallest->pixel(250, 250), (Rgba8 { 255, 0, 0, 255 }));
}

// Whatever sizes the root, a group cropped to its box is where the whole
// drawing shows it, at the view box's scale.
TEST(RenderElementScaled, GroupLandsWhereTheWholeDrawingShowsItForEverySizingOfTheRoot)
{
    struct Case {
        const char* root;
        float units; // drawing units per user unit
    };
    const Case cases[] = {
        { "width='400' viewBox='0 0 200 100'", 2 },
        { "height='200' viewBox='0 0 200 100'", 2 },
        { "width='50%' height='200' viewBox='0 0 200 100'", 2 },
        { "width='50%' viewBox='0 0 200 100'", 1 },
        { "viewBox='0 0 200 100'", 1 },
        { "width='400' height='50%'", 1 },
        { "height='200'", 1 },
    };
    constexpr float scale = 1.5f;
    for (const Case& c : cases) {
        const auto text = svg(c.root, "<g id='d_0'><rect x='50' y='30' width='20' height='10' fill='#00ff00'/></g>");
        const auto tree = tree_of(text);
        ASSERT_TRUE(tree) << c.root;
        const auto glyph = render_element_scaled(*tree, "d_0", scale);
        ASSERT_TRUE(glyph.has_value()) << c.root << ": " << glyph.error();
        const DrawingBox expected { 50 * c.units, 30 * c.units, 70 * c.units, 40 * c.units };
        EXPECT_NEAR(glyph->visible.left, expected.left, 0.01f) << c.root;
        EXPECT_NEAR(glyph->visible.top, expected.top, 0.01f) << c.root;
        EXPECT_NEAR(glyph->visible.right, expected.right, 0.01f) << c.root;
        EXPECT_NEAR(glyph->visible.bottom, expected.bottom, 0.01f) << c.root;

        const DrawingSize size = tree->size();
        const auto whole = rasterize_to_fit(text, static_cast<std::uint32_t>(size.width * scale),
            static_cast<std::uint32_t>(size.height * scale));
        ASSERT_TRUE(whole.has_value()) << c.root << ": " << whole.error();
        const Rgba8 green { 0, 255, 0, 255 };
        EXPECT_EQ(whole->pixel(static_cast<std::uint32_t>(expected.left * scale) + 1,
                      static_cast<std::uint32_t>(expected.top * scale) + 1),
            green)
            << c.root;
        EXPECT_EQ(whole->pixel(static_cast<std::uint32_t>(expected.right * scale) - 2,
                      static_cast<std::uint32_t>(expected.bottom * scale) - 2),
            green)
            << c.root;
        EXPECT_EQ(whole->pixel(static_cast<std::uint32_t>(expected.right * scale) + 1,
                      static_cast<std::uint32_t>(expected.bottom * scale) + 1)
                      .a,
            0)
            << c.root;
    }
}

// Groups nested in moved and scaled parents, one with opacity, one partly
// covering the other.
const std::string nested_drawing = svg("width='120' height='80' viewBox='0 0 60 40'", R"svg(
  <g transform="translate(5 4) scale(1.5)">
    <g id="inner" transform="rotate(15 10 10)"><rect x="2" y="2" width="16" height="9" fill="#2080ff"/></g>
  </g>
  <g id="faded" opacity="0.5" transform="translate(30 10)"><circle cx="0" cy="10" r="12" fill="#ff8000"/></g>
)svg");

TEST(RasterizeInkedPartToFit, GivesThePixelsOfTheWholeWhereTheInkIs)
{
    struct Case {
        std::string text;
        std::uint32_t width;
        std::uint32_t height;
    };
    const std::vector<Case> cases = {
        // A turned ring in the middle of a wide canvas, fitted at an odd scale.
        { svg(R"(width="130" height="100")",
              R"x(<g transform="rotate(33 65 50)"><path fill="#0F98B7" fill-rule="evenodd")x"
              R"x( d="M 40 50 A 25 25 0 1 1 90 50 A 25 25 0 1 1 40 50 Z M 50 50 A 15 15 0 1 0 80 50 A 15 15 0 1 0 50 50 Z"/></g>)x"),
            301, 173 },
        // Ink at the very edge of the canvas: the part stops there.
        { svg(R"(width="40" height="40")", R"(<rect x="0" y="30" width="10" height="10" fill="#ff0000" opacity="0.5"/>)"),
            97, 97 },
        // Nothing to show.
        { svg(R"(width="40" height="40")", ""), 20, 20 },
    };
    for (const Case& c : cases) {
        auto whole = rasterize_to_fit(c.text, c.width, c.height);
        auto part = rasterize_inked_part_to_fit(c.text, c.width, c.height);
        ASSERT_TRUE(whole.has_value() && part.has_value()) << c.text;
        ASSERT_EQ(part->whole_width, whole->width());
        ASSERT_EQ(part->whole_height, whole->height());
        ASSERT_LE(part->left + part->pixmap.width(), whole->width());
        ASSERT_LE(part->top + part->pixmap.height(), whole->height());
        std::size_t differing = 0;
        for (std::uint32_t y = 0; y < whole->height(); ++y) {
            for (std::uint32_t x = 0; x < whole->width(); ++x) {
                const bool inside = x >= part->left && x < part->left + part->pixmap.width() && y >= part->top
                    && y < part->top + part->pixmap.height();
                const Rgba8 expected = whole->pixel(x, y);
                const Rgba8 got = inside ? part->pixmap.pixel(x - part->left, y - part->top) : Rgba8 {};
                differing += expected == got ? 0 : 1;
            }
        }
        EXPECT_EQ(differing, 0u) << c.text;
    }
    // The square is 24.25 pixels a side in the whole of 97: the part is a
    // few pixels more.
    const auto corner = rasterize_inked_part_to_fit(cases[1].text, cases[1].width, cases[1].height);
    ASSERT_TRUE(corner.has_value()) << corner.error();
    EXPECT_LT(corner->pixmap.width(), 30u);
    EXPECT_LT(corner->pixmap.height(), 30u);
    // Nothing to show costs one transparent pixel, however large the whole.
    const auto nothing = rasterize_inked_part_to_fit(cases[2].text, 8000, 8000);
    ASSERT_TRUE(nothing.has_value()) << nothing.error();
    EXPECT_EQ(nothing->whole_width, 8000u);
    EXPECT_EQ(nothing->whole_height, 8000u);
    EXPECT_EQ(nothing->left, 0u);
    EXPECT_EQ(nothing->top, 0u);
    ASSERT_EQ(nothing->pixmap.width(), 1u);
    ASSERT_EQ(nothing->pixmap.height(), 1u);
    EXPECT_EQ(nothing->pixmap.pixel(0, 0), Rgba8 {});
    EXPECT_EQ(error_of(rasterize_inked_part_to_fit("<svg", 10, 10)).rfind("Failed to parse SVG: ", 0), 0u);
    EXPECT_EQ(error_of(rasterize_inked_part_to_fit(cases[1].text, 0, 10)), "Failed to create pixmap");
}


// Left, top, right, bottom of the pixels with some alpha, in pixmap
// coordinates plus the shift; none without any.
std::optional<std::array<std::int64_t, 4>> inked_box(
    const Pixmap& pixmap, std::int64_t shift_x = 0, std::int64_t shift_y = 0)
{
    std::optional<std::array<std::int64_t, 4>> box;
    for (std::uint32_t y = 0; y < pixmap.height(); ++y)
        for (std::uint32_t x = 0; x < pixmap.width(); ++x) {
            if (pixmap.pixel(x, y).a == 0)
                continue;
            const std::int64_t px = x + shift_x;
            const std::int64_t py = y + shift_y;
            box = box ? std::array { std::min((*box)[0], px), std::min((*box)[1], py), std::max((*box)[2], px + 1),
                            std::max((*box)[3], py + 1) }
                      : std::array { px, py, px + 1, py + 1 };
        }
    return box;
}

// Pixels of `whole` with some alpha that `part`, placed at (left, top) in
// it, does not give within one step of each channel.
std::size_t missing_pixels(const Pixmap& whole, const Pixmap& part, std::int64_t left, std::int64_t top)
{
    std::size_t missing = 0;
    for (std::uint32_t y = 0; y < whole.height(); ++y)
        for (std::uint32_t x = 0; x < whole.width(); ++x) {
            const Rgba8 expected = whole.pixel(x, y);
            if (expected.a == 0)
                continue;
            const std::int64_t px = x - left;
            const std::int64_t py = y - top;
            const bool inside = px >= 0 && py >= 0 && px < part.width() && py < part.height();
            const Rgba8 got
                = inside ? part.pixel(static_cast<std::uint32_t>(px), static_cast<std::uint32_t>(py)) : Rgba8 {};
            const auto near = [](int a, int b) { return std::abs(a - b) <= 1; };
            missing += near(expected.r, got.r) && near(expected.g, got.g) && near(expected.b, got.b)
                    && near(expected.a, got.a)
                ? 0
                : 1;
        }
    return missing;
}

// An element's part of the fitted drawing holds every pixel that the whole
// drawing shows of it, and is at most its margin larger than those pixels.
TEST(RenderElementPart, HoldsEveryInkedPixelOfEveryKindOfShapeAndLittleMore)
{
    for (const platform::testing::ShapeKind& c : platform::testing::every_kind_of_shape()) {
        const std::string text = svg("width='100' height='100'", fmt::format("<g id='g'>{}</g>", c.content));
        const auto whole = rasterize_to_fit(text, 400, 400);
        ASSERT_TRUE(whole.has_value()) << c.what << ": " << whole.error();
        const auto ink = inked_box(*whole);
        ASSERT_TRUE(ink) << c.what;
        const auto tree = tree_of(text);
        ASSERT_TRUE(tree) << c.what;
        const auto part = render_element_part(*tree, "g", 400, 400);
        ASSERT_TRUE(part.has_value()) << c.what << ": " << part.error();
        EXPECT_EQ(missing_pixels(*whole, part->pixmap, part->left, part->top), 0u) << c.what;
        EXPECT_LE(part->pixmap.width(), (*ink)[2] - (*ink)[0] + 4) << c.what;
        EXPECT_LE(part->pixmap.height(), (*ink)[3] - (*ink)[1] + 4) << c.what;
    }
}

// The same for a group cropped at a scale, against the whole drawing drawn
// with the crop's top left on a whole pixel (at a scale whose products with
// drawing units are exact, as those of the crop are).
TEST(RenderElementScaled, HoldsEveryInkedPixelOfEveryKindOfShapeAndNoMore)
{
    constexpr float scale = 4.0f;
    for (const platform::testing::ShapeKind& c : platform::testing::every_kind_of_shape()) {
        const std::string text = svg("width='100' height='100'", fmt::format("<g id='g'>{}</g>", c.content));
        const auto tree = tree_of(text);
        ASSERT_TRUE(tree) << c.what;
        const auto glyph = render_element_scaled(*tree, "g", scale);
        ASSERT_TRUE(glyph.has_value()) << c.what << ": " << glyph.error();
        // The crop's top left at (50, 50) of a canvas with room all round.
        constexpr std::int64_t at = 50;
        auto whole = Pixmap::create(500, 500);
        ASSERT_TRUE(whole.has_value());
        const auto placed = Transform::translate(at - glyph->origin.x * scale, at - glyph->origin.y * scale)
            * Transform::scale(scale, scale);
        ASSERT_TRUE(tree->render(*whole, placed).has_value()) << c.what;
        const auto ink = inked_box(*whole);
        ASSERT_TRUE(ink) << c.what;
        EXPECT_EQ(missing_pixels(*whole, glyph->pixmap, at, at), 0u) << c.what;
        const auto held = inked_box(glyph->pixmap, at, at);
        ASSERT_TRUE(held) << c.what;
        EXPECT_EQ(*held, *ink) << c.what;
    }
}

TEST(RenderElement, GroupsAloneLandInTheSamePixelsAsInTheWholeDrawing)
{
    const auto whole = rasterize_to_fit(nested_drawing, 300, 300);
    ASSERT_TRUE(whole.has_value()) << whole.error();
    const auto tree = tree_of(nested_drawing);
    ASSERT_TRUE(tree);
    const auto inner = render_element(*tree, "inner", 300, 300);
    const auto faded = render_element(*tree, "faded", 300, 300);
    ASSERT_TRUE(inner.has_value()) << inner.error();
    ASSERT_TRUE(faded.has_value()) << faded.error();
    ASSERT_EQ(inner->width(), whole->width());
    ASSERT_EQ(inner->height(), whole->height());

    auto composed = inner.value();
    composed.draw_pixmap(faded.value(), Transform {}, platform::svg::Filter::Nearest);
    int largest = 0;
    std::size_t painted = 0;
    for (std::size_t index = 0; index < whole->bytes().size(); ++index) {
        largest = std::max(largest, std::abs(whole->bytes()[index] - composed.bytes()[index]));
        painted += index % 4 == 3 && whole->bytes()[index] != 0;
    }
    EXPECT_LE(largest, 1);
    EXPECT_GT(painted, 5000u);
}

TEST(RenderElement, RefusesWhatIsNotAVisibleGroup)
{
    const auto tree = tree_of(svg("width='100' height='100'", R"svg(
  <path id="line" d="M 0 0 L 50 50 L 0 50 Z"/>
  <g id="empty"/>
  <g id="faint"><rect width="20" height="20" fill-opacity="0.058"/></g>
)svg"));
    ASSERT_TRUE(tree);
    struct Case {
        const char* id;
        std::string message;
        bool scaled_only;
    };
    const Case cases[] = {
        { "missing", "Element 'missing' not found in SVG", false },
        { "line", "Element 'line' must be a group <g>", false },
        { "empty", "Element 'empty' has no visible area", false },
        { "faint", "Element 'faint' has no visible area", true },
    };
    for (const auto& item : cases) {
        if (!item.scaled_only) {
            const auto pixmap = render_element(*tree, item.id, 100, 100);
            ASSERT_TRUE(pixmap.is_error()) << item.id;
            EXPECT_EQ(pixmap.error(), item.message);
        }
        const auto scaled = render_element_scaled(*tree, item.id, 1.0f);
        ASSERT_TRUE(scaled.is_error()) << item.id;
        EXPECT_EQ(scaled.error(), item.message);
    }
    // On a canvas with a side of 0: the id is checked before the canvas, the
    // canvas before the box.
    EXPECT_EQ(error_of(render_element(*tree, "faint", 0, 100)), "Failed to create pixmap");
    EXPECT_EQ(error_of(render_element(*tree, "empty", 100, 0)), "Failed to create pixmap");
    EXPECT_EQ(error_of(render_element(*tree, "line", 0, 0)), "Element 'line' must be a group <g>");
    EXPECT_EQ(error_of(render_element(*tree, "missing", 0, 0)), "Element 'missing' not found in SVG");
}

TEST(RenderElementScaled, CropsToTheBoxAndFindsTheVisiblePixels)
{
    // A faint frame (alpha 10) around a solid 4 x 2 bar: the crop covers the
    // frame, the visible box only the bar.
    const auto tree = tree_of(svg("width='100' height='100'", R"svg(
  <g id="glyph">
    <rect x="20" y="30" width="10" height="10" fill="#000" fill-opacity="0.04"/>
    <rect x="22" y="34" width="4" height="2" fill="#fff"/>
  </g>
)svg"));
    ASSERT_TRUE(tree);
    const auto element = render_element_scaled(*tree, "glyph", 2.5f);
    ASSERT_TRUE(element.has_value()) << element.error();
    EXPECT_EQ(element->pixmap.width(), 25u);
    EXPECT_EQ(element->pixmap.height(), 25u);
    EXPECT_EQ(element->origin, (DrawingPosition { 20, 30 }));
    EXPECT_EQ(element->visible, (DrawingBox { 22, 34, 26, 36 }));
    EXPECT_EQ(element->pixmap.pixel(10, 12), (Rgba8 { 255, 255, 255, 255 }));
    EXPECT_EQ(element->pixmap.pixel(1, 1).a, 10);
}

TEST(RenderElementScaled, CountsPixelsFromAlpha16)
{
    // Alpha 15 beside alpha 16: only the latter is visible.
    struct Case {
        const char* content;
        std::optional<DrawingBox> visible;
    };
    const Case cases[] = {
        { "<rect x='10' y='10' width='4' height='4' fill-opacity='0.0588235'/>", std::nullopt },
        { "<rect x='10' y='10' width='4' height='4' fill-opacity='0.0627451'/>", DrawingBox { 10, 10, 14, 14 } },
        { "<rect x='10' y='10' width='4' height='4' fill-opacity='0.0588235'/>"
          "<rect x='16' y='12' width='2' height='6' fill-opacity='0.0627451'/>",
            DrawingBox { 16, 12, 18, 18 } },
    };
    for (const auto& item : cases) {
        const auto tree = tree_of(svg("width='40' height='40'", fmt::format("<g id='glyph'>{}</g>", item.content)));
        ASSERT_TRUE(tree) << item.content;
        const auto element = render_element_scaled(*tree, "glyph", 1.0f);
        if (!item.visible) {
            ASSERT_TRUE(element.is_error()) << item.content;
            EXPECT_EQ(element.error(), "Element 'glyph' has no visible area");
            continue;
        }
        ASSERT_TRUE(element.has_value()) << item.content << ": " << element.error();
        EXPECT_EQ(element->visible, *item.visible) << item.content;
    }
}

TEST(RenderElementScaled, PaintsAGroupWithOpacityOutsideTheViewBox)
{
    const auto tree = tree_of(svg("width='100' height='100' viewBox='0 0 50 50'", R"svg(
  <g id="glyph" opacity="0.5"><rect x="200" y="10" width="8" height="4" fill="#00ff00"/></g>
)svg"));
    ASSERT_TRUE(tree);
    const auto element = render_element_scaled(*tree, "glyph", 1.0f);
    ASSERT_TRUE(element.has_value()) << element.error();
    EXPECT_EQ(element->origin, (DrawingPosition { 400, 20 }));
    EXPECT_EQ(element->pixmap.width(), 16u);
    EXPECT_EQ(element->pixmap.height(), 8u);
    const auto middle = element->pixmap.pixel(8, 4);
    EXPECT_NEAR(middle.a, 128, 1);
    EXPECT_NEAR(middle.g, 128, 1);
    EXPECT_EQ(element->visible, (DrawingBox { 400, 20, 416, 28 }));
}

// A digit of thin strokes, and one whose segments librsvg draws through an
// offscreen surface, which it cannot make at tiny sizes.
const std::string tiny_digits = svg("width='400' height='200'", R"svg(
  <g id="thin_0"><path d="M100 50 L100 150 M100 50 L140 50" stroke="#0f0" stroke-width="4" fill="none"/></g>
  <g id="faded_0" opacity="0.3"><rect x="200" y="50" width="10" height="100" fill="#0f0"/></g>
)svg");

// At sizes where an element has less than a pixel, it is drawn as it is
// (its visible box that of its ink) or left out, never refused.
TEST(RenderElement, ElementsThinnerThanAPixelAreDrawnAsTheyAreOrLeftOut)
{
    const auto tree = tree_of(tiny_digits);
    ASSERT_TRUE(tree);
    for (const char* id : { "thin_0", "faded_0" }) {
        for (const float scale : { 0.002f, 0.01f, 0.05f }) {
            const auto glyph = render_element_scaled(*tree, id, scale);
            ASSERT_TRUE(glyph.has_value()) << id << " at " << scale << ": " << glyph.error();
            EXPECT_GE(glyph->visible.right, glyph->visible.left) << id;
            EXPECT_LE(glyph->pixmap.width(), 4u) << id;
        }
        for (const std::uint32_t side : { 1u, 2u, 5u }) {
            const auto part = render_element_part(*tree, id, side, side);
            ASSERT_TRUE(part.has_value()) << id << " in " << side << ": " << part.error();
            // The drawing is half as high as wide: its fitted height of 0.5
            // pixel keeps one pixel.
            EXPECT_EQ(part->whole_width, side) << id;
            EXPECT_EQ(part->whole_height, std::max(1u, side / 2)) << id;
        }
    }
}

// What fails or shows only faintly at a tiny scale is told from what does
// so at any by drawing it larger; at a scale large enough already, or
// without shapes, there is nothing to tell it by.
TEST(DrawnWhenLarger, DrawsWhatIsTooSmallHereAndNothingElse)
{
    const std::string faded_whole
        = svg("width='400' height='200'", "<g opacity='0.5'><rect width='400' height='200' fill='red'/></g>");
    const std::string thin_in_large = svg("width='4000' height='2000'",
        "<g id='thin'><path d='M100 50 L100 150' stroke='#0f0' stroke-width='4'/></g><g id='bare'/>");
    struct Case {
        const std::string& text;
        std::optional<std::string_view> id;
        float scale;
        bool drawn;
    };
    for (const Case& test : { Case { tiny_digits, "faded_0", 0.002f, true }, Case { tiny_digits, "thin_0", 0.01f, true },
             Case { tiny_digits, "faded_0", 2.0f, false }, Case { faded_whole, std::nullopt, 0.0025f, true },
             Case { faded_whole, std::nullopt, 0.5f, false }, Case { thin_in_large, "thin", 0.001f, true },
             Case { thin_in_large, "bare", 0.001f, false } }) {
        SCOPED_TRACE(fmt::format("{} at {}", test.id.value_or("the drawing"), test.scale));
        const auto tree = tree_of(test.text);
        ASSERT_TRUE(tree);
        const auto larger = drawn_when_larger(*tree, test.id, test.scale);
        ASSERT_EQ(larger.has_value(), test.drawn);
        // Drawn larger, each shows clearly: the fallback keeps it.
        if (larger) {
            const auto bytes = larger->bytes();
            EXPECT_TRUE(std::any_of(bytes.begin(), bytes.end(), [](std::uint8_t byte) { return byte > 15; }));
        }
    }
}

TEST(RenderElementScaled, RefusesACropBeyondTheTextureLimit)
{
    const auto tree = tree_of(svg("width='100' height='100'", "<g id='wide'><rect width='100' height='1'/></g>"));
    ASSERT_TRUE(tree);
    const auto element = render_element_scaled(*tree, "wide", 100.0f);
    ASSERT_TRUE(element.is_error());
    EXPECT_EQ(element.error(), "Element 'wide' is too large: 10000 x 100 pixels, at most 8192 a side");
}

TEST(RenderFramesScaled, RendersFramesInOrderAndStopsAtTheFirstMissing)
{
    std::string digits;
    for (int number = 0; number < 10; ++number) {
        if (number != 4)
            digits += fmt::format("<g id='digit_{0}'><rect x='{1}' y='0' width='5' height='8'/></g>", number, number * 10);
    }
    const auto tree = tree_of(svg("width='100' height='10'", digits));
    ASSERT_TRUE(tree);

    const auto frames = render_frames_scaled(*tree, "digit", 2.0f, 5, 8);
    ASSERT_TRUE(frames.has_value()) << frames.error();
    ASSERT_EQ(frames->size(), 3u);
    for (std::size_t index = 0; index < 3; ++index)
        EXPECT_EQ((*frames)[index].origin, (DrawingPosition { static_cast<float>(50 + index * 10), 0 }));

    const auto with_gap = render_frames_scaled(*tree, "digit", 2.0f, 0, 10);
    ASSERT_TRUE(with_gap.is_error());
    EXPECT_EQ(with_gap.error(), "Element 'digit_4' not found in SVG");
    const auto none = render_frames_scaled(*tree, "digit", 2.0f, 3, 3);
    ASSERT_TRUE(none.has_value()) << none.error();
    EXPECT_TRUE(none->empty());
}

TEST(SvgTree, CopiesShareOneTreeAcrossThreads)
{
    const auto tree = tree_of(nested_drawing);
    ASSERT_TRUE(tree);
    const auto reference = render_element(*tree, "inner", 200, 200);
    ASSERT_TRUE(reference.has_value());
    std::vector<std::thread> threads;
    std::vector<std::optional<Pixmap>> results(4);
    for (auto& result : results) {
        threads.emplace_back([copy = *tree, &result] {
            auto pixmap = render_element(copy, "inner", 200, 200);
            if (pixmap.has_value())
                result = std::move(pixmap).value();
        });
    }
    for (auto& thread : threads)
        thread.join();
    for (const auto& result : results) {
        ASSERT_TRUE(result.has_value());
        EXPECT_TRUE(std::equal(result->bytes().begin(), result->bytes().end(), reference->bytes().begin()));
    }
}

}
}
