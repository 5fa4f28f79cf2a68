/*
 * Tests the layer helpers of the drawing. Sizes are traced from window to scaled, fitted and
 * preview boxes. Layer texts are rasterised into images with coverage and budget shares, images
 * are uploaded as cropped textures and compared on the GPU, and a drawing is split into one layer
 * per visible element. The helpers build elements whose formula is the compiled "0" and wrap
 * content in an SVG of 400x200 by default. Each GPU test draws one frame with the whole image as
 * the reference and one with what the upload made, then compares them pixel for pixel.
 */
#include "core/src/renderer/svg/layers/layers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "core/src/renderer/testing/clock_gpu_test.h"
#include "core/src/renderer/testing/gpu_fixture.h"
#include "platform/base/result_testing.h"
#include "platform/log/log.h"

namespace horavanta::core {
namespace {

using platform::svg::Rgba8;

// The formula "0" compiled, and elements of it; none when it does not
// compile, which fails the test. A test asserts them before it reads them.
std::optional<ValueExpression> zero()
{
    // A failed compile records a failed expectation and, through value_of, gives none, so callers
    // return none as well.
    auto compiled = ValueExpression::compile("0", {});
    EXPECT_TRUE(compiled.has_value()) << compiled.error();
    return value_of(std::move(compiled));
}

// An element with a single Rotate transform; the pivot, when given, is an id the element cuts out
// of every layer as well as its own.
std::optional<ClockElement> rotate(std::string id, std::optional<std::string> pivot = std::nullopt)
{
    auto angle = zero();
    if (!angle)
        return std::nullopt;
    return ClockElement { std::move(id),
        { ElementTransform::Rotate { std::move(*angle), std::nullopt, std::move(pivot) } } };
}

std::optional<ClockElement> sprite(std::string id, std::string frames, std::optional<std::string> marker = std::nullopt)
{
    auto value = zero();
    if (!value)
        return std::nullopt;
    // A GlyphPlacement is made only with a marker, so only such a sprite also cuts the marker out
    // of the layers.
    std::optional<GlyphPlacement> glyphs;
    if (marker)
        glyphs = GlyphPlacement { frames, *marker, std::nullopt, std::nullopt };
    return ClockElement { std::move(id),
        { ElementTransform::Sprite { std::move(*value), std::move(frames), std::move(glyphs) } } };
}

// The default size attributes give every layer text a drawing of 400x200, the size fitted_size
// reads from layer 0.
std::string drawing(std::string_view content, std::string_view size = "width='400' height='200'")
{
    return fmt::format("<svg xmlns='http://www.w3.org/2000/svg' {}>{}</svg>", size, content);
}

TEST(ScaledSize, SidesTimesTheFractionRoundedHalfAwayAndAtLeastOne)
{
    struct Case {
        std::uint32_t width, height;
        float fraction;
        PixelSize scaled;
    };
    // Worked: 3 x 0.5 = 1.5 rounds to 2 and 5 x 0.5 = 2.5 to 3 (half away from zero); 1 x 0.4 =
    // 0.4 rounds to 0 and is raised to 1; a NaN or negative fraction also ends at 1 x 1.
    const Case cases[] = {
        { 1000, 600, 0.9f, { 900, 540 } },
        { 1000, 500, 0.9f, { 900, 450 } },
        { 2, 2, 0.9f, { 2, 2 } },
        { 1, 1, 0.4f, { 1, 1 } },
        { 3, 5, 0.5f, { 2, 3 } },
        { 1920, 1080, 1.0f, { 1920, 1080 } },
        { 800, 600, std::nanf(""), { 1, 1 } },
        { 800, 600, -1.0f, { 1, 1 } },
    };
    for (const Case& c : cases)
        EXPECT_EQ(scaled_size(c.width, c.height, c.fraction), c.scaled) << c.width << "x" << c.height << " at " << c.fraction;
}

TEST(FittedSize, DrawingFittedWithItsAspectAndPreviewAtAThird)
{
    // The 2:1 drawing in the scaled 900x540 box is limited by its width: 900 x 450.
    const LayerTexts texts { drawing("<rect width='400' height='200'/>") };
    PixelSize scaled = scaled_size(1000, 600, 0.9f);
    EXPECT_EQ(value_of(fitted_size(texts, scaled)), (PixelSize { 900, 450 }));
    PixelSize preview = preview_size(scaled);
    EXPECT_EQ(preview, (PixelSize { 300, 180 }));

    // Rasterising fits the drawing again, so the 300x180 preview box gives a 300x150 image, not
    // one of the box's size.
    auto images = rasterize_layers(texts, preview);
    ASSERT_TRUE(images.has_value()) << images.error();
    ASSERT_EQ(images->size(), 1u);
    ASSERT_TRUE((*images)[0]);
    EXPECT_EQ((*images)[0]->pixels.width(), 300u);
    EXPECT_EQ((*images)[0]->pixels.height(), 150u);
    // The rectangle fills the drawing: every texel shows, opaque.
    EXPECT_EQ((*images)[0]->coverage.visible, (PixelRect { 0, 0, 300, 150 }));
    EXPECT_TRUE((*images)[0]->coverage.opaque);

    // A third of 1 truncates to 0 and is raised to 1; 900x450 gives 300x150.
    EXPECT_EQ(preview_size(scaled_size(1, 1, 0.4f)), (PixelSize { 1, 1 }));
    EXPECT_EQ(preview_size(scaled_size(1000, 500, 0.9f)), (PixelSize { 300, 150 }));
}

TEST(FittedSize, NeverZeroForAVeryWideFaceInATinyWindow)
{
    // 1000x1 into 10x10 scales by 0.01, so the height 0.01 truncates to 0 and is raised to 1; into
    // 1x1 both sides become 1.
    const LayerTexts texts { drawing("<rect width='1000' height='1'/>", "width='1000' height='1'") };
    EXPECT_EQ(value_of(fitted_size(texts, { 10, 10 })), (PixelSize { 10, 1 }));
    EXPECT_EQ(value_of(fitted_size(texts, { 1, 1 })), (PixelSize { 1, 1 }));
}

TEST(FittedSize, UnparsableLayerZeroIsAnError)
{
    // An unclosed tag cannot be parsed; rfind at position 0 checks that the error starts with the
    // prefix.
    auto fitted = fitted_size(LayerTexts { std::string("<svg") }, { 10, 10 });
    ASSERT_TRUE(fitted.is_error());
    EXPECT_EQ(fitted.error().rfind("Failed to parse SVG: ", 0), 0u) << fitted.error();
}

TEST(RasterizeLayers, AbsentSubPixelAndEmptyLayersHaveNoImageOthersFailTheWhole)
{
    // At 400x200 this 1000x1 drawing is scaled to a height of 0.4, thinner than a pixel.
    const std::string thin = drawing("<rect width='1000' height='1' fill='red'/>", "width='1000' height='1'");
    // What is left of a layer whose shapes are all cut out, or all hidden.
    const std::string bare = drawing("<defs><rect id='r' width='400' height='200' fill='red'/></defs>");
    const std::string empty = drawing("<g><rect width='400' height='200' fill='red' opacity='0'/></g>");
    // One faint pixel in a corner is still something to show.
    const std::string faint = drawing("<rect x='399' y='199' width='1' height='1' fill-opacity='0.02'/>");
    // Entries: 0 full, 1 absent text, 2 thin, 3 bare, 4 empty, 5 faint; only 0 and 5 get images.
    auto images = rasterize_layers(
        LayerTexts { drawing("<rect width='400' height='200'/>"), std::nullopt, thin, bare, empty, faint }, { 400, 200 });
    ASSERT_TRUE(images.has_value()) << images.error();
    ASSERT_EQ(images->size(), 6u);
    EXPECT_TRUE((*images)[0]);
    EXPECT_FALSE((*images)[1]);
    EXPECT_FALSE((*images)[2]);
    EXPECT_FALSE((*images)[3]);
    EXPECT_FALSE((*images)[4]);
    ASSERT_TRUE((*images)[5]);
    EXPECT_GT((*images)[5]->pixels.pixel(399, 199).a, 0);

    // The empty drawing gives no image without failing, so the error comes from the second,
    // unclosed text.
    auto broken = rasterize_layers(LayerTexts { drawing(""), std::string("<svg><g></svg>") }, { 30, 30 });
    ASSERT_TRUE(broken.is_error());
    EXPECT_EQ(broken.error().rfind("Failed to parse SVG: ", 0), 0u) << broken.error();
}

// librsvg cannot draw a group with opacity where its offscreen surface has
// no pixel: such a layer is left out at that size, and drawn at others.
TEST(RasterizeLayers, LayerThatCannotBeDrawnAtATinySizeIsLeftOutThere)
{
    const std::string faded = drawing("<g opacity='0.5'><rect width='400' height='200' fill='red'/></g>");
    // The same text is left out at 1x1 and drawn at 400x200, so a failure to draw does not fail
    // the whole.
    for (const PixelSize size : { PixelSize { 1, 1 }, PixelSize { 400, 200 } }) {
        auto images = rasterize_layers(LayerTexts { faded }, size);
        ASSERT_TRUE(images.has_value()) << size.width << "x" << size.height << ": " << images.error();
        ASSERT_EQ(images->size(), 1u);
        EXPECT_EQ((*images)[0].has_value(), size.width == 400) << size.width << "x" << size.height;
    }
}

// Layers without an image cost nothing; the first image past the budget
// fails the whole, naming the layer.
TEST(RasterizeLayers, ImagesKeptAreCountedOnTheBudget)
{
    const std::string full = drawing("<rect width='400' height='200'/>");
    const std::string bare = drawing("");
    const std::uint64_t image = texture_bytes(400, 200);
    const auto roomy = std::make_shared<TextureBudget>(2 * image);
    // Only the two full layers hold shares: the bare one draws nothing and the absent text costs
    // nothing.
    auto kept = rasterize_layers(LayerTexts { full, bare, std::nullopt, full }, { 400, 200 }, roomy);
    ASSERT_TRUE(kept.has_value()) << kept.error();
    EXPECT_EQ(roomy->used(), 2 * image);
    // The images hold their shares until they go.
    kept->clear();
    EXPECT_EQ(roomy->used(), 0u);

    const auto tight = std::make_shared<TextureBudget>(std::uint64_t { 1 } << 20);
    // Layers 0, 2 and 3 fit; layer 4 is the fourth image and the first past 1 MiB, while bare
    // layer 1 adds nothing.
    const auto refused = rasterize_layers(LayerTexts { full, bare, full, full, full, full }, { 400, 200 }, tight);
    ASSERT_TRUE(refused.is_error());
    EXPECT_EQ(refused.error(), "The textures of one look may take 1 MiB: layer 4 would bring them to 1.3 MiB");
}

// A layer is drawn under each element: an element that draws nothing.
class Nothing final : public ElementRenderer {
    Status<> prepare(const ElementContext&) override { return Ok {}; }
    void release() override { }
    void update(const platform::gpu::Queue&, const ClockTime&) override { }
    void draw(platform::gpu::RenderPass&) const override { }
    bool is_animating() const override { return false; }
    bool uses_rotation() const override { return false; }
};

class LayerUploadTest : public testing::ClockGpuTest {
protected:
    // One frame of the single layer, cleared to the clear colour; a
    // transparent one when a step fails, which fails the test.
    std::vector<Rgba8> frame(const LayerTexture& layer, QuadPlacement placement)
    {
        // The fitted quad goes into the shared vertex buffer first, as a layer without vertices of
        // its own, like `whole` below, is drawn there.
        EXPECT_TRUE(write_fitted_quad(m_gpu.queue, m_pipelines, placement.fitted, placement.window).has_value());
        LayerTextures layers;
        layers.push_back(layer);
        ElementRenderers elements;
        elements.push_back(std::make_unique<Nothing>());
        // The product is taken in size_t so that large windows cannot overflow 32 bits.
        std::vector<Rgba8> transparent(std::size_t { placement.window.width } * placement.window.height);
        auto target = testing::create_target(m_gpu.device, placement.window);
        EXPECT_TRUE(target.has_value()) << target.error();
        if (target.is_error())
            return transparent;
        EXPECT_TRUE(testing::draw_clock(m_gpu, *target, m_pipelines, clear, layers, elements, placement).has_value());
        auto pixels = testing::read_pixels(m_gpu.device, *target);
        EXPECT_TRUE(pixels.has_value()) << pixels.error();
        // A failed readback gives the all-transparent frame, which differs from any drawn one and
        // so fails the comparison.
        return value_of(std::move(pixels)).value_or(transparent);
    }

