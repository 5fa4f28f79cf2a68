// The shared objects on the software Vulkan driver: pipelines with their
// labels, uploads that keep the premultiplied bytes, and the quad placed on
// the fitted drawing.

#include "core/src/renderer/gpu/pipelines/pipelines.h"

#include <optional>

#include <gtest/gtest.h>

#include "core/src/renderer/gpu/pipelines/saturate.h"
#include "core/src/renderer/testing/clock_gpu_test.h"
#include "core/src/renderer/testing/gpu_fixture.h"

namespace horavanta::core {
namespace {

namespace gpu = platform::gpu;
using platform::svg::Rgba8;

// The fixture adds nothing to testing::ClockGpuTest; the m_gpu device and queue and the
// m_pipelines every test here draws with come from that base.
class PipelinesTest : public testing::ClockGpuTest {
protected:

};

// A layer is drawn under each element: an element that draws nothing.
class Nothing final : public ElementRenderer {
    // prepare returns Ok and every other hook does nothing, so a drawing with this element shows
    // only the layers and the clear colour.
    Status<> prepare(const ElementContext&) override { return Ok {}; }
    void release() override { }
    void update(const gpu::Queue&, const ClockTime&) override { }
    void draw(gpu::RenderPass&) const override { }
    bool is_animating() const override { return false; }
    // false selects the static pipeline through pipeline_for, as any element that does not turn.
    bool uses_rotation() const override { return false; }
};

// Each object is found by its label, so these strings must stay in step with the names given where
// the pipelines are created.
TEST_F(PipelinesTest, ObjectsCarryTheirRoleNames)
{
    EXPECT_EQ(m_pipelines.static_pipeline().label(), "Static Pipeline");
    EXPECT_EQ(m_pipelines.dynamic_pipeline().label(), "Dynamic Pipeline");
    EXPECT_EQ(m_pipelines.pipeline_for(false).label(), "Static Pipeline");
    EXPECT_EQ(m_pipelines.pipeline_for(true).label(), "Dynamic Pipeline");
    EXPECT_EQ(m_pipelines.opaque_pipeline.label(), "Opaque Pipeline");
    EXPECT_EQ(m_pipelines.texel_pipeline.label(), "Texel Pipeline");
    EXPECT_EQ(m_pipelines.fade.pipeline.label(), "Fade Pipeline");
    EXPECT_EQ(m_pipelines.fade.digits_layout.label(), "Fade Digits Layout");
    EXPECT_EQ(m_pipelines.fade.uniform_layout.label(), "Fade Uniform Layout");
    EXPECT_EQ(m_pipelines.fade.sampler.label(), "Fade Sampler");
    EXPECT_EQ(m_pipelines.transform_layout.label(), "transform_bind_group_layout");
    EXPECT_EQ(m_pipelines.vertex_buffer.label(), "Vertex Buffer");
    // Four vertices of five floats at four bytes each: 4 x 5 x 4 = 80, the size of one
    // QuadVertices.
    EXPECT_EQ(m_pipelines.vertex_buffer.size(), 80u);
    EXPECT_EQ(m_pipelines.index_buffer.label(), "Index Buffer");
    // Six 16-bit indices at two bytes each give 12 bytes.
    EXPECT_EQ(m_pipelines.index_buffer.size(), 12u);
}

TEST_F(PipelinesTest, UploadKeepsItsLabelAndFormat)
{
    const auto image = testing::solid_pixmap(3, 2, { 10, 20, 30, 255 });
    auto binding = upload_texture(m_gpu.device, m_gpu.queue, image, "Layer");
    ASSERT_TRUE(binding.has_value()) << binding.error();
    EXPECT_EQ(binding->texture.label(), "Layer");
    // A UNORM rather than sRGB format, so sampling returns the stored premultiplied bytes with no
    // gamma conversion.
    EXPECT_EQ(binding->texture.format(), gpu::TextureFormat::Rgba8Unorm);
    EXPECT_EQ(binding->texture.size().width, 3u);
    EXPECT_EQ(binding->texture.size().height, 2u);
    EXPECT_EQ(binding->bind_group.label(), "texture_bind_group");
}

TEST(FittedQuad, SpansTheFittedShareOfTheWindow)
{
    // 600 / 1200 and 400 / 800 are both 0.5, so every corner of the full quad is halved; the
    // texture coordinates stay those of full_quad_vertices.
    const auto vertices = fitted_quad_vertices({ 600, 400 }, { 1200, 800 });
    const QuadVertices expected = {
        -0.5f, -0.5f, 0, 0, 1, //
        0.5f, -0.5f, 0, 1, 1,  //
        0.5f, 0.5f, 0, 1, 0,   //
        -0.5f, 0.5f, 0, 0, 0,  //
    };
    EXPECT_EQ(vertices, expected);
    // An odd difference puts the edges on half pixels: 3 of 4 pixels
    // spans 0.5 to 3.5.
    EXPECT_EQ(fitted_quad_vertices({ 3, 3 }, { 4, 4 })[0], -0.75f);
    // Element 5 is the x of the second vertex: 3 / 4 = 0.75, so the quad covers window pixels 0.5
    // to 3.5.
    EXPECT_EQ(fitted_quad_vertices({ 3, 3 }, { 4, 4 })[5], 0.75f);
    // A window side of 0 counts as 1 instead of dividing by zero.
    EXPECT_EQ(fitted_quad_vertices({ 2, 3 }, { 0, 0 })[0], -2.0f);
    // Element 1 is the y of the first vertex: with the window height taken as 1, -1 x 3 / 1 = -3.
    EXPECT_EQ(fitted_quad_vertices({ 2, 3 }, { 0, 0 })[1], -3.0f);
}

// A 2 x 2 image on the quad fitted to 2 x 2 in a 4 x 4 window: each texel
// lands on exactly one pixel (texel centres on pixel centres), the top-left
// texel top left, and the premultiplied bytes come through unchanged.
TEST_F(PipelinesTest, FittedQuadPutsTexelsOnPixels)
{
    auto image = platform::svg::Pixmap::create(2, 2);
    ASSERT_TRUE(image.has_value()) << image.error();
    // Row-major order: red top left, green top right, blue bottom left, and a half-transparent
    // texel whose colour channels do not exceed its alpha of 128, as premultiplied bytes need.
    const Rgba8 texels[] = { { 255, 0, 0, 255 }, { 0, 255, 0, 255 }, { 0, 0, 255, 255 }, { 64, 32, 0, 128 } };
    for (std::size_t i = 0; i < 4; ++i) {
        const auto& texel = texels[i];
        const std::uint8_t bytes[] = { texel.r, texel.g, texel.b, texel.a };
        // Texel i starts at byte i x 4; with a width of 2, i = y x 2 + x.
        std::copy(std::begin(bytes), std::end(bytes), image->bytes().begin() + static_cast<std::ptrdiff_t>(i * 4));
    }
    auto layer = upload_texture(m_gpu.device, m_gpu.queue, *image, "Layer");
    ASSERT_TRUE(layer.has_value()) << layer.error();
    // A 2-pixel quad in a 4-pixel window leaves a margin of (4 - 2) / 2 = 1 pixel on each side, a
    // whole pixel, so clip -0.5 to 0.5 spans pixels 1 to 3.
    ASSERT_TRUE(write_fitted_quad(m_gpu.queue, m_pipelines, { 2, 2 }, { 4, 4 }).has_value());

    ElementRenderers elements;
    elements.push_back(std::make_unique<Nothing>());
    LayerTextures layers;
    // An empty vertex buffer makes the layer use the shared quad over the whole image.
    layers.push_back(LayerTexture { std::move(layer).value(), LayerDraw::Blended, {} });

    auto target = testing::create_target(m_gpu.device, { 4, 4 });
    ASSERT_TRUE(target.has_value());
    // The pixels outside the quad are expected to be all zero, so the empty colour argument leaves
    // the target transparent black.
    ASSERT_TRUE(testing::draw_clock(m_gpu, *target, m_pipelines, {}, layers, elements).has_value());
    const auto read = testing::read_pixels(m_gpu.device, *target);
    ASSERT_TRUE(read.has_value()) << read.error();
    const auto& pixels = *read;
    for (std::uint32_t y = 0; y < 4; ++y) {
        for (std::uint32_t x = 0; x < 4; ++x) {
            const bool inside = x >= 1 && x <= 2 && y >= 1 && y <= 2;
            // Pixel (x, y) inside the margin shows texel (x - 1, y - 1); for example, pixel (2, 1)
            // shows texel 1, green. The half-transparent texel is expected unchanged over the zero
            // background.
            const Rgba8 expected = inside ? texels[(y - 1) * 2 + (x - 1)] : Rgba8 {};
            EXPECT_EQ(pixels[y * 4 + x], expected) << "pixel " << x << ", " << y;
        }
    }
}

TEST(TexelExact, OnlyTheFittedSizeOnWholePixelMargins)
{
    struct Case {
        PixelSize image;
        QuadPlacement placement;
        bool exact;
    };
    // 1728 x 638 in 1920 x 1080 leaves margins of 96 and 221, both whole. For 3 in 4, (4 - 3) / 2
    // = 0.5 is not whole. A fitted size larger than the window is not exact, even with an even
    // difference.
    const Case cases[] = {
        { { 1728, 638 }, { { 1728, 638 }, { 1920, 1080 } }, true },
        { { 4, 4 }, { { 4, 4 }, { 4, 4 } }, true },
        // A preview image is stretched.
        { { 576, 212 }, { { 1728, 638 }, { 1920, 1080 } }, false },
        // Odd margins put the edges on half pixels.
        { { 3, 3 }, { { 3, 3 }, { 4, 4 } }, false },
        { { 2, 3 }, { { 2, 3 }, { 4, 4 } }, false },
        { { 8, 8 }, { { 8, 8 }, { 4, 4 } }, false },
    };
    // The image size is streamed so a failing case names itself.
    for (const Case& c : cases)
        EXPECT_EQ(is_texel_exact(c.image, c.placement), c.exact) << c.image.width << "x" << c.image.height;
}

// A layer drawn through its texel bind group shows the pixels the linear
// sampler gives, whether it lands texel for pixel or is stretched.
TEST_F(PipelinesTest, TexelBindGroupDrawsTheSamePixels)
{
    constexpr PixelSize window { 8, 8 };
    struct Case {
        PixelSize image;
        PixelSize fitted;
    };
    // 6 x 4 on 6 x 4 lands texel for pixel with margins 1 and 2; 3 x 2 is stretched to twice its
    // size; 5 x 3 in 8 x 8 has half-pixel margins of 1.5 and 2.5.
    const Case cases[] = { { { 6, 4 }, { 6, 4 } }, { { 3, 2 }, { 6, 4 } }, { { 5, 3 }, { 5, 3 } } };
    for (const Case& c : cases) {
        auto image = platform::svg::Pixmap::create(c.image.width, c.image.height);
        ASSERT_TRUE(image.has_value()) << image.error();
        std::uint8_t value = 7;
        for (std::uint8_t& byte : image->bytes()) {
            // Each byte is the previous one times 73 plus 41, kept to 8 bits, so neighbouring
            // texels differ and any sampling difference shows.
            value = static_cast<std::uint8_t>(value * 73 + 41);
            byte = value;
        }
        // Premultiplied: no channel above alpha.
        for (std::size_t i = 0; i + 3 < image->bytes().size(); i += 4) {
            // Clamps each colour channel to its texel's alpha so the pixmap stays valid
            // premultiplied data.
            for (std::size_t k = 0; k < 3; ++k)
                image->bytes()[i + k] = std::min(image->bytes()[i + k], image->bytes()[i + 3]);
        }
        auto layer = upload_texture(m_gpu.device, m_gpu.queue, *image, "Layer");
        ASSERT_TRUE(layer.has_value()) << layer.error();
        // The texel bind group is added before the layer is moved into the list, since the layer
        // holds the binding by value.
        ASSERT_TRUE(add_texel_bind_group(m_gpu.device, *layer).has_value());
        ASSERT_TRUE(write_fitted_quad(m_gpu.queue, m_pipelines, c.fitted, window).has_value());
        ElementRenderers elements;
        elements.push_back(std::make_unique<Nothing>());
        LayerTextures layers;
        layers.push_back(LayerTexture { std::move(layer).value(), LayerDraw::Blended, {} });

        std::vector<std::vector<Rgba8>> drawn;
        // Each case draws twice into fresh targets, first with no placement and then with the
        // placement write_fitted_quad was given; the two readbacks must match pixel for pixel.
        for (const std::optional<QuadPlacement> placement : { std::optional<QuadPlacement> {},
                 std::optional<QuadPlacement> { QuadPlacement { c.fitted, window } } }) {
            auto target = testing::create_target(m_gpu.device, window);
            ASSERT_TRUE(target.has_value());
            ASSERT_TRUE(testing::draw_clock(m_gpu, *target, m_pipelines, {}, layers, elements, placement).has_value());
            auto pixels = testing::read_pixels(m_gpu.device, *target);
            ASSERT_TRUE(pixels.has_value()) << pixels.error();
            drawn.push_back(std::move(pixels).value());
        }
        EXPECT_EQ(drawn[0], drawn[1]) << c.image.width << "x" << c.image.height << " on " << c.fitted.width << "x"
                                      << c.fitted.height;
    }
}

// A pixmap of `size` whose texels are transparent but for `texels`, set to
// the premultiplied colour; none when it cannot be made, which fails the test.
std::optional<platform::svg::Pixmap> pixmap_with(PixelSize size,
    std::initializer_list<std::pair<std::uint32_t, std::uint32_t>> texels, Rgba8 colour)
{
    // Returns nullopt rather than ending, so the caller's ASSERT on the optional reports the
    // failure by case name.
    auto image = platform::svg::Pixmap::create(size.width, size.height);
    EXPECT_TRUE(image.has_value()) << image.error();
    if (image.is_error())
        return std::nullopt;
    for (const auto& [x, y] : texels) {
        // Row-major offset, widened before the product: (3, 2) in a 5-wide image starts at (2 x 5
        // + 3) x 4 = 52. Each (x, y) must lie inside `size`.
        const std::size_t at = (std::size_t { y } * size.width + x) * 4;
        image->bytes()[at] = colour.r;
        image->bytes()[at + 1] = colour.g;
        image->bytes()[at + 2] = colour.b;
        image->bytes()[at + 3] = colour.a;
    }
    return std::move(image).value();
}

TEST(ImageCoverage, TheSmallestRectangleOfShowingTexelsAndWhetherAllAreOpaque)
{
    struct Case {
        const char* name;
        std::optional<platform::svg::Pixmap> image;
        ImageCoverage coverage;
    };
    // In "two corners", texels (1, 3) and (4, 0) give left 1, top 0, width 4 - 1 + 1 = 4 and
    // height 3 - 0 + 1 = 4. One opaque texel among transparent ones, or alpha 254 everywhere, does
    // not make the image opaque.
    const Case cases[] = {
        { "transparent", pixmap_with({ 5, 4 }, {}, {}), { { 0, 0, 0, 0 }, false } },
        // Alpha 1 shows; colour without alpha does not occur premultiplied.
        { "one faint texel", pixmap_with({ 5, 4 }, { { 3, 2 } }, { 0, 0, 0, 1 }), { { 3, 2, 1, 1 }, false } },
        { "two corners", pixmap_with({ 5, 4 }, { { 1, 3 }, { 4, 0 } }, { 9, 9, 9, 200 }), { { 1, 0, 4, 4 }, false } },
        { "the last texel", pixmap_with({ 5, 4 }, { { 4, 3 } }, { 9, 9, 9, 255 }), { { 4, 3, 1, 1 }, false } },
        { "opaque", testing::solid_pixmap(3, 2, { 10, 20, 30, 255 }), { { 0, 0, 3, 2 }, true } },
        { "all but opaque", testing::solid_pixmap(3, 2, { 10, 20, 30, 254 }), { { 0, 0, 3, 2 }, false } },
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(c.image) << c.name;
        const ImageCoverage coverage = image_coverage(*c.image);
        EXPECT_EQ(coverage.visible, c.coverage.visible) << c.name;
        EXPECT_EQ(coverage.opaque, c.coverage.opaque) << c.name;
    }
}

TEST(CroppedQuad, PartOfTheFittedQuadWithItsTextureCoordinates)
{
    // The whole image is the fitted quad itself.
    EXPECT_EQ(cropped_quad_vertices({ 600, 400 }, { 1200, 800 }, { 0, 0, 6, 4 }, { 6, 4 }),
        fitted_quad_vertices({ 600, 400 }, { 1200, 800 }));
    // The right half of the bottom half of an image fitted to the whole window.
    const QuadVertices quarter = {
        0, -1, 0, 0.5f, 1,   //
        1, -1, 0, 1, 1,      //
        1, 0, 0, 1, 0.5f,    //
        0, 0, 0, 0.5f, 0.5f, //
    };
    // A 4 x 4 quad fits the 4 x 4 window, so it spans all of clip space; texel (1, 1) of 2 x 2 is
    // the bottom-right quarter, x 0 to 1 and y -1 to 0 with y up, and u and v run from 0.5 to 1.
    EXPECT_EQ(cropped_quad_vertices({ 4, 4 }, { 4, 4 }, { 1, 1, 1, 1 }, { 2, 2 }), quarter);
}

TEST(PartQuad, PlacedAsTheCroppedQuadOverTheWholeOfItsOwnTexture)
{
    const QuadVertices quarter = {
        0, -1, 0, 0, 1, //
        1, -1, 0, 1, 1, //
        1, 0, 0, 1, 0,  //
        0, 0, 0, 0, 0,  //
    };
    // The same positions as the cropped quarter, but u and v run from 0 to 1 because the texture
    // holds that one texel alone.
    EXPECT_EQ(part_quad_vertices({ 4, 4 }, { 4, 4 }, { 1, 1, 1, 1 }, { 2, 2 }), quarter);
    // The whole part is the fitted quad.
    EXPECT_EQ(part_quad_vertices({ 600, 400 }, { 1200, 800 }, { 0, 0, 6, 4 }, { 6, 4 }),
        fitted_quad_vertices({ 600, 400 }, { 1200, 800 }));
}

TEST(RegionQuad, PlacedAsTheCroppedQuadWithCoordinatesOfThePartsTexture)
{
    // Over the part itself it is the part's quad.
    EXPECT_EQ(region_quad_vertices({ 4, 4 }, { 4, 4 }, { 1, 1, 1, 1 }, { 1, 1, 1, 1 }, { 2, 2 }),
        part_quad_vertices({ 4, 4 }, { 4, 4 }, { 1, 1, 1, 1 }, { 2, 2 }));
    // Over the whole image, around a part of one texel at (1, 1) of 4 x 4:
    // the part's texture runs from -1 to 3 texels of its own width.
    const QuadVertices whole = {
        -1, -1, 0, -1, 3, //
        1, -1, 0, 3, 3,   //
        1, 1, 0, 3, -1,   //
        -1, 1, 0, -1, -1, //
    };
    // The coordinates count in texels of the one-texel part from its corner at (1, 1): image x 0
    // gives u = (0 - 1) / 1 = -1, and image x 4 gives (4 - 1) / 1 = 3; v follows in the same way,
    // downwards.
    EXPECT_EQ(region_quad_vertices({ 8, 8 }, { 8, 8 }, { 0, 0, 4, 4 }, { 1, 1, 1, 1 }, { 4, 4 }), whole);
}

// Element i of the pass draws its image on a rectangle of window pixels:
// through the static pipeline and its linear sampler, or through the texel
// pipeline.
class PixelRectImage final : public ElementRenderer {
public:
    // texel_pipeline is not owned and must outlive the element; null selects the static pipeline
    // path.
    PixelRectImage(const gpu::Device& device, const TextureBinding& image, PixelRect rect, PixelSize window,
        const gpu::RenderPipeline* texel_pipeline)
        : m_group(image.bind_group)
        , m_texel_pipeline(texel_pipeline)
    {
        // Each pipeline takes its own vertex form: texel_rect_vertices carries the rectangle's
        // corner as texture coordinates, and pixel_rect_vertices carries 0 to 1 coordinates for
        // the sampler.
        const QuadVertices vertices = texel_pipeline ? texel_rect_vertices(rect, window) : pixel_rect_vertices(rect, window);
        // An empty buffer fails the drawing, and with it the test, without ending the binary.
        auto buffer = create_quad_buffer(device, vertices, "Rect");
        EXPECT_TRUE(buffer.has_value()) << buffer.error();
        // On failure m_vertices stays default-constructed, and the drawing is expected to fail on
        // it.
        if (buffer.has_value())
            m_vertices = std::move(buffer).value();
    }
    Status<> prepare(const ElementContext&) override { return Ok {}; }
    void release() override { }
    void update(const gpu::Queue&, const ClockTime&) override { }
    void draw(gpu::RenderPass& pass) const override
    {
        // Without a texel pipeline the pass keeps the pipeline it already has, and uses_rotation
        // returning false asks for the static one.
        if (m_texel_pipeline)
            pass.set_pipeline(*m_texel_pipeline);
        pass.set_vertex_buffer(0, m_vertices);
        // Both paths bind the linear-sampler bind_group at group 0, so any difference in pixels
        // comes from the pipeline alone.
        pass.set_bind_group(0, m_group);
        // The six indices draw the two triangles of the quad held in m_vertices.
        pass.draw_indexed(quad_index_count);
    }
    bool is_animating() const override { return false; }
    bool uses_rotation() const override { return false; }

private:
    gpu::Buffer m_vertices;
    gpu::BindGroup m_group;
    const gpu::RenderPipeline* m_texel_pipeline;
};

// Glyphs and the badge are drawn through the texel pipeline on rectangles
// of whole pixels at their own size: the pixels the static pipeline gives,
// blended alike, in windows of even and odd sides and partly outside.
TEST_F(PipelinesTest, TexelPipelineDrawsAnImageOnAWholePixelRectangleAsTheStaticPipelineDoes)
{
    struct Case {
        PixelRect rect;
        PixelSize window;
    };
    // An even 8 x 8 window, odd 7 x 9 sides, and a rectangle starting at x = -2 that reaches
    // outside the window on the left.
    const Case cases[] = { { { 1, 2, 5, 3 }, { 8, 8 } }, { { 0, 0, 3, 7 }, { 7, 9 } }, { { -2, 3, 6, 4 }, { 9, 7 } } };
    for (const Case& c : cases) {
        auto image = platform::svg::Pixmap::create(c.rect.width, c.rect.height);
        ASSERT_TRUE(image.has_value()) << image.error();
        std::uint8_t value = 11;
        for (std::size_t i = 0; i + 3 < image->bytes().size(); i += 4) {
            value = static_cast<std::uint8_t>(value * 73 + 41);
            // Alpha follows the same 8-bit sequence; colour channel k becomes alpha x (k + 1) / 4,
            // never above alpha, so the bytes stay premultiplied.
            image->bytes()[i + 3] = value;
            for (std::size_t k = 0; k < 3; ++k)
                image->bytes()[i + k] = static_cast<std::uint8_t>(value * (k + 1) / 4);
        }
        auto binding = upload_texture(m_gpu.device, m_gpu.queue, *image, "Glyph");
        ASSERT_TRUE(binding.has_value()) << binding.error();
        std::vector<std::vector<Rgba8>> drawn;
        // The null entry draws through the static pipeline and its sampler; the second entry draws
        // through the texel pipeline.
        const gpu::RenderPipeline* const pipelines[] = { nullptr, &m_pipelines.texel_pipeline };
        for (const gpu::RenderPipeline* texel : pipelines) {
            ElementRenderers elements;
            elements.push_back(std::make_unique<PixelRectImage>(m_gpu.device, *binding, c.rect, c.window, texel));
            auto target = testing::create_target(m_gpu.device, c.window);
            ASSERT_TRUE(target.has_value());
            // An opaque, non-zero clear colour, so the comparison also covers how each pipeline
            // blends over a background; no layers are drawn.
            ASSERT_TRUE(testing::draw_clock(m_gpu, *target, m_pipelines, { 0.1, 0.2, 0.3, 1 }, {}, elements).has_value());
            auto pixels = testing::read_pixels(m_gpu.device, *target);
            ASSERT_TRUE(pixels.has_value()) << pixels.error();
            drawn.push_back(std::move(pixels).value());
        }
        EXPECT_EQ(drawn[0], drawn[1]) << c.rect.left << "," << c.rect.top << " in " << c.window.width << "x"
                                      << c.window.height;
    }
}

TEST(TexelRect, PixelRectanglePositionsWithItsCornerAsTextureCoordinates)
{
    const QuadVertices vertices = texel_rect_vertices({ -2, 3, 6, 4 }, { 8, 10 });
    const QuadVertices positions = pixel_rect_vertices({ -2, 3, 6, 4 }, { 8, 10 });
    for (std::size_t vertex = 0; vertex < 4; ++vertex) {
        for (std::size_t k = 0; k < 3; ++k)
            EXPECT_EQ(vertices[vertex * 5 + k], positions[vertex * 5 + k]);
        // Every vertex carries the rectangle's left and top, -2 and 3, in place of texture
        // coordinates.
        EXPECT_EQ(vertices[vertex * 5 + 3], -2.0f);
        EXPECT_EQ(vertices[vertex * 5 + 4], 3.0f);
    }
}

// An opaque layer drawn without blending replaces what lies under it with
// the pixels blending would give.
TEST_F(PipelinesTest, OpaquePipelineDrawsAnOpaqueLayerAsBlendingDoes)
{
    constexpr PixelSize window { 8, 6 };
    auto opaque = platform::svg::Pixmap::create(6, 4);
    ASSERT_TRUE(opaque.has_value()) << opaque.error();
    // With alpha 255 any colour is valid premultiplied; i x 7 and i x 3 wrap through the 8-bit
    // cast to vary the texels.
    for (std::size_t i = 0; i + 3 < opaque->bytes().size(); i += 4) {
        opaque->bytes()[i] = static_cast<std::uint8_t>(i * 7);
        opaque->bytes()[i + 1] = static_cast<std::uint8_t>(i * 3);
        opaque->bytes()[i + 2] = 90;
        opaque->bytes()[i + 3] = 255;
    }
    ASSERT_TRUE(write_fitted_quad(m_gpu.queue, m_pipelines, { 6, 4 }, window).has_value());
    std::vector<std::vector<Rgba8>> drawn;
    // The two drawings differ only in how the top layer is drawn; both layers are uploaded again
    // each pass because the list takes them by move.
    for (const LayerDraw draw : { LayerDraw::Blended, LayerDraw::Opaque }) {
        // A half-transparent red layer underneath, so blending would show through if the opaque
        // layer did not cover it fully.
        auto under = upload_texture(m_gpu.device, m_gpu.queue, testing::solid_pixmap(6, 4, { 200, 0, 0, 128 }), "Under");
        auto layer = upload_texture(m_gpu.device, m_gpu.queue, *opaque, "Layer");
        ASSERT_TRUE(under.has_value()) << under.error();
        ASSERT_TRUE(layer.has_value()) << layer.error();
        LayerTextures layers;
        layers.push_back(LayerTexture { std::move(under).value(), LayerDraw::Blended, {} });
        layers.push_back(LayerTexture { std::move(layer).value(), draw, {} });
        ElementRenderers elements;
        elements.push_back(std::make_unique<Nothing>());
        elements.push_back(std::make_unique<Nothing>());
        auto target = testing::create_target(m_gpu.device, window);
        ASSERT_TRUE(target.has_value());
        // The target is cleared to opaque blue, which stays visible in the margins.
        ASSERT_TRUE(testing::draw_clock(m_gpu, *target, m_pipelines, { 0, 0, 1, 1 }, layers, elements).has_value());
        auto pixels = testing::read_pixels(m_gpu.device, *target);
        ASSERT_TRUE(pixels.has_value()) << pixels.error();
        drawn.push_back(std::move(pixels).value());
    }
    EXPECT_EQ(drawn[0], drawn[1]);
    // A 6 x 4 quad in an 8 x 6 window leaves 1-pixel margins, so pixel (1, 1) at index 8 + 1 shows
    // texel (0, 0): 0, 0, 90, 255.
    EXPECT_EQ(drawn[1][window.width + 1], (Rgba8 { 0, 0, 90, 255 }));
    // Pixel (0, 0) lies in the margin, so it keeps the clear colour and no layer reaches it.
    EXPECT_EQ(drawn[1][0], (Rgba8 { 0, 0, 255, 255 }));
}

TEST(Saturate, FloatsBecomeCountsWithinLimits)
{
    struct Case {
        float value;
        std::uint32_t unsigned_value;
        std::int32_t signed_value;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float infinity = std::numeric_limits<float>::infinity();
    // Conversion truncates toward zero (2.9 gives 2, and -1.5 gives -1 signed), clamps to each
    // type's range, and maps NaN to 0. 4294967296 is 2^32, one above the unsigned maximum; 3e9
    // fits unsigned but not signed.
    const Case cases[] = {
        { 2.9f, 2, 2 },
        { -1.5f, 0, -1 },
        { nan, 0, 0 },
        { 4294967296.0f, 4294967295u, 2147483647 },
        { infinity, 4294967295u, 2147483647 },
        { -infinity, 0, -2147483647 - 1 },
        { 3e9f, 3000000000u, 2147483647 },
    };
    for (const auto& c : cases) {
        EXPECT_EQ(saturate_u32(c.value), c.unsigned_value) << c.value;
        EXPECT_EQ(saturate_i32(c.value), c.signed_value) << c.value;
    }
    // Halves round away from zero: 1042.5 gives 1043, and -0.5 gives -1.
    EXPECT_EQ(round_u32(20.52f), 21u);
    EXPECT_EQ(round_u32(1042.5f), 1043u);
    EXPECT_EQ(round_i32(-0.5f), -1);
}

TEST(Saturate, NumbersForTheGpuAreFinite)
{
    const float infinity = std::numeric_limits<float>::infinity();
    const float max = std::numeric_limits<float>::max();
    // Every finite value passes through unchanged, the largest floats included.
    for (float value : { 0.0f, -90.5f, 1e30f, max, -max })
        EXPECT_EQ(finite_or_zero(value), value);
    // NaN and both infinities become 0.
    for (float value : { std::numeric_limits<float>::quiet_NaN(), infinity, -infinity })
        EXPECT_EQ(finite_or_zero(value), 0.0f) << value;
}

TEST(Saturate, MillisecondsBecomeNanosecondsWithinTheClocksRange)
{
    using std::chrono::milliseconds;
    using std::chrono::nanoseconds;
    struct Case {
        milliseconds fade;
        nanoseconds clock;
    };
    // 9'223'372'036'854 ms x 1'000'000 is just below the largest int64 nanosecond count; one more
    // millisecond overflows it and saturates to max, and large negative values saturate to min.
    const Case cases[] = {
        { milliseconds(300), nanoseconds(300'000'000) },
        { milliseconds(0), nanoseconds(0) },
        { milliseconds(9'223'372'036'854), nanoseconds(9'223'372'036'854'000'000) },
        { milliseconds(9'223'372'036'855), nanoseconds::max() },
        { milliseconds(10'000'000'000'000), nanoseconds::max() },
        { milliseconds::max(), nanoseconds::max() },
        { milliseconds(-10'000'000'000'000), nanoseconds::min() },
    };
    for (const auto& c : cases)
        EXPECT_EQ(saturate_nanoseconds(c.fade), c.clock) << c.fade.count();
}

}
}
