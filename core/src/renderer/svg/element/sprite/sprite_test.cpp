// Turning groups and frame sprites drawn offscreen and read back.

#include "core/src/renderer/svg/element/sprite/sprite.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <span>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "core/src/renderer/testing/clock_gpu_test.h"
#include "core/src/renderer/testing/gpu_fixture.h"
#include "platform/base/result_testing.h"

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

// The formula compiled; none when it does not compile, which fails the test.
std::optional<ValueExpression> formula(const std::string& source)
{
    auto compiled = ValueExpression::compile(source, {});
    EXPECT_TRUE(compiled.has_value()) << source << ": " << compiled.error();
    return value_of(std::move(compiled));
}

// Elements of the formula; none when it does not compile. A test asserts
// them before it reads them.
std::optional<ClockElement> rotate_element(const std::string& id, const std::string& angle,
    std::optional<DrawingPoint> center = std::nullopt)
{
    auto compiled = formula(angle);
    if (!compiled)
        return std::nullopt;
    return ClockElement { id, { ElementTransform::Rotate { std::move(*compiled), center, std::nullopt } } };
}

std::optional<ClockElement> sprite_element(const std::string& value)
{
    auto compiled = formula(value);
    if (!compiled)
        return std::nullopt;
    return ClockElement { "digits", { ElementTransform::Sprite { std::move(*compiled), "digits", std::nullopt } } };
}

// The element's renderer; null when the element or the renderer cannot be
// made, which fails the test. A test asserts it before it reads it.
template<typename Renderer>
std::unique_ptr<Renderer> renderer_of(const std::optional<ClockElement>& element)
{
    if (!element)
        return nullptr;
    auto renderer = Renderer::create(*element);
    EXPECT_TRUE(renderer.has_value()) << renderer.error();
    return value_of(std::move(renderer)).value_or(nullptr);
}

class SpriteTest : public testing::ClockGpuTest {
protected:

    // Prepares the renderer for the drawing at `window` (drawing box and
    // fitted size the same), updates it and draws it alone; transparent
    // pixels when a step fails, which fails the test.
    std::vector<Rgba8> draw_alone(std::unique_ptr<ElementRenderer> renderer, const std::string& drawing,
        PixelSize window, ClockTime time = {})
    {
        auto parsed = drawing_of(drawing);
        if (!parsed)
            return transparent(window);
        const auto prepared = renderer->prepare(parsed->context(m_gpu, m_pipelines, window, window, window));
        EXPECT_TRUE(prepared.has_value()) << prepared.error();
        return update_and_draw(std::move(renderer), window, time);
    }

    static std::vector<Rgba8> transparent(PixelSize window)
    {
        return std::vector<Rgba8>(std::size_t { window.width } * window.height);
    }

    std::vector<Rgba8> update_and_draw(std::unique_ptr<ElementRenderer> renderer, PixelSize window, ClockTime time = {})
    {
        return update_and_draw(std::move(renderer), window, window, time);
    }

    // The renderer drawn alone with the shared quad on `fitted` centred in `window`.
    std::vector<Rgba8> update_and_draw(
        std::unique_ptr<ElementRenderer> renderer, PixelSize window, PixelSize fitted, ClockTime time = {})
    {
        renderer->update(m_gpu.queue, time);
        EXPECT_TRUE(write_fitted_quad(m_gpu.queue, m_pipelines, fitted, window).has_value());
        ElementRenderers elements;
        elements.push_back(std::move(renderer));
        auto target = testing::create_target(m_gpu.device, window);
        EXPECT_TRUE(target.has_value()) << target.error();
        if (target.is_error())
            return transparent(window);
        EXPECT_TRUE(testing::draw_clock(m_gpu, *target, m_pipelines, {}, {}, elements).has_value());
        auto pixels = testing::read_pixels(m_gpu.device, *target);
        EXPECT_TRUE(pixels.has_value()) << pixels.error();
        return value_of(std::move(pixels)).value_or(transparent(window));
    }

};