    // The clear colour as the pass takes it and as its 8-bit pixel reads back, used to count
    // pixels the layer left untouched.
    static constexpr platform::gpu::Color clear { 0.0, 0.0, 1.0, 1.0 };
    static constexpr Rgba8 clear_pixel { 0, 0, 255, 255 };
};

// A few texels of colour in a transparent image, one on its right edge;
// none when the image cannot be made, which fails the test.
std::optional<platform::svg::Pixmap> sparse_image(PixelSize size)
{
    auto image = platform::svg::Pixmap::create(size.width, size.height);
    EXPECT_TRUE(image.has_value()) << image.error();
    if (image.is_error())
        return std::nullopt;
    // For 12x9 the texels are (6, 4), (7, 4) and (11, 5): the last lies in the right column, so a
    // crop that dropped the sampler's reach there would change the frame.
    const std::pair<std::uint32_t, std::uint32_t> texels[] = { { size.width / 2, size.height / 2 },
        { size.width / 2 + 1, size.height / 2 }, { size.width - 1, size.height / 2 + 1 } };
    for (const auto& [x, y] : texels) {
        // Rows are width texels of 4 bytes, RGBA; blue stays zero, and 180 and 60 do not exceed
        // the alpha 200, as premultiplied texels require.
        const std::size_t at = (std::size_t { y } * size.width + x) * 4;
        image->bytes()[at] = 180;
        image->bytes()[at + 1] = 60;
        image->bytes()[at + 3] = 200;
    }
    return value_of(std::move(image));
}

// Drawn only over its visible texels, a layer shows the pixels of the whole
// image drawn on the fitted quad, texel for pixel and stretched through the
// linear sampler (whose reach the crop keeps); around it the clear colour.
TEST_F(LayerUploadTest, LayerDrawnOverItsVisibleTexelsShowsWhatTheWholeImageShows)
{
    struct Case {
        PixelSize image;
        QuadPlacement placement;
    };
    // Placement is fitted then window: texel for pixel, then a 4x3 image stretched by 3, then a
    // 5x4 stretched by 2.4 and 2.25.
    const Case cases[] = {
        { { 12, 9 }, { { 12, 9 }, { 16, 13 } } },
        { { 4, 3 }, { { 12, 9 }, { 16, 13 } } },
        { { 5, 4 }, { { 12, 9 }, { 15, 12 } } },
    };
    for (const Case& c : cases) {
        const auto image = sparse_image(c.image);
        ASSERT_TRUE(image) << c.image.width << "x" << c.image.height;
        LayerImages images;
        images.emplace_back(LayerImage { *image, image_coverage(*image) });
        auto uploaded = upload_layer_images(m_gpu.device, m_gpu.queue, std::move(images), c.placement);
        ASSERT_TRUE(uploaded.has_value()) << uploaded.error();
        ASSERT_TRUE((*uploaded)[0]);
        const LayerTexture& cropped = *(*uploaded)[0];
        // The texels are partly transparent, so the layer is blended, and the crop gives it
        // vertices of its own.
        EXPECT_EQ(cropped.draw, LayerDraw::Blended);
        EXPECT_TRUE(cropped.vertices);

        auto texture = upload_texture(m_gpu.device, m_gpu.queue, *image, "Layer");
        ASSERT_TRUE(texture.has_value()) << texture.error();
        // The reference: the same image in a texture of its own, with no vertices, so it is drawn
        // over the whole fitted quad.
        const LayerTexture whole { std::move(texture).value(), LayerDraw::Blended, {} };
        const auto expected = frame(whole, c.placement);
        const auto drawn = frame(cropped, c.placement);
        EXPECT_EQ(drawn, expected) << c.image.width << "x" << c.image.height;
        // The top-left pixel keeps the clear colour, and since not every pixel does, the layer
        // drew something.
        EXPECT_EQ(drawn.front(), clear_pixel);
        EXPECT_NE(std::count(drawn.begin(), drawn.end(), clear_pixel), static_cast<long>(drawn.size()));
    }
}

TEST_F(LayerUploadTest, TransparentLayerIsNotDrawnAndAnOpaqueOneIsDrawnWithoutBlending)
{
    const QuadPlacement placement { { 6, 4 }, { 8, 6 } };
    LayerImages images;
    // A fully transparent 6x4 image and an opaque one, uploaded together into an 8x6 window.
    for (const Rgba8 colour : { Rgba8 { 0, 0, 0, 0 }, Rgba8 { 10, 200, 30, 255 } }) {
        auto image = testing::solid_pixmap(6, 4, colour);
        const ImageCoverage coverage = image_coverage(image);
        images.emplace_back(LayerImage { std::move(image), coverage });
    }
    auto layers = upload_layer_images(m_gpu.device, m_gpu.queue, std::move(images), placement);
    ASSERT_TRUE(layers.has_value()) << layers.error();
    ASSERT_EQ(layers->size(), 2u);
    ASSERT_TRUE((*layers)[0] && (*layers)[1]);
    EXPECT_EQ((*layers)[0]->draw, LayerDraw::Nothing);
    // A layer that shows nothing gets no vertices, and its frame is the clear colour everywhere.
    EXPECT_FALSE((*layers)[0]->vertices);
    const auto transparent = frame(*(*layers)[0], placement);
    EXPECT_EQ(std::count(transparent.begin(), transparent.end(), clear_pixel), static_cast<long>(transparent.size()));

    EXPECT_EQ((*layers)[1]->draw, LayerDraw::Opaque);
    const auto opaque = frame(*(*layers)[1], placement);
    // Pixel (1, 1) lies on the quad and shows the colour unblended; pixel (0, 0) lies outside it.
    EXPECT_EQ(opaque[placement.window.width + 1], (Rgba8 { 10, 200, 30, 255 }));
    EXPECT_EQ(opaque.front(), clear_pixel);
}

TEST(SplitIntoLayers, OneLayerMoreThanVisibleElementsWithTheirPartsCutOut)
{
    // Three elements give four layers: back before hand, mid before digits, top before glyph, and
    // last after it; the pivot, the frames d_0 and d_1 and the marker are cut from all of them.
    const std::string svg = drawing("<rect id='back'/>"
                                    "<g id='hand'><path/></g><circle id='hand_pivot'/>"
                                    "<rect id='mid'/>"
                                    "<g id='digits'/><g id='d_0'><path/></g><g id='d_1'><path/></g>"
                                    "<rect id='top'/>"
                                    "<circle id='mark'/><g id='glyph'/>"
                                    "<rect id='last'/>");
    const auto elements
        = testing::all_made({ rotate("hand", "hand_pivot"), sprite("digits", "d"), sprite("glyph", "g", "mark") });
    ASSERT_TRUE(elements);
    LayerTexts layers = split_into_layers(svg, *elements, {});
    ASSERT_EQ(layers.size(), 4u);
    for (const auto& layer : layers) {
        if (!layer)
            continue;
        // 'mark' is searched with its quotes so that only that id attribute counts.
        for (const char* cut : { "hand_pivot", "d_0", "d_1", "'mark'" })
            EXPECT_EQ(layer->find(cut), std::string::npos) << cut << " in " << *layer;
    }
    ASSERT_TRUE(layers[0] && layers[1] && layers[2] && layers[3]);
    EXPECT_NE(layers[0]->find("back"), std::string::npos);
    // Layer 0 ends where the first element begins, so mid belongs to layer 1 only.
    EXPECT_EQ(layers[0]->find("'mid'"), std::string::npos);
    EXPECT_NE(layers[1]->find("'mid'"), std::string::npos);
    EXPECT_NE(layers[2]->find("'top'"), std::string::npos);
    EXPECT_NE(layers[3]->find("'last'"), std::string::npos);
}

TEST(SplitIntoLayers, HiddenElementGivesNoAnchorAndIsCutOut)
{
    const std::string svg = drawing("<rect id='back'/><g id='hand'><path/></g><circle id='hand_pivot'/>"
                                    "<rect id='front'/>");
    const auto elements = testing::all_made({ rotate("hand", "hand_pivot") });
    ASSERT_TRUE(elements);
    // With its element hidden, hand gives no anchor, so a single layer is left.
    const std::vector<std::string> hidden { "hand" };
    EXPECT_TRUE(layer_anchor_ids(*elements, hidden).empty());
    LayerTexts layers = split_into_layers(svg, *elements, hidden);
    ASSERT_EQ(layers.size(), 1u);
    ASSERT_TRUE(layers[0]);
    // Searching for "hand" also covers hand_pivot, which is cut out too.
    EXPECT_EQ(layers[0]->find("hand"), std::string::npos) << *layers[0];
    EXPECT_NE(layers[0]->find("front"), std::string::npos);
}

TEST(SplitIntoLayers, HiddenRootLeavesALayerZeroOfTheDrawingsSizeThatShowsNothing)
{
    // The root's id is hidden, while the hand element stays visible: two layers.
    const std::string svg = "<svg xmlns='http://www.w3.org/2000/svg' id='clock' width='400' height='200'>"
                            "<rect width='400' height='200'/><g id='hand'><path d='M0 0h9v9z'/></g><rect id='front'/>"
                            "</svg>";
    const auto elements = testing::all_made({ rotate("hand") });
    ASSERT_TRUE(elements);
    const std::vector<std::string> hidden { "clock" };
    LayerTexts layers = split_into_layers(svg, *elements, hidden);
    ASSERT_EQ(layers.size(), 2u);
    ASSERT_TRUE(layers[0]);
    EXPECT_FALSE(layers[1]);
    // Layer 0 keeps the drawing's 400x200 size, so it still fits into 1000x600 as 1000x500.
    EXPECT_EQ(value_of(fitted_size(layers, { 1000, 600 })), (PixelSize { 1000, 500 }));
    // Nothing in layer 0 shows and layer 1 has no text, so neither gets an image.
    auto images = rasterize_layers(layers, { 300, 180 });
    ASSERT_TRUE(images.has_value()) << images.error();
    ASSERT_EQ(images->size(), 2u);
    EXPECT_FALSE((*images)[0]);
    EXPECT_FALSE((*images)[1]);
}

TEST(SplitIntoLayers, TextThatIsNoXmlStaysWholeInTheBackground)
{
    platform::log::Capture capture;
    // Mismatched tags make the text no XML: it goes whole into layer 0 with one absent layer per
    // element, and a single warning is logged.
    const std::string svg = "<svg><g id='hand'></svg>";
    const auto elements = testing::all_made({ rotate("hand"), sprite("s", "f") });
    ASSERT_TRUE(elements);
    LayerTexts layers = split_into_layers(svg, *elements, {});
    ASSERT_EQ(layers.size(), 3u);
    EXPECT_EQ(layers[0], svg);
    EXPECT_FALSE(layers[1]);
    EXPECT_FALSE(layers[2]);
    auto records = capture.records();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].level, platform::log::Level::Warn);
    EXPECT_EQ(records[0].target, "horavanta_core::renderer::svg::layers");
    EXPECT_EQ(records[0].message.rfind("Clock elements stay in the background: Failed to parse SVG: ", 0), 0u)
        << records[0].message;
}

}
}
