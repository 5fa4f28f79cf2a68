// Turning groups and frame sprites drawn offscreen and read back.

#include "core/src/renderer/svg/element/sprite/sprite.h"

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "core/src/renderer/testing/clock_gpu_test.h"
#include "core/src/renderer/testing/gpu_fixture.h"

namespace horavanta::core {
namespace {

namespace gpu = platform::gpu;
using platform::svg::Rgba8;

constexpr PixelSize size { 100, 100 };

// A hand from the centre of a 100 x 100 drawing up to 12 o'clock.
constexpr const char* hand_drawing = R"(<svg xmlns="http://www.w3.org/2000/svg" width="100" height="100">
  <g id="hand"><rect x="46" y="8" width="8" height="42" fill="#ff0000"/></g>
  <g id="plate"><rect x="0" y="0" width="100" height="100" fill="#0000ff"/></g>
</svg>)";

// Three frames, each filling the drawing with its own colour.
std::string frames_drawing(const char* second_frame = R"(<g id="digits_1"><rect width="4" height="4" fill="#00ff00"/></g>)")
{
    return std::string(R"(<svg xmlns="http://www.w3.org/2000/svg" width="4" height="4">)")
        + R"(<g id="digits_0"><rect width="4" height="4" fill="#ff0000"/></g>)" + second_frame
        + R"(<g id="digits_2"><rect width="4" height="4" fill="#0000ff"/></g></svg>)";
}

ClockElement rotate_element(const std::string& id, const std::string& angle,
    std::optional<DrawingPoint> center = std::nullopt)
{
    return { id, { ElementTransform::Rotate { ValueExpression::compile(angle, {}).value(), center, std::nullopt } } };
}

ClockElement sprite_element(const std::string& value)
{
    return { "digits", { ElementTransform::Sprite { ValueExpression::compile(value, {}).value(), "digits", std::nullopt } } };
}

class SpriteTest : public testing::ClockGpuTest {
protected:

    // Prepares the renderer for the drawing at `window` (drawing box and
    // fitted size the same), updates it and draws it alone.
    std::vector<Rgba8> draw_alone(std::unique_ptr<ElementRenderer> renderer, const std::string& drawing,
        PixelSize window, ClockTime time = {})
    {
        auto parsed = testing::parse_drawing(drawing);
        EXPECT_TRUE(parsed.has_value());
        const auto prepared = renderer->prepare((*parsed)->context(m_gpu, m_pipelines, window, window, window));
        EXPECT_TRUE(prepared.has_value()) << prepared.error();
        return update_and_draw(std::move(renderer), window, time);
    }

    std::vector<Rgba8> update_and_draw(std::unique_ptr<ElementRenderer> renderer, PixelSize window, ClockTime time = {})
    {
        renderer->update(m_gpu.queue, time);
        EXPECT_TRUE(write_fitted_quad(m_gpu.queue, m_pipelines, window, window).has_value());
        ElementRenderers elements;
        elements.push_back(std::move(renderer));
        auto target = testing::create_target(m_gpu.device, window);
        EXPECT_TRUE(target.has_value());
        EXPECT_TRUE(testing::draw_clock(m_gpu, *target, m_pipelines, {}, {}, elements).has_value());
        return testing::read_pixels(m_gpu.device, *target).value();
    }

};

constexpr Rgba8 red { 255, 0, 0, 255 };
constexpr Rgba8 clear {};

TEST_F(SpriteTest, RotatingGroupTurnsClockwiseAboutItsPivot)
{
    struct Case {
        const char* angle;
        Rgba8 at_12, at_3, at_6, at_9;
    };
    const Case cases[] = {
        { "0", red, clear, clear, clear },
        { "90", clear, red, clear, clear },
        { "180", clear, clear, red, clear },
        { "$second * 6", clear, clear, clear, red }, // 45 s: 270 degrees
        // Angles that are no finite 32-bit number leave the hand as drawn.
        { "1e39", red, clear, clear, clear },
        { "-1e39", red, clear, clear, clear },
        { "1e400 - 1e400", red, clear, clear, clear },
    };
    for (const auto& c : cases) {
        auto renderer = RotateRenderer::create(rotate_element("hand", c.angle)).value();
        const auto pixels = draw_alone(std::move(renderer), hand_drawing, size, { 0, 0, 45, 0 });
        EXPECT_EQ(pixels[20 * 100 + 50], c.at_12) << c.angle;
        EXPECT_EQ(pixels[50 * 100 + 80], c.at_3) << c.angle;
        EXPECT_EQ(pixels[80 * 100 + 50], c.at_6) << c.angle;
        EXPECT_EQ(pixels[50 * 100 + 20], c.at_9) << c.angle;
    }
}

TEST_F(SpriteTest, RotationCentreMovesThePivot)
{
    // Turning 180 degrees about (50, 25): the hand, y 8 to 50, now spans
    // y 0 to 42 and nothing of it lies below.
    auto parsed = testing::parse_drawing(hand_drawing).value();
    auto off_centre = RotateRenderer::create(rotate_element("hand", "180", DrawingPoint { 50, 25 })).value();
    ASSERT_TRUE(off_centre->prepare(parsed->context(m_gpu, m_pipelines, size, size, size)).has_value());
    EXPECT_EQ(off_centre->pivot(), (DrawingPoint { 0.5f, 0.25f }));
    const auto pixels = update_and_draw(std::move(off_centre), size);
    EXPECT_EQ(pixels[10 * 100 + 50], red);
    EXPECT_EQ(pixels[40 * 100 + 50], red);
    EXPECT_EQ(pixels[60 * 100 + 50], clear);
}

TEST_F(SpriteTest, TurnedImageShowsNothingOutsideItself)
{
    // The plate fills the whole drawing; turned by 45 degrees its corners
    // swing inwards and the quad's corners show the clear colour, not a
    // smear of the plate's edge.
    auto renderer = RotateRenderer::create(rotate_element("plate", "45")).value();
    const auto pixels = draw_alone(std::move(renderer), hand_drawing, size);
    EXPECT_EQ(pixels[2 * 100 + 2], clear);
    EXPECT_EQ(pixels[97 * 100 + 97], clear);
    EXPECT_EQ(pixels[50 * 100 + 50], (Rgba8 { 0, 0, 255, 255 }));
    EXPECT_EQ(pixels[50 * 100 + 2], (Rgba8 { 0, 0, 255, 255 }));
}

TEST_F(SpriteTest, RotationAnimatesOnlyWithMilliseconds)
{
    EXPECT_TRUE(RotateRenderer::create(rotate_element("hand", "$millisecond * 0.36")).value()->is_animating());
    EXPECT_FALSE(RotateRenderer::create(rotate_element("hand", "$second * 6")).value()->is_animating());
}

TEST_F(SpriteTest, UnpreparedRenderersDrawNothing)
{
    const auto rotate = update_and_draw(RotateRenderer::create(rotate_element("hand", "0")).value(), size);
    EXPECT_EQ(rotate[20 * 100 + 50], clear);
    const auto sprite = update_and_draw(SpriteRenderer::create(sprite_element("1")).value(), size);
    EXPECT_EQ(sprite[50 * 100 + 50], clear);
}

TEST(RotationUniform, IdentityAtZeroAndPivotAfterTheMatrix)
{
    const auto uniform = rotation_uniform(0, { 0.25f, 0.75f }, 2.0f);
    const std::array<float, 20> expected = { 1, -0.0f, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0.25f, 0.75f, 2.0f, 0 };
    EXPECT_EQ(uniform, expected);
    const float infinity = std::numeric_limits<float>::infinity();
    for (float angle : { std::numeric_limits<float>::quiet_NaN(), infinity, -infinity })
        EXPECT_EQ(rotation_uniform(angle, { 0.25f, 0.75f }, 2.0f), expected) << angle;
}

TEST(FrameIndex, ValuesAreClampedToTheFrames)
{
    struct Case {
        float value;
        std::size_t frames;
        std::uint32_t index;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const Case cases[] = {
        { 2.9f, 3, 2 },
        { 1.0f, 3, 1 },
        { -1.0f, 3, 0 },
        { nan, 3, 0 },
        { 7.0f, 3, 2 },
        { 1e30f, 3, 2 },
        { std::numeric_limits<float>::infinity(), 3, 2 },
        { 2.0f, 0, 0 },
    };
    for (const auto& c : cases)
        EXPECT_EQ(frame_index(c.value, c.frames), c.index) << c.value << " of " << c.frames;
}

TEST_F(SpriteTest, SpriteShowsTheFrameOfItsValue)
{
    struct Case {
        const char* value;
        Rgba8 colour;
    };
    const Case cases[] = {
        { "1", { 0, 255, 0, 255 } },
        { "2.9", { 0, 0, 255, 255 } },
        { "7", { 0, 0, 255, 255 } },
        { "-1", red },
        { "$second - 10", { 0, 255, 0, 255 } },
    };
    for (const auto& c : cases) {
        auto renderer = SpriteRenderer::create(sprite_element(c.value)).value();
        const auto pixels = draw_alone(std::move(renderer), frames_drawing(), { 4, 4 }, { 0, 0, 11, 0 });
        EXPECT_EQ(pixels[5], c.colour) << c.value;
    }
}

TEST_F(SpriteTest, FailedPreparationKeepsTheWholeOldSet)
{
    auto renderer = SpriteRenderer::create(sprite_element("2")).value();
    auto good = testing::parse_drawing(frames_drawing()).value();
    ASSERT_TRUE(renderer->prepare(good->context(m_gpu, m_pipelines, { 4, 4 }, { 4, 4 }, { 4, 4 })).has_value());

    // Frame 1 of the new drawing is no group: the preparation stops there.
    auto bad = testing::parse_drawing(frames_drawing(R"(<rect id="digits_1" width="4" height="4"/>)")).value();
    const auto failed = renderer->prepare(bad->context(m_gpu, m_pipelines, { 4, 4 }, { 4, 4 }, { 4, 4 }));
    ASSERT_TRUE(failed.is_error());
    EXPECT_EQ(failed.error(), "Failed to create sprite texture for digit 1: Element 'digits_1' must be a group <g>");
    EXPECT_EQ(renderer->frame_count(), 3u);
    const auto pixels = update_and_draw(std::move(renderer), { 4, 4 });
    EXPECT_EQ(pixels[5], (Rgba8 { 0, 0, 255, 255 }));
}

TEST_F(SpriteTest, WrongKindsAreRefused)
{
    const auto rotate = RotateRenderer::create(sprite_element("1"));
    ASSERT_TRUE(rotate.is_error());
    EXPECT_TRUE(rotate.error().starts_with("RotateRenderer requires Rotate transform, got Sprite")) << rotate.error();
    const auto sprite = SpriteRenderer::create(rotate_element("hand", "1"));
    ASSERT_TRUE(sprite.is_error());
    EXPECT_TRUE(sprite.error().starts_with("SpriteRenderer requires Sprite transform, got Rotate")) << sprite.error();
}

}
}