constexpr Rgba8 red { 255, 0, 0, 255 };
constexpr Rgba8 clear {};

// The reference an element's cropped image must match: the group on a
// canvas of the whole fitted drawing, on the shared quad, turned (when
// `degrees` is given) about the pivot in that canvas's coordinates. A step
// that fails fails the test, and leaves a handle empty, which fails the
// drawing.
class WholeDrawingImage final : public ElementRenderer {
public:
    WholeDrawingImage(const testing::Gpu& gpu, const ClockPipelines& pipelines, const SvgTree& tree,
        const std::string& id, PixelSize scaled, std::optional<float> degrees, DrawingPoint pivot)
        : m_turned(degrees.has_value())
    {
        const auto image = render_element(tree, id, scaled.width, scaled.height);
        EXPECT_TRUE(image.has_value()) << image.error();
        if (image.is_error())
            return;
        auto texture = upload_texture(gpu.device, gpu.queue, *image, "Whole");
        EXPECT_TRUE(texture.has_value()) << texture.error();
        if (texture.is_error())
            return;
        m_texture = std::move(texture).value();
        if (!degrees)
            return;
        auto buffer = gpu.device.create_buffer(
            { "Whole Transform", transform_uniform_size, gpu::BufferUsage::Uniform | gpu::BufferUsage::CopyDst });
        EXPECT_TRUE(buffer.has_value()) << buffer.error();
        if (buffer.is_error())
            return;
        m_buffer = std::move(buffer).value();
        auto transform = gpu.device.create_bind_group(
            { "Whole Transform", pipelines.transform_layout, { { 0, gpu::BufferBinding { m_buffer } } } });
        EXPECT_TRUE(transform.has_value()) << transform.error();
        if (transform.is_error())
            return;
        m_transform = std::move(transform).value();
        const float aspect = static_cast<float>(image->width()) / static_cast<float>(image->height());
        const auto uniform = rotation_uniform(*degrees, pivot, aspect);
        EXPECT_TRUE(gpu.queue.write_buffer(m_buffer, 0, std::as_bytes(std::span(uniform))).has_value());
    }

    Status<> prepare(const ElementContext&) override { return Ok {}; }
    void release() override { }
    void update(const gpu::Queue&, const ClockTime&) override { }
    void draw(gpu::RenderPass& pass) const override
    {
        constexpr std::uint32_t offsets[] = { 0 };
        pass.set_bind_group(0, m_texture.bind_group);
        if (m_turned)
            pass.set_bind_group(1, m_transform, offsets);
        pass.draw_indexed(quad_index_count);
    }
    bool is_animating() const override { return false; }
    bool uses_rotation() const override { return m_turned; }

private:
    bool m_turned;
    TextureBinding m_texture;
    gpu::Buffer m_buffer;
    gpu::BindGroup m_transform;
};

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
        auto renderer = renderer_of<RotateRenderer>(rotate_element("hand", c.angle));
        ASSERT_TRUE(renderer) << c.angle;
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
    auto parsed = drawing_of(hand_drawing);
    ASSERT_TRUE(parsed);
    auto off_centre = renderer_of<RotateRenderer>(rotate_element("hand", "180", DrawingPoint { 50, 25 }));
    ASSERT_TRUE(off_centre);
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
    auto renderer = renderer_of<RotateRenderer>(rotate_element("plate", "45"));
    ASSERT_TRUE(renderer);
    const auto pixels = draw_alone(std::move(renderer), hand_drawing, size);
    EXPECT_EQ(pixels[2 * 100 + 2], clear);
    EXPECT_EQ(pixels[97 * 100 + 97], clear);
    EXPECT_EQ(pixels[50 * 100 + 50], (Rgba8 { 0, 0, 255, 255 }));
    EXPECT_EQ(pixels[50 * 100 + 2], (Rgba8 { 0, 0, 255, 255 }));
}

