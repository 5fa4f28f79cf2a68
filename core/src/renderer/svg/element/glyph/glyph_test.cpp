// Glyph sets placed at markers, the digit fade drawn offscreen and read
// back, and the cache that shares a set within one preparation.

#include "core/src/renderer/svg/element/glyph/glyph.h"

#include <algorithm>
#include <latch>
#include <thread>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "core/src/renderer/svg/element/mod/frames.h"
#include "core/src/renderer/testing/clock_gpu_test.h"
#include "core/src/renderer/testing/gpu_fixture.h"
#include "platform/base/result_testing.h"

namespace horavanta::core {
namespace {

namespace gpu = platform::gpu;
using platform::svg::Rgba8;
using namespace std::chrono_literals;

// Used as the window, the scaled size and the drawing's size alike, so one drawing unit is one
// pixel and pixel (4, 4) lies inside the 3 to 6 square both glyphs cover.
constexpr PixelSize window { 10, 10 };

// Two 4 x 4 glyphs side by side, red and blue, and a marker at (5, 5) of
// a 10 x 10 drawing: both glyphs land on pixels 3 to 6 in each direction.
// `second` replaces glyph 1.
std::string glyph_drawing(const char* second = R"(<g id="g_1"><rect x="30" y="2" width="4" height="4" fill="#0000ff"/></g>)")
{
    // The glyphs lie outside the 10 x 10 view. Each is cropped to its own box and placed by the
    // marker, so its place in the drawing does not decide where it shows.
    return std::string(R"(<svg xmlns="http://www.w3.org/2000/svg" width="10" height="10">)")
        + R"(<g id="g_0"><rect x="20" y="2" width="4" height="4" fill="#ff0000"/></g>)" + second + "</svg>";
}

// None when the formula does not compile, which fails the test. A test
// asserts it before it reads it.
std::optional<ClockElement> glyph_element(
    const std::string& id, std::optional<FadeTime> fade, const char* value = "$second", std::string prefix = "g")
{
    // The formula is compiled with an empty second argument, which leaves "$second" and the
    // literals used below enough to evaluate.
    auto compiled = ValueExpression::compile(value, {});
    EXPECT_TRUE(compiled.has_value()) << value << ": " << compiled.error();
    if (compiled.is_error())
        return std::nullopt;
    // The marker "{id}_at" is given already resolved at (5, 5). A test that needs an unresolved
    // marker resets this position afterwards.
    return ClockElement { id,
        { ElementTransform::Sprite { std::move(compiled).value(), prefix,
            GlyphPlacement { prefix, id + "_at", DrawingPoint { 5, 5 }, fade } } } };
}

// Only the third field, the second, is set; the fields are hour, minute, second and a fourth left
// at 0, so "$second" yields `second`.
ClockTime at_second(std::uint32_t second) { return { 0, 0, second, 0 }; }

// The time whose "$hour * 3600 + $minute * 60 + $second" is `seconds`.
ClockTime at_seconds_of_day(std::uint32_t seconds) { return { seconds / 3600, seconds / 60 % 60, seconds % 60, 0 }; }

// Pixels inside the glyph rects read back as these colours exactly when no fade is mixing them.
constexpr Rgba8 red { 255, 0, 0, 255 };
constexpr Rgba8 blue { 0, 0, 255, 255 };
// Fully transparent, what pixels outside both glyph rects read back as.
constexpr Rgba8 clear {};


// Every GPU test here draws into its own offscreen 10 x 10 target and reads the pixels back, so a
// colour check looks at one pixel index, row * 10 + column.
class GlyphTest : public testing::ClockGpuTest {
protected:
    void SetUp() override
    {
        // A fatal failure in the base set-up, such as no GPU, ends the test before any pipeline is
        // touched.
        ClockGpuTest::SetUp();
        if (HasFatalFailure())
            return;
        // The fitted quad is written once, before any draw, for the window and scaled size both
        // set to `window`.
        ASSERT_TRUE(write_fitted_quad(m_gpu.queue, m_pipelines, window, window).has_value());
    }

    // A glyph renderer prepared for the drawing at the test's window; null
    // when there is no element or no renderer, which fails the test. A test
    // asserts it before it reads it.
    std::unique_ptr<GlyphRenderer> prepared(const std::optional<ClockElement>& element, testing::Drawing& drawing)
    {
        if (!element)
            return nullptr;
        auto renderer = GlyphRenderer::create(*element);
        EXPECT_TRUE(renderer.has_value()) << renderer.error();
        if (renderer.is_error())
            return nullptr;
        const auto status = (*renderer)->prepare(drawing.context(m_gpu, m_pipelines, window, window, window));
        EXPECT_TRUE(status.has_value()) << status.error();
        // The renderer is handed back even when prepare failed. The EXPECT above has already
        // failed the test, and the caller's checks then show what a failed preparation kept.
        return std::move(renderer).value();
    }

    // The pixels drawn; transparent ones when a step fails, which fails the test.
    std::vector<Rgba8> draw(const ElementRenderers& elements, PixelSize size = window)
    {
        // The product is taken in std::size_t, so width * height cannot overflow the narrower type
        // of the size fields.
        std::vector<Rgba8> transparent(std::size_t { size.width } * size.height);
        auto target = testing::create_target(m_gpu.device, size);
        EXPECT_TRUE(target.has_value()) << target.error();
        if (target.is_error())
            return transparent;
        EXPECT_TRUE(testing::draw_clock(m_gpu, *target, m_pipelines, {}, {}, elements).has_value());
        auto pixels = testing::read_pixels(m_gpu.device, *target);
        EXPECT_TRUE(pixels.has_value()) << pixels.error();
        // On a failed read the transparent buffer of the right length is returned, so index 44 and
        // the other indexes stay in range.
        return value_of(std::move(pixels)).value_or(transparent);
    }

};

TEST_F(GlyphTest, DigitFadeMixesOldAndNewGlyph)
{
    auto drawing = drawing_of(glyph_drawing());
    ASSERT_TRUE(drawing);
    ElementRenderers elements;
    elements.push_back(prepared(glyph_element("seconds", FadeTime(1000)), *drawing));
    ASSERT_TRUE(elements[0]);
    auto& glyph = static_cast<GlyphRenderer&>(*elements[0]);
    // Glyph 0's visible box runs from 20 to 24 across and 2 to 6 down, so the middle is 4. Left =
    // (-22 + 5 + 20) * 1 = 3 and top = (5 - 4 + 2) * 1 = 3. The blue glyph gives the same rect.
    EXPECT_EQ(glyph.rects(), (std::vector<GlyphRect> { { 3, 3, 4, 4 }, { 3, 3, 4, 4 } }));

    const auto start = GlyphRenderer::Clock::now();
    // The first update shows glyph 0 without a fade, and the fade below starts at this same
    // instant `start`.
    glyph.update_at(m_gpu.queue, at_second(0), start);
    EXPECT_FALSE(glyph.is_animating());
    EXPECT_EQ(draw(elements)[4 * 10 + 4], red);

    struct Step {
        std::chrono::milliseconds after;
        Rgba8 colour;
        bool animating;
    };
    // The value stays 1 in every step, so no new fade starts and each step measures from the one
    // begun at `start`. At 500 ms progress 0.5 mixes red and blue into 128. At 999 ms it is near
    // blue, within near_rgba's tolerance. At 1000 ms progress reaches 1 and the fade ends.
    const Step steps[] = {
        { 0ms, red, true },
        { 500ms, { 128, 0, 128, 255 }, true },
        { 999ms, { 0, 0, 255, 255 }, true },
        { 1000ms, blue, false },
    };
    for (const auto& step : steps) {
        glyph.update_at(m_gpu.queue, at_second(1), start + step.after);
        EXPECT_EQ(glyph.is_animating(), step.animating) << step.after.count();
        const auto pixels = draw(elements);
        EXPECT_TRUE(testing::near_rgba(pixels[4 * 10 + 4], step.colour))
            << step.after.count() << " ms: " << int(pixels[44].r) << " " << int(pixels[44].b);
        // (2, 2) and (7, 7) lie just outside the 3 to 6 square. A fade must not spill either
        // glyph's rect.
        EXPECT_EQ(pixels[2 * 10 + 2], clear);
        EXPECT_EQ(pixels[7 * 10 + 7], clear);
    }
}

TEST_F(GlyphTest, ChangeDuringAFadeStartsANewOneFromTheShownGlyph)
{
    auto drawing = drawing_of(glyph_drawing());
    ASSERT_TRUE(drawing);
    auto glyph = prepared(glyph_element("seconds", FadeTime(300)), *drawing);
    ASSERT_TRUE(glyph);
    const auto start = GlyphRenderer::Clock::now();
    glyph->update_at(m_gpu.queue, at_second(0), start);
    // The fade from 0 to 1 starts at 10 ms.
    glyph->update_at(m_gpu.queue, at_second(1), start + 10ms);
    // The value returns to 0 at 100 ms, so a new fade from the shown glyph begins here and must
    // end at 100 + 300 = 400 ms.
    glyph->update_at(m_gpu.queue, at_second(0), start + 100ms);
    // The second fade runs its full 300 ms from its own start.
    glyph->update_at(m_gpu.queue, at_second(0), start + 399ms);
    EXPECT_TRUE(glyph->is_animating());
    glyph->update_at(m_gpu.queue, at_second(0), start + 400ms);
    EXPECT_FALSE(glyph->is_animating());
    EXPECT_EQ(glyph->digit(), 0u);
}

TEST_F(GlyphTest, FadeLongerThanTheClockCountsLastsAsLongAsItCan)
{
    auto drawing = drawing_of(glyph_drawing());
    ASSERT_TRUE(drawing);
    ElementRenderers elements;
    // Ten thousand million seconds: past the clock's nanoseconds.
    elements.push_back(prepared(glyph_element("seconds", FadeTime(10'000'000'000'000)), *drawing));
    ASSERT_TRUE(elements[0]);
    auto& glyph = static_cast<GlyphRenderer&>(*elements[0]);
    const auto start = GlyphRenderer::Clock::now();
    glyph.update_at(m_gpu.queue, at_second(0), start);
    glyph.update_at(m_gpu.queue, at_second(1), start);
    glyph.update_at(m_gpu.queue, at_second(1), start + std::chrono::hours(24 * 365));
    EXPECT_TRUE(glyph.is_animating());
    // A year into a fade of centuries the old glyph still covers the new one.
    EXPECT_TRUE(testing::near_rgba(draw(elements)[4 * 10 + 4], red));
}

TEST_F(GlyphTest, FadeTimeOfZeroShowsTheNewGlyphAtOnce)
{
    auto drawing = drawing_of(glyph_drawing());
    ASSERT_TRUE(drawing);
    ElementRenderers elements;
    elements.push_back(prepared(glyph_element("seconds", FadeTime(0)), *drawing));
    ASSERT_TRUE(elements[0]);
    auto& glyph = static_cast<GlyphRenderer&>(*elements[0]);
    const auto start = GlyphRenderer::Clock::now();
    glyph.update_at(m_gpu.queue, at_second(0), start);
    glyph.update_at(m_gpu.queue, at_second(1), start);
    // The fade has started, so is_animating is true, yet fade_progress(0, 0) is 1 and the drawn
    // pixel is already blue.
    EXPECT_TRUE(glyph.is_animating());
    EXPECT_EQ(draw(elements)[4 * 10 + 4], blue);
    // The next update, even at the same instant, finds the zero-length fade done and ends it.
    glyph.update_at(m_gpu.queue, at_second(1), start);
    EXPECT_FALSE(glyph.is_animating());
    EXPECT_EQ(draw(elements)[4 * 10 + 4], blue);
}

TEST_F(GlyphTest, WithoutFadeAChangeShowsAtOnceAndNothingAnimates)
{
    auto drawing = drawing_of(glyph_drawing());
    ASSERT_TRUE(drawing);
    ElementRenderers elements;
    elements.push_back(prepared(glyph_element("seconds", std::nullopt), *drawing));
    ASSERT_TRUE(elements[0]);
    auto& glyph = *elements[0];
    // Plain update reads the clock itself. Without a fade time, no time is needed for the change
    // to show.
    glyph.update(m_gpu.queue, at_second(0));
    glyph.update(m_gpu.queue, at_second(1));
    EXPECT_FALSE(glyph.is_animating());
    EXPECT_EQ(draw(elements)[4 * 10 + 4], blue);
}

TEST_F(GlyphTest, FirstUpdateNeverFadesAndValuesAreClamped)
{
    auto drawing = drawing_of(glyph_drawing());
    ASSERT_TRUE(drawing);
    auto glyph = prepared(glyph_element("seconds", FadeTime(300)), *drawing);
    ASSERT_TRUE(glyph);
    // The renderer has shown nothing yet, so the first value is shown directly even with a fade
    // set.
    glyph->update(m_gpu.queue, at_second(1));
    EXPECT_FALSE(glyph->is_animating());
    EXPECT_EQ(glyph->digit(), 1u);
    // 59 is beyond the last glyph: the last one shows.
    glyph->update(m_gpu.queue, at_second(59));
    EXPECT_EQ(glyph->digit(), 1u);
    EXPECT_FALSE(glyph->is_animating());
}

TEST_F(GlyphTest, ElementsOfOnePrefixShareOneSet)
{
    auto drawing = drawing_of(glyph_drawing());
    ASSERT_TRUE(drawing);
    auto tens = prepared(glyph_element("tens", FadeTime(300)), *drawing);
    ASSERT_TRUE(tens);
    auto ones = prepared(glyph_element("ones", std::nullopt), *drawing);
    ASSERT_TRUE(ones);
    ASSERT_NE(tens->glyph_set(), nullptr);
    // Both elements are prepared against the same drawing, whose cache holds one set for "g". The
    // one without a fade still shares the set built by the one with a fade.
    EXPECT_EQ(tens->glyph_set(), ones->glyph_set());
    EXPECT_EQ(drawing->glyph_sets.size(), 1u);
    EXPECT_EQ(tens->glyph_set()->glyphs[0].texture.texture.label(), "Glyph g 0 Texture");
    // Two glyphs are within eager_glyph_limit, so all 2 x 2 ordered pairs, from (0, 0) to (1, 1),
    // are built with the set.
    EXPECT_EQ(tens->glyph_set()->fade_bind_groups.size(), 4u);
}

TEST_F(GlyphTest, FailedPreparationLeavesNoSet)
{
    // Glyph 1 has no visible pixels, so the set cannot be built.
    auto drawing
        = drawing_of(glyph_drawing(R"(<g id="g_1"><rect x="30" y="2" width="4" height="4" fill="none"/></g>)"));
    ASSERT_TRUE(drawing);
    // The cache keeps no entry after the first failure, so the second element builds again and
    // fails with the same text.
    for (const char* id : { "tens", "ones" }) {
        const auto element = glyph_element(id, FadeTime(300));
        ASSERT_TRUE(element) << id;
        auto created = GlyphRenderer::create(*element);
        ASSERT_TRUE(created.has_value()) << created.error();
        auto& renderer = *created;
        const auto status = renderer->prepare(drawing->context(m_gpu, m_pipelines, window, window, window));
        ASSERT_TRUE(status.is_error());
        EXPECT_EQ(status.error(), "Element 'g_1' has no visible area");
        EXPECT_EQ(drawing->glyph_sets.find("g"), nullptr);
        EXPECT_EQ(renderer->glyph_set(), nullptr);
    }
}

TEST_F(GlyphTest, FailedPreparationAgainKeepsTheOldSet)
{
    auto good = drawing_of(glyph_drawing());
    ASSERT_TRUE(good);
    auto glyph = prepared(glyph_element("seconds", FadeTime(300)), *good);
    ASSERT_TRUE(glyph);
    const auto set = glyph->glyph_set();
    // The empty group g_1 makes this drawing's build fail. It has its own cache, apart from the
    // good drawing's.
    auto bad = drawing_of(glyph_drawing(R"(<g id="g_1"/>)"));
    ASSERT_TRUE(bad);
    const auto status = glyph->prepare(bad->context(m_gpu, m_pipelines, window, window, window));
    ASSERT_TRUE(status.is_error());
    // The renderer still holds the set of its earlier preparation, not null.
    EXPECT_EQ(glyph->glyph_set(), set);
}

// A set is counted glyph by glyph on the look's budget, whether its frames
// are rendered now or were rendered ahead; the first past it is named.
TEST_F(GlyphTest, GlyphsPastTheBudgetFailThePreparation)
{
    // Both paths are run: frames rasterised during prepare, and frames taken from
    // GlyphFramesAhead.
    for (const bool rendered_ahead : { false, true }) {
        SCOPED_TRACE(rendered_ahead ? "rendered ahead" : "rendered now");
        auto drawing = drawing_of(glyph_drawing());
        ASSERT_TRUE(drawing);
        const auto element = glyph_element("seconds", std::nullopt);
        ASSERT_TRUE(element);
        const auto frames = FrameIndex::parse(drawing->text);
        ASSERT_TRUE(frames.has_value()) << frames.error();
        // The frames are rendered at scale 1, the scale the 10 x 10 drawing gets in a 10 x 10
        // window, so a preparation can take them.
        auto ahead = GlyphFramesAhead::render(drawing->tree, &*frames, { *element }, 1.0f);
        // Room for one 4 x 4 glyph, not for two.
        const auto budget = std::make_shared<TextureBudget>(std::uint64_t { 1 } << 20);
        // Only 100 bytes stay free. One 4 x 4 RGBA glyph takes 64, two take 128, so the second
        // glyph, g_1, is the first past the budget.
        ASSERT_TRUE(budget->reserve(budget->limit() - 100, "the layers").has_value());
        auto context = drawing->context(m_gpu, m_pipelines, window, window, window);
        context.budget = budget;
        // With the frames handed over, prepare takes them instead of rasterising, and the budget
        // check must still count each glyph.
        if (rendered_ahead)
            context.glyph_frames = &ahead;
        auto renderer = GlyphRenderer::create(*element);
        ASSERT_TRUE(renderer.has_value()) << renderer.error();
        const auto status = (*renderer)->prepare(context);
        ASSERT_TRUE(status.is_error());
        EXPECT_EQ(status.error(), "The textures of one look may take 1 MiB: glyph 'g_1' would bring them to 1.1 MiB");
        EXPECT_EQ(drawing->glyph_sets.find("g"), nullptr);
    }
}

TEST(GlyphSetCache, FailedBuildIsInvisibleToOtherThreads)
{
    GlyphSetCache cache;
    // `building` tells the main thread that the failing build has started inside find_or_build.
    // `waiting` holds that build until the other thread has been started.
    std::latch building(1);
    std::latch waiting(1);
    Result<std::shared_ptr<const GlyphSet>> first = error("not run");
    std::thread failing([&] {
        first = cache.find_or_build("g", [&]() -> Result<std::shared_ptr<const GlyphSet>> {
            building.count_down();
            waiting.wait();
            return error("glyph 3 failed");
        });
    });
    building.wait();
    int builds = 0;
    // An empty set is enough: the cache only stores and hands back the pointer, and no GPU object
    // is needed.
    std::shared_ptr<const GlyphSet> mine = std::make_shared<GlyphSet>();
    std::thread other([&] {
        const auto second = cache.find_or_build("g", [&]() -> Result<std::shared_ptr<const GlyphSet>> {
            ++builds;
            return mine;
        });
        ASSERT_TRUE(second.has_value()) << second.error();
        EXPECT_EQ(*second, mine);
    });
    // Whether `other` reaches the cache before or after the failed build returns, it finds no
    // entry and runs its own build exactly once.
    waiting.count_down();
    failing.join();
    other.join();
    ASSERT_TRUE(first.is_error());
    EXPECT_EQ(first.error(), "glyph 3 failed");
    EXPECT_EQ(builds, 1);
    EXPECT_EQ(cache.find("g"), mine);
}

// Frames rendered ahead for all prefixes from one parse are those each
// prefix renders apart; a failing prefix ends the rendering with its text.
TEST(GlyphFramesAhead, EachPrefixOnceAsRenderedApartUpToTheFirstFailure)
{
    // size() - 6 is where "</svg>" begins, so h_0, a 2 x 3 green glyph, becomes the last child of
    // the svg.
    const std::string drawing = glyph_drawing()
        .insert(glyph_drawing().size() - 6, R"(<g id="h_0"><rect x="40" y="2" width="2" height="3" fill="#00ff00"/></g>)");
    const auto parsed = parse_svg_tree(drawing);
    ASSERT_TRUE(parsed.has_value()) << parsed.error();
    const SvgTree& tree = *parsed;
    // "c" repeats prefix h and is rendered once. "missing" has no frames and fails. "late" comes
    // after that failure and is never rendered.
    const auto elements = testing::all_made({ glyph_element("a", {}, "1", "h"), glyph_element("b", {}),
        glyph_element("c", {}, "1", "h"), glyph_element("d", {}, "1", "missing"),
        glyph_element("e", {}, "1", "late") });
    ASSERT_TRUE(elements);
    const auto index = FrameIndex::parse(drawing);
    ASSERT_TRUE(index.has_value()) << index.error();
    // Scale 3 differs from the drawing's fit, so the check below shows the frames are kept per
    // scale.
    auto ahead = GlyphFramesAhead::render(tree, &*index, *elements, 3.0f);

    for (const char* prefix : { "h", "g" }) {
        SCOPED_TRACE(prefix);
        // What a preparation makes of the prefix alone: its frames counted
        // in the text, each cropped at the scale.
        const auto count = find_frames(drawing, prefix);
        ASSERT_TRUE(count.has_value()) << count.error();
        const auto apart = render_frames_scaled(tree, prefix, 3.0f, 0, *count);
        ASSERT_TRUE(apart.has_value()) << apart.error();
        // A take at the wrong scale returns nothing and does not consume the frames, so the take
        // at 3.0 below still finds them.
        EXPECT_FALSE(ahead.take(prefix, 2.0f)) << "made at another scale";
        auto frames = ahead.take(prefix, 3.0f);
        ASSERT_TRUE(frames && frames->has_value());
        ASSERT_EQ((*frames)->size(), apart->size());
        for (std::size_t i = 0; i < apart->size(); ++i) {
            // A ScaledElement binds in the order pixmap, origin, visible.
            const auto& [pixmap, origin, visible] = (**frames)[i];
            EXPECT_EQ(origin, (*apart)[i].origin);
            EXPECT_EQ(visible, (*apart)[i].visible);
            EXPECT_TRUE(std::ranges::equal(pixmap.bytes(), (*apart)[i].pixmap.bytes()));
        }
        EXPECT_FALSE(ahead.take(prefix, 3.0f)) << "handed over once";
    }
    auto missing = ahead.take("missing", 3.0f);
    ASSERT_TRUE(missing && missing->is_error());
    // The failure kept is find_frames's own text for the prefix, the same one a preparation would
    // meet.
    EXPECT_EQ(missing->error(), error_of(find_frames(drawing, "missing")));
    EXPECT_FALSE(ahead.take("late", 3.0f)) << "rendered after a failure";
}

TEST(GlyphRects, MiddleOfTheSetSitsOnTheMarker)
{
    // A digit and a low comma of one set: the comma keeps its place below.
    GlyphSet set;
    // Visible box 10 to 20 across and 0 to 20 down, cropping box at (9, -1). With the comma's
    // bottom of 24, middle = (0 + 24) / 2 = 12.
    set.glyphs.push_back({ { 10, 0, 20, 20 }, { 9, -1 }, { 24, 44 }, {} });
    set.glyphs.push_back({ { 30, 16, 34, 24 }, { 30, 16 }, { 8, 16 }, {} });
    set.middle = 12;
    set.scale = 2;
    set.offset = { 100, 50 };
    const auto rects = glyph_rects(set, { 50, 40 });
    // left = ((l + r) * -0.5 + px + x0) * s + ox; top = (py - m + y0) * s + oy
    EXPECT_EQ(rects, (std::vector<GlyphRect> { { 188, 104, 24, 44 }, { 196, 138, 8, 16 } }));
    // Rounded half away from zero; saturated far outside.
    set.offset = { -176.5f, -1e12f };
    const auto far = glyph_rects(set, { 50, 40 });
    ASSERT_EQ(far.size(), 2u);
    // 88 - 176.5 = -88.5, rounded half away from zero to -89.
    EXPECT_EQ(far[0].left, -89);
    // 54 - 10^12 is far below the std::int32_t range and is held at its minimum.
    EXPECT_EQ(far[0].top, std::numeric_limits<std::int32_t>::min());
}

TEST(FadeProgress, ShareOfTheFadeTime)
{
    EXPECT_EQ(fade_progress(0ms, 300ms), 0.0f);
    EXPECT_FLOAT_EQ(fade_progress(150ms, 300ms), 0.5f);
    // 450 ms of a 300 ms fade would be 1.5 but is held at 1.
    EXPECT_EQ(fade_progress(450ms, 300ms), 1.0f);
    // 0 / 0 is not a number, and such a fade counts as done.
    EXPECT_EQ(fade_progress(0ms, 0ms), 1.0f);
    EXPECT_EQ(fade_uniform({ 1, 2, 3, 4 }, { -5, 6, 7, 8 }, 0.25f),
        (std::array<float, 12> { 1, 2, 3, 4, -5, 6, 7, 8, 0.25f, 0, 0, 0 }));
}

TEST_F(GlyphTest, WrongKindsAndUnresolvedMarkersAreRefused)
{
    auto zero = ValueExpression::compile("0", {});
    ASSERT_TRUE(zero.has_value()) << zero.error();
    // A Rotate transform is not a Sprite with glyphs, so create refuses it before any preparation.
    ClockElement rotate { "hand", { ElementTransform::Rotate { std::move(zero).value(), {}, {} } } };
    const auto wrong = GlyphRenderer::create(rotate);
    ASSERT_TRUE(wrong.is_error());
    EXPECT_TRUE(wrong.error().starts_with("GlyphRenderer requires Sprite transform with glyphs, got Rotate"))
        << wrong.error();
    auto unresolved = glyph_element("tens", std::nullopt);
    ASSERT_TRUE(unresolved);
    // Clearing the placement's position makes the marker count as unresolved.
    std::get<ElementTransform::Sprite>(unresolved->transform.value).glyphs->position.reset();
    const auto missing = GlyphRenderer::create(*unresolved);
    ASSERT_TRUE(missing.is_error());
    EXPECT_EQ(missing.error(), "Marker 'tens_at' of element 'tens' was not resolved");
}

// A set far larger than digits: it prepares and fades with fade bind
// groups for the pairs in use, not one for every pair.
TEST_F(GlyphTest, LargeSetKeepsItsFadeGroupsBounded)
{
    // 5000 is far past eager_glyph_limit, so prepare builds no pair groups and each pair is made
    // when its first fade starts.
    constexpr std::uint32_t count = 5000;
    std::string svg = R"(<svg xmlns="http://www.w3.org/2000/svg" width="10" height="10">)";
    for (std::uint32_t i = 0; i < count; ++i) {
        const char* fill = i == count - 1 ? "#0000ff" : "#ff0000";
        // Glyph i sits at x = 20 + 5 i. Only the last glyph is blue, so the mix below shows which
        // pair is faded.
        svg += fmt::format(R"(<g id="g_{}"><rect x="{}" y="2" width="4" height="4" fill="{}"/></g>)", i, 20 + i * 5, fill);
    }
    svg += "</svg>";
    auto drawing = drawing_of(svg);
    ASSERT_TRUE(drawing);
    ElementRenderers elements;
    elements.push_back(
        prepared(glyph_element("seconds", FadeTime(1000), "$hour * 3600 + $minute * 60 + $second"), *drawing));
    ASSERT_TRUE(elements[0]);
    auto& glyph = static_cast<GlyphRenderer&>(*elements[0]);
    ASSERT_NE(glyph.glyph_set(), nullptr);
    ASSERT_EQ(glyph.glyph_set()->glyphs.size(), count);
    EXPECT_EQ(glyph.glyph_set()->fade_bind_groups.size(), 0u);

    // Fades between twice as many pairs as the cache holds.
    auto now = GlyphRenderer::Clock::now();
    for (std::uint32_t step = 0; step < 2 * FadeBindGroups::lazy_capacity; ++step) {
        // step * 7 stays below 5000 for all 512 steps, so every update changes the glyph. Step 0
        // is the first update and never fades; the other 511 each start a fade over a new pair,
        // more than lazy_capacity.
        glyph.update_at(m_gpu.queue, at_seconds_of_day(step * 7 % count), now);
        EXPECT_EQ(glyph.is_animating(), step > 0);
        now += 2s;
    }
    EXPECT_EQ(glyph.glyph_set()->fade_bind_groups.size(), FadeBindGroups::lazy_capacity);

    // Half-way from the first (red) to the last glyph (blue).
    glyph.update_at(m_gpu.queue, at_seconds_of_day(0), now);
    glyph.update_at(m_gpu.queue, at_seconds_of_day(0), now + 2s);
    glyph.update_at(m_gpu.queue, at_seconds_of_day(count - 1), now + 4s);
    // Half of the 1 s fade from glyph 0 to glyph 4999 has passed, mixing red and blue into 128.
    glyph.update_at(m_gpu.queue, at_seconds_of_day(count - 1), now + 4500ms);
    EXPECT_TRUE(testing::near_rgba(draw(elements)[4 * 10 + 4], { 128, 0, 128, 255 }));
    // The pair just used is among those cached, so get hands back the group made when the fade
    // started.
    const auto pair = glyph.glyph_set()->fade_bind_groups.get(0, count - 1);
    ASSERT_TRUE(pair.has_value()) << pair.error();
    EXPECT_EQ(pair->label(), fmt::format("g Fade 0 to {}", count - 1));
    // Glyph 5000 is outside the set, so get fails rather than making a group.
    EXPECT_TRUE(glyph.glyph_set()->fade_bind_groups.get(0, count).is_error());
}

}
}
