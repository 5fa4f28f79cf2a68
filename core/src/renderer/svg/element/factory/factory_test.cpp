// Renderers for the elements of a look: one per element and the badge, the
// kinds the factory picks, and failures that leave nothing half made.

#include "core/src/renderer/svg/element/factory/factory.h"

#include <array>
#include <future>
#include <regex>
#include <thread>

#include <gtest/gtest.h>

#include "core/src/face/face.h"
#include "core/src/metadata/parser/parser.h"
#include "core/src/renderer/svg/element/badge/badge.h"
#include "core/src/renderer/svg/element/glyph/glyph.h"
#include "core/src/renderer/svg/element/sprite/sprite.h"
#include "core/src/renderer/testing/clock_gpu_test.h"
#include "core/src/renderer/testing/gpu_fixture.h"
#include "core/src/svg/bounds/bounds.h"
#include "platform/base/result_testing.h"
#include "platform/log/log.h"

namespace horavanta::core {
namespace {

namespace gpu = platform::gpu;
namespace log = platform::log;

// The scaled size is 0.9 of the window on each side: 1920 x 0.9 = 1728 and 1080 x 0.9 = 972.
constexpr PixelSize window { 1920, 1080 };
constexpr PixelSize scaled { 1728, 972 };

// The formula compiled; none when it does not compile, which fails the test.
std::optional<ValueExpression> formula(std::string_view source)
{
    // Compiled with an empty second argument; a failure is reported through EXPECT so the caller
    // only has to check for none.
    auto compiled = ValueExpression::compile(source, {});
    EXPECT_TRUE(compiled.has_value()) << source << ": " << compiled.error();
    return value_of(std::move(compiled));
}

// Elements of a formula; none when it does not compile. A test asserts them
// before it reads them.
std::optional<ClockElement> rotate_element(const std::string& id)
{
    // The angle is the clock's second multiplied by six.
    auto angle = formula("$second * 6");
    if (!angle)
        return std::nullopt;
    return ClockElement { id, { ElementTransform::Rotate { std::move(*angle), {}, {} } } };
}

std::optional<ClockElement> sprite_element(const std::string& id, const std::string& frames)
{
    // A constant value, so the sprite always asks for frame 1.
    auto value = formula("1");
    if (!value)
        return std::nullopt;
    return ClockElement { id, { ElementTransform::Sprite { std::move(*value), frames, {} } } };
}

// A 20 x 10 drawing with a hand group and frames d_0 and d_1. It has no x_ or y_ frames, so those
// prefixes fail.
constexpr const char* small_drawing = R"(<svg xmlns="http://www.w3.org/2000/svg" width="20" height="10">
  <g id="hand"><rect x="9" y="1" width="2" height="4" fill="#ffffff"/></g>
  <g id="d_0"><rect width="2" height="2"/></g><g id="d_1"><rect width="2" height="2"/></g>
</svg>)";

class FactoryTest : public testing::ClockGpuTest {
protected:

    // Every element here is placed against the 20 x 10 small drawing, fitted into the scaled size.
    Result<ElementRenderers> create(std::string_view drawing, std::vector<ClockElement> elements)
    {
        return create_element_renderers(m_gpu.device, m_gpu.queue, m_pipelines, drawing, std::move(elements), window,
            scaled, testing::fit({ 20, 10 }, scaled));
    }

};

// The built-in face framed to its bounds, with all its elements.
struct BuiltInFace {
    std::string drawing;
    std::vector<ClockElement> elements;
    PixelSize fitted;
};

// None when a step fails, which fails the test. A test asserts it before it
// reads it.
std::optional<BuiltInFace> built_in_face()
{
    const auto metadata = parse_metadata(velmora_svg(), {});
    EXPECT_TRUE(metadata.has_value()) << metadata.error();
    if (metadata.is_error())
        return std::nullopt;
    // The drawing starts unframed and is replaced only when the metadata gives bounds.
    BuiltInFace face { std::string(velmora_svg()), metadata->elements, {} };
    if (metadata->bounds) {
        auto framed = apply_bounds(face.drawing, *metadata->bounds);
        EXPECT_TRUE(framed.has_value()) << framed.error();
        if (framed.is_error())
            return std::nullopt;
        face.drawing = std::move(framed).value();
    }
    const auto tree = parse_svg_tree(face.drawing);
    EXPECT_TRUE(tree.has_value()) << tree.error();
    if (tree.is_error())
        return std::nullopt;
    face.fitted = testing::fit(tree->size(), scaled);
    return face;
}

TEST_F(FactoryTest, BuiltInFaceGetsOneRendererPerElementAndTheBadge)
{
    const auto built = built_in_face();
    ASSERT_TRUE(built);
    const BuiltInFace& face = *built;
    log::Capture capture;
    auto renderers = create_element_renderers(
        m_gpu.device, m_gpu.queue, m_pipelines, face.drawing, face.elements, window, scaled, face.fitted);
    ASSERT_TRUE(renderers.has_value()) << renderers.error();
    // One renderer per element plus the badge, which is always last.
    ASSERT_EQ(renderers->size(), face.elements.size() + 1);
    EXPECT_NE(dynamic_cast<const BadgeRenderer*>(renderers->back().get()), nullptr);

    // The hour digits share one rendering of their glyph set.
    const auto* hour_tens = dynamic_cast<const GlyphRenderer*>((*renderers)[0].get());
    const auto* hour_ones = dynamic_cast<const GlyphRenderer*>((*renderers)[1].get());
    ASSERT_TRUE(hour_tens != nullptr && hour_ones != nullptr);
    // Both renderers hold the same GlyphSet pointer, because one call's GlyphSetCache builds each
    // prefix once.
    EXPECT_EQ(hour_tens->glyph_set(), hour_ones->glyph_set());

    std::vector<std::string> messages;
    for (const auto& record : capture.records())
        if (record.target == "horavanta_core::renderer::svg::renderer" && record.level == log::Level::Debug)
            messages.push_back(record.message);
    // Each element logs two debug lines, one before and one after; the badge logs none, so the
    // total is twice the element count.
    ASSERT_EQ(messages.size(), 2 * face.elements.size());
    EXPECT_EQ(messages[0], "  Creating renderer for element 'hour_tens'");
    // The duration must be a number with an optional fraction, followed by one of the units s, ms,
    // µs or ns.
    EXPECT_TRUE(std::regex_match(messages[1], std::regex("  Element 'hour_tens' prepared in [0-9]+(\\.[0-9]+)?(s|ms|\u00b5s|ns)")))
        << messages[1];
}

// Preparations run on worker threads, at times two at once, while the main
// thread draws what an earlier one made.
TEST_F(FactoryTest, PreparesOnWorkerThreadsForTheMainThread)
{
    const auto built = built_in_face();
    ASSERT_TRUE(built);
    const BuiltInFace& face = *built;
    auto drawn = create_element_renderers(
        m_gpu.device, m_gpu.queue, m_pipelines, face.drawing, face.elements, window, scaled, face.fitted);
    ASSERT_TRUE(drawn.has_value()) << drawn.error();
    auto target = testing::create_target(m_gpu.device, { 64, 64 });
    ASSERT_TRUE(target.has_value()) << target.error();

    // Each slot starts as an error, so a worker that never wrote its slot still fails the checks
    // below.
    std::array<Result<ElementRenderers>, 2> prepared { error("not run"), error("not run") };
    // Joined however the test ends.
    std::vector<std::jthread> workers;
    for (auto& result : prepared)
        workers.emplace_back([&, slot = &result] {
            *slot = create_element_renderers(
                m_gpu.device, m_gpu.queue, m_pipelines, face.drawing, face.elements, window, scaled, face.fitted);
        });
    // The main thread updates and draws the earlier renderers while both workers prepare on the
    // same device and queue.
    for (int frame = 0; frame < 5; ++frame) {
        for (auto& renderer : *drawn)
            renderer->update(m_gpu.queue, { 12, 34, static_cast<std::uint32_t>(frame), 0 });
        ASSERT_TRUE(testing::draw_clock(m_gpu, *target, m_pipelines, {}, {}, *drawn).has_value());
    }
    // Joined before the results are read, so no slot is still being written.
    for (auto& worker : workers)
        worker.join();
    for (auto& result : prepared) {
        ASSERT_TRUE(result.has_value()) << result.error();
        ASSERT_TRUE(testing::draw_clock(m_gpu, *target, m_pipelines, {}, {}, *result).has_value());
    }
}

// The pixels of the renderers drawn at one moment over a cleared window;
// transparent ones when a step fails, which fails the test.
std::vector<platform::svg::Rgba8> drawn_pixels(
    const testing::Gpu& gpu, const ClockPipelines& pipelines, ElementRenderers& renderers, PixelSize fitted)
{
    // The fallback holds 1920 x 1080 = 2,073,600 pixels, all zero.
    const std::vector<platform::svg::Rgba8> transparent(std::size_t { window.width } * window.height);
    auto target = testing::create_target(gpu.device, window);
    EXPECT_TRUE(target.has_value()) << target.error();
    if (target.is_error())
        return transparent;
    // The fitted quad is written for this size before drawing, as a frame would do.
    EXPECT_TRUE(write_fitted_quad(gpu.queue, pipelines, fitted, window).has_value());
    for (auto& renderer : renderers)
        renderer->update(gpu.queue, { 12, 34, 56, 0 });
    EXPECT_TRUE(testing::draw_clock(gpu, *target, pipelines, {}, {}, renderers).has_value());
    auto pixels = testing::read_pixels(gpu.device, *target);
    EXPECT_TRUE(pixels.has_value()) << pixels.error();
    return value_of(std::move(pixels)).value_or(transparent);
}

// What is made ahead (on another thread, before the GPU is up) is used only
// for its own drawing and size, and gives the renderers made without it.
TEST_F(FactoryTest, ElementsMadeAheadDrawAsThoseMadeApart)
{
    const auto built = built_in_face();
    ASSERT_TRUE(built);
    const BuiltInFace& face = *built;
    auto apart = create_element_renderers(
        m_gpu.device, m_gpu.queue, m_pipelines, face.drawing, face.elements, window, scaled, face.fitted);
    ASSERT_TRUE(apart.has_value()) << apart.error();
    const auto expected = drawn_pixels(m_gpu, m_pipelines, *apart, face.fitted);

    // Every painted part magenta, the glyphs too.
    std::string recoloured = face.drawing;
    // Each fill=" becomes a magenta fill followed by data-fill=", which keeps the old value:
    // fill="#fff" becomes fill="#ff00ff" data-fill="#fff". The search resumes past the inserted
    // text, so the new data-fill=" is not matched again.
    const std::string magenta = "fill=\"#ff00ff\" data-fill=\"";
    for (std::size_t at = recoloured.find("fill=\""); at != std::string::npos;
         at = recoloured.find("fill=\"", at + magenta.size()))
        recoloured.replace(at, 6, magenta);
    // Only the first bundle matches; the second differs in scaled size and the third in drawing,
    // so both must be thrown away, and all three must give the same result.
    const struct {
        const char* name;
        std::string drawing;
        PixelSize scaled;
    } aheads[] = {
        { "the same drawing and size", face.drawing, scaled },
        { "another size", face.drawing, { scaled.width / 2, scaled.height / 2 } },
        { "another drawing", recoloured, scaled },
    };
    for (const auto& ahead : aheads) {
        SCOPED_TRACE(ahead.name);
        // The bundle is made on another thread, as it would be before the GPU is up.
        auto made = std::async(std::launch::async,
            [&] { return prepare_elements_ahead(ahead.drawing, face.elements, ahead.scaled); }).get();
        // The real drawing and size are always passed, whatever the bundle was made from.
        auto renderers = create_element_renderers(m_gpu.device, m_gpu.queue, m_pipelines, face.drawing,
            face.elements, window, scaled, face.fitted, std::move(made));
        ASSERT_TRUE(renderers.has_value()) << renderers.error();
        ASSERT_EQ(renderers->size(), apart->size());
        // The badge is skipped; every other renderer of the built-in face is a glyph renderer, and
        // each must place its glyphs in the same rectangles.
        for (std::size_t i = 0; i + 1 < renderers->size(); ++i) {
            const auto* glyph = dynamic_cast<const GlyphRenderer*>((*renderers)[i].get());
            const auto* apart_glyph = dynamic_cast<const GlyphRenderer*>((*apart)[i].get());
            ASSERT_TRUE(glyph != nullptr && apart_glyph != nullptr);
            EXPECT_EQ(glyph->rects(), apart_glyph->rects());
        }
        EXPECT_EQ(drawn_pixels(m_gpu, m_pipelines, *renderers, face.fitted), expected);
    }
}

// Failures found ahead come out where the preparation meets them: a failing
// glyph set after an element that fails first is not the one reported.
TEST_F(FactoryTest, FailuresMadeAheadAreReportedInElementOrder)
{
    // A sprite whose glyph set uses prefix, with marker id + "_at" already resolved to (5, 5).
    auto glyphs = [](const std::string& id, const std::string& prefix) {
        auto element = sprite_element(id, prefix);
        if (element) {
            std::get<ElementTransform::Sprite>(element->transform.value).glyphs
                = GlyphPlacement { prefix, id + "_at", DrawingPoint { 5, 5 }, std::nullopt };
        }
        return element;
    };
    // Case one: the rotation 'nothing' fails before glyph set x. Case two: set d builds, set x
    // fails, and y is never reached. Case three: set x fails before the missing rotation. Ahead,
    // set x fails in every case.
    const std::vector<std::optional<ClockElement>> cases[] = {
        { rotate_element("nothing"), glyphs("tens", "x") },
        { glyphs("tens", "d"), glyphs("ones", "x"), glyphs("more", "y") },
        { glyphs("tens", "x"), rotate_element("nothing") },
    };
    for (const auto& made : cases) {
        const auto all = testing::all_made(made);
        ASSERT_TRUE(all);
        const std::vector<ClockElement>& elements = *all;
        // Made without a bundle, this gives the reference error for the case.
        const auto apart = create(small_drawing, elements);
        ASSERT_TRUE(apart.is_error());
        const auto ahead = create_element_renderers(m_gpu.device, m_gpu.queue, m_pipelines, small_drawing, elements,
            window, scaled, testing::fit({ 20, 10 }, scaled), prepare_elements_ahead(small_drawing, elements, scaled));
        ASSERT_TRUE(ahead.is_error());
        // The bundle must not change which failure is reported or its text.
        EXPECT_EQ(ahead.error(), apart.error());
    }
}

TEST_F(FactoryTest, FaceWithoutElementsGetsTheBadgeAlone)
{
    // With no elements there is no sprite, so no frame index; only the badge is made.
    const auto renderers = create(small_drawing, {});
    ASSERT_TRUE(renderers.has_value()) << renderers.error();
    ASSERT_EQ(renderers->size(), 1u);
    EXPECT_NE(dynamic_cast<const BadgeRenderer*>(renderers->front().get()), nullptr);
}

TEST_F(FactoryTest, FirstFailureEndsTheCreation)
{
    struct Case {
        std::string drawing;
        std::vector<std::optional<ClockElement>> elements;
        std::string message;
    };
    const Case cases[] = {
        { small_drawing, { rotate_element("hand"), sprite_element("digits", "x") }, "no frames x_0, x_1 and on in the drawing" },
        { small_drawing, { rotate_element("nothing") }, "Element 'nothing' not found in SVG" },
        { "<svg", { rotate_element("hand") }, "Failed to parse SVG: " },
    };
    for (const auto& c : cases) {
        const auto elements = testing::all_made(c.elements);
        ASSERT_TRUE(elements) << c.message;
        const auto renderers = create(c.drawing, *elements);
        ASSERT_TRUE(renderers.is_error());
        // Prefixes are compared because the parse error's own text follows the fixed message.
        EXPECT_TRUE(renderers.error().starts_with(c.message)) << renderers.error();
    }
}

TEST(ElementRendererFactory, PicksTheRendererOfTheKind)
{
    const auto hand = rotate_element("hand");
    const auto digits = sprite_element("digits", "d");
    // Starts as a plain sprite; it gets a glyph placement below.
    auto placed = sprite_element("tens", "d");
    ASSERT_TRUE(hand && digits && placed);
    const auto rotate = create_element_renderer(*hand);
    ASSERT_TRUE(rotate.has_value());
    EXPECT_NE(dynamic_cast<const RotateRenderer*>(rotate->get()), nullptr);
    // Only the rotate renderer reports that it uses rotation.
    EXPECT_TRUE((*rotate)->uses_rotation());

    const auto sprite = create_element_renderer(*digits);
    ASSERT_TRUE(sprite.has_value());
    EXPECT_NE(dynamic_cast<const SpriteRenderer*>(sprite->get()), nullptr);

    std::get<ElementTransform::Sprite>(placed->transform.value).glyphs
        = GlyphPlacement { "d", "tens_at", DrawingPoint { 1, 1 }, std::nullopt };
    const auto glyph = create_element_renderer(*placed);
    ASSERT_TRUE(glyph.has_value());
    EXPECT_NE(dynamic_cast<const GlyphRenderer*>(glyph->get()), nullptr);

    // With its position cleared, the marker is unresolved, so GlyphRenderer::create refuses the
    // element before any GPU work.
    std::get<ElementTransform::Sprite>(placed->transform.value).glyphs->position.reset();
    const auto unresolved = create_element_renderer(*placed);
    ASSERT_TRUE(unresolved.is_error());
    EXPECT_EQ(unresolved.error(), "Marker 'tens_at' of element 'tens' was not resolved");
}

}
}