TEST_F(SpriteTest, RotationAnimatesOnlyWithMilliseconds)
{
    const auto milliseconds = renderer_of<RotateRenderer>(rotate_element("hand", "$millisecond * 0.36"));
    const auto seconds = renderer_of<RotateRenderer>(rotate_element("hand", "$second * 6"));
    ASSERT_TRUE(milliseconds && seconds);
    EXPECT_TRUE(milliseconds->is_animating());
    EXPECT_FALSE(seconds->is_animating());
}

TEST_F(SpriteTest, UnpreparedRenderersDrawNothing)
{
    auto hand = renderer_of<RotateRenderer>(rotate_element("hand", "0"));
    ASSERT_TRUE(hand);
    const auto rotate = update_and_draw(std::move(hand), size);
    EXPECT_EQ(rotate[20 * 100 + 50], clear);
    auto digits = renderer_of<SpriteRenderer>(sprite_element("1"));
    ASSERT_TRUE(digits);
    const auto sprite = update_and_draw(std::move(digits), size);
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
        auto renderer = renderer_of<SpriteRenderer>(sprite_element(c.value));
        ASSERT_TRUE(renderer) << c.value;
        const auto pixels = draw_alone(std::move(renderer), frames_drawing(), { 4, 4 }, { 0, 0, 11, 0 });
        EXPECT_EQ(pixels[5], c.colour) << c.value;
    }
}

TEST_F(SpriteTest, FailedPreparationKeepsTheWholeOldSet)
{
    auto renderer = renderer_of<SpriteRenderer>(sprite_element("2"));
    ASSERT_TRUE(renderer);
    auto good = drawing_of(frames_drawing());
    ASSERT_TRUE(good);
    ASSERT_TRUE(renderer->prepare(good->context(m_gpu, m_pipelines, { 4, 4 }, { 4, 4 }, { 4, 4 })).has_value());

    // Frame 1 of the new drawing is no group: the preparation stops there.
    auto bad = drawing_of(frames_drawing(R"(<rect id="digits_1" width="4" height="4"/>)"));
    ASSERT_TRUE(bad);
    const auto failed = renderer->prepare(bad->context(m_gpu, m_pipelines, { 4, 4 }, { 4, 4 }, { 4, 4 }));
    ASSERT_TRUE(failed.is_error());
    EXPECT_EQ(failed.error(), "Failed to create sprite texture for digit 1: Element 'digits_1' must be a group <g>");
    EXPECT_EQ(renderer->frame_count(), 3u);
    const auto pixels = update_and_draw(std::move(renderer), { 4, 4 });
    EXPECT_EQ(pixels[5], (Rgba8 { 0, 0, 255, 255 }));
}

TEST_F(SpriteTest, WrongKindsAreRefused)
{
    const auto digits = sprite_element("1");
    const auto hand = rotate_element("hand", "1");
    ASSERT_TRUE(digits && hand);
    const auto rotate = RotateRenderer::create(*digits);
    ASSERT_TRUE(rotate.is_error());
    EXPECT_TRUE(rotate.error().starts_with("RotateRenderer requires Rotate transform, got Sprite")) << rotate.error();
    const auto sprite = SpriteRenderer::create(*hand);
    ASSERT_TRUE(sprite.is_error());
    EXPECT_TRUE(sprite.error().starts_with("SpriteRenderer requires Sprite transform, got Rotate")) << sprite.error();
}

}
}

namespace horavanta::core {
namespace {

// Where a cropped image is drawn, and how large the whole drawing is fitted.
struct Placement {
    PixelSize window;
    PixelSize fitted; // also the scaled size: the image is the fitted drawing
};

// Pixels that differ by more than the sampler's rounding of the place.
std::size_t differing_pixels(const std::vector<Rgba8>& drawn, const std::vector<Rgba8>& expected)
{
    std::size_t count = 0;
    for (std::size_t i = 0; i < drawn.size(); ++i)
        count += testing::near_rgba(drawn[i], expected[i]) ? 0 : 1;
    return count;
}

// A small hand off the centre, a group that reaches out of the drawing, and
// one inside a moved and scaled parent.
constexpr const char* parts_drawing = R"svg(<svg xmlns="http://www.w3.org/2000/svg" width="100" height="80">
  <g id="hand"><rect x="60" y="12" width="6" height="30" fill="#ff8000" opacity="0.8"/>
    <circle cx="63" cy="12" r="4" fill="#2040ff"/></g>
  <g id="outside"><rect x="85" y="60" width="40" height="10" fill="#00c060"/></g>
  <g transform="translate(10 50) scale(0.5)"><g id="nested"><path d="M0 0 L30 8 L4 40 Z" fill="#c000c0"/></g></g>
</svg>)svg";

TEST_F(SpriteTest, TurnedPartDrawsThePixelsOfTheWholeDrawingTurned)
{
    struct Case {
        const char* id;
        const char* angle;
        std::optional<DrawingPoint> center;
        Placement placement;
    };
    const Placement exact { { 100, 80 }, { 100, 80 } };
    const Placement framed { { 131, 97 }, { 125, 100 } };
    const Case cases[] = {
        { "hand", "0", std::nullopt, exact },
        { "hand", "90", std::nullopt, exact },
        { "hand", "33.3", DrawingPoint { 63, 42 }, framed },
        { "hand", "-150", DrawingPoint { 63, 42 }, framed },
        { "outside", "200", DrawingPoint { 90, 65 }, exact },
        { "outside", "-45", std::nullopt, framed },
        { "nested", "271", DrawingPoint { 15, 60 }, framed },
    };
    auto drawing = drawing_of(parts_drawing);
    ASSERT_TRUE(drawing);
    for (const Case& c : cases) {
        const auto [window, fitted] = c.placement;
        auto cropped = renderer_of<RotateRenderer>(rotate_element(c.id, c.angle, c.center));
        ASSERT_TRUE(cropped) << c.id << " at " << c.angle;
        ASSERT_TRUE(cropped->prepare(drawing->context(m_gpu, m_pipelines, window, fitted, fitted)).has_value());
        const DrawingPoint pivot = cropped->pivot();
        const auto drawn = update_and_draw(std::move(cropped), window, fitted);
        const auto expected = update_and_draw(std::make_unique<WholeDrawingImage>(m_gpu, m_pipelines, drawing->tree,
                                                  c.id, fitted, std::stof(c.angle), pivot),
            window, fitted);
        EXPECT_EQ(differing_pixels(drawn, expected), 0u) << c.id << " at " << c.angle;
        EXPECT_GT(std::count_if(drawn.begin(), drawn.end(), [](Rgba8 pixel) { return pixel.a != 0; }), 20) << c.id;
    }
}

TEST_F(SpriteTest, FramePartsDrawThePixelsOfTheWholeDrawing)
{
    const std::string drawing_text = R"(<svg xmlns="http://www.w3.org/2000/svg" width="100" height="80">
      <g id="digits_0"><rect x="10.3" y="5" width="20" height="12" fill="#ff0000"/></g>
      <g id="digits_1"><circle cx="70" cy="50" r="9.6" fill="#00ff80" opacity="0.5"/></g>
      <g id="digits_2"><rect x="-10" y="70" width="30" height="30" fill="#0000ff"/></g>
    </svg>)";
    auto drawing = drawing_of(drawing_text);
    ASSERT_TRUE(drawing);
    const Placement placements[] = { { { 100, 80 }, { 100, 80 } }, { { 131, 97 }, { 125, 100 } } };
    for (const Placement placement : placements) {
        const auto [window, fitted] = placement;
        for (const char* value : { "0", "1", "2" }) {
            auto cropped = renderer_of<SpriteRenderer>(sprite_element(value));
            ASSERT_TRUE(cropped) << "frame " << value;
            ASSERT_TRUE(cropped->prepare(drawing->context(m_gpu, m_pipelines, window, fitted, fitted)).has_value());
            const auto drawn = update_and_draw(std::move(cropped), window, fitted);
            const auto expected = update_and_draw(std::make_unique<WholeDrawingImage>(m_gpu, m_pipelines,
                                                      drawing->tree, fmt::format("digits_{}", value), fitted,
                                                      std::nullopt, DrawingPoint {}),
                window, fitted);
            EXPECT_EQ(drawn, expected) << "frame " << value << " in " << window.width << "x" << window.height;
        }
    }
}

// A thin hand in a large window: its texture holds the hand's box, not the
// whole drawing; and a look whose budget is spent refuses the next element.
TEST_F(SpriteTest, ElementTexturesTakeTheirInkedBoxAndStayWithinTheBudget)
{
    const std::string drawing_text = R"(<svg xmlns="http://www.w3.org/2000/svg" width="200" height="200">
      <g id="a"><rect x="99" y="10" width="2" height="90" fill="#ff0000"/></g>
      <g id="b"><rect x="99" y="10" width="2" height="90" fill="#00ff00"/></g>
    </svg>)";
    auto drawing = drawing_of(drawing_text);
    ASSERT_TRUE(drawing);
    const PixelSize window { 1000, 1000 };
    // 5 pixels a unit: 10 x 450 pixels of ink and 2 of margin each way.
    const std::uint64_t hand_bytes = texture_bytes(14, 454);
    const auto budget = std::make_shared<TextureBudget>(std::uint64_t { 1 } << 20);
    const std::uint64_t layers = budget->limit() - hand_bytes - 100;
    ASSERT_TRUE(budget->reserve(layers, "the layers").has_value());
    auto context = drawing->context(m_gpu, m_pipelines, window, window, window);
    context.budget = budget;

    auto first = renderer_of<RotateRenderer>(rotate_element("a", "0"));

    ASSERT_TRUE(first);
    ASSERT_TRUE(first->prepare(context).has_value());
    EXPECT_EQ(budget->used(), layers + hand_bytes);
    auto second = renderer_of<RotateRenderer>(rotate_element("b", "0"));
    ASSERT_TRUE(second);
    const auto refused = second->prepare(context);
    ASSERT_TRUE(refused.is_error());
    EXPECT_EQ(refused.error(), "The textures of one look may take 1 MiB: element 'b' would bring them to 1.1 MiB");
    EXPECT_EQ(budget->used(), layers + hand_bytes);
    // What a renderer lets go of is given back.
    first->release();
    EXPECT_EQ(budget->used(), layers);
}

TEST(TurnedTexels, TheTurnedPartsBoxWithinTheImage)
{
    struct Case {
        PixelRect part;
        DrawingPoint pivot;
        float degrees;
        PixelRect reach;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const Case cases[] = {
        // Unturned, a texel more each way.
        { { 10, 20, 4, 30 }, { 12, 35 }, 0, { 9, 19, 6, 32 } },
        // A quarter turn about its centre lies it on its side.
        { { 10, 20, 4, 30 }, { 12, 35 }, 90, { 0, 32, 28, 6 } },
        { { 10, 20, 4, 30 }, { 12, 35 }, nan, { 9, 19, 6, 32 } },
        // Turned off the image: nothing to draw.
        { { 90, 0, 10, 10 }, { 200, 50 }, 180, { 0, 0, 0, 0 } },
        // Reaching over the edge: cut at it.
        { { 60, 45, 40, 10 }, { 50, 50 }, 90, { 44, 59, 12, 41 } },
    };
    for (const Case& c : cases) {
        const PixelRect reach = turned_texels(c.part, c.pivot, c.degrees, { 100, 100 });
        EXPECT_EQ(reach, c.reach) << c.degrees;
    }
}

}
}
