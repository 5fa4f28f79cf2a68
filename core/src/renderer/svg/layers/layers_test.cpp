#include "core/src/renderer/svg/layers/layers.h"

#include <gtest/gtest.h>

#include <cmath>

#include "platform/log/log.h"

namespace horavanta::core {
namespace {

ValueExpression formula(const char* source) { return ValueExpression::compile(source, {}).value(); }

ClockElement rotate(std::string id, std::optional<std::string> pivot = std::nullopt)
{
    return { std::move(id), { ElementTransform::Rotate { formula("0"), std::nullopt, std::move(pivot) } } };
}

ClockElement sprite(std::string id, std::string frames, std::optional<std::string> marker = std::nullopt)
{
    std::optional<GlyphPlacement> glyphs;
    if (marker)
        glyphs = GlyphPlacement { frames, *marker, std::nullopt, std::nullopt };
    return { std::move(id), { ElementTransform::Sprite { formula("0"), std::move(frames), std::move(glyphs) } } };
}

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
    const LayerTexts texts { drawing("<rect width='400' height='200'/>") };
    PixelSize scaled = scaled_size(1000, 600, 0.9f);
    EXPECT_EQ(fitted_size(texts, scaled).value(), (PixelSize { 900, 450 }));
    PixelSize preview = preview_size(scaled);
    EXPECT_EQ(preview, (PixelSize { 300, 180 }));

    auto images = rasterize_layers(texts, preview);
    ASSERT_TRUE(images.has_value()) << images.error();
    ASSERT_EQ(images->size(), 1u);
    ASSERT_TRUE((*images)[0]);
    EXPECT_EQ((*images)[0]->width(), 300u);
    EXPECT_EQ((*images)[0]->height(), 150u);

    EXPECT_EQ(preview_size(scaled_size(1, 1, 0.4f)), (PixelSize { 1, 1 }));
    EXPECT_EQ(preview_size(scaled_size(1000, 500, 0.9f)), (PixelSize { 300, 150 }));
}

TEST(FittedSize, NeverZeroForAVeryWideFaceInATinyWindow)
{
    const LayerTexts texts { drawing("<rect width='1000' height='1'/>", "width='1000' height='1'") };
    EXPECT_EQ(fitted_size(texts, { 10, 10 }).value(), (PixelSize { 10, 1 }));
    EXPECT_EQ(fitted_size(texts, { 1, 1 }).value(), (PixelSize { 1, 1 }));
}

TEST(FittedSize, UnparsableLayerZeroIsAnError)
{
    auto fitted = fitted_size(LayerTexts { std::string("<svg") }, { 10, 10 });
    ASSERT_TRUE(fitted.is_error());
    EXPECT_EQ(fitted.error().rfind("Failed to parse SVG: ", 0), 0u) << fitted.error();
}

TEST(RasterizeLayers, AbsentSubPixelAndEmptyLayersHaveNoImageOthersFailTheWhole)
{
    const std::string thin = drawing("<rect width='1000' height='1' fill='red'/>", "width='1000' height='1'");
    // What is left of a layer whose shapes are all cut out, or all hidden.
    const std::string bare = drawing("<defs><rect id='r' width='400' height='200' fill='red'/></defs>");
    const std::string empty = drawing("<g><rect width='400' height='200' fill='red' opacity='0'/></g>");
    // One faint pixel in a corner is still something to show.
    const std::string faint = drawing("<rect x='399' y='199' width='1' height='1' fill-opacity='0.02'/>");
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
    EXPECT_GT((*images)[5]->pixel(399, 199).a, 0);

    auto broken = rasterize_layers(LayerTexts { drawing(""), std::string("<svg><g></svg>") }, { 30, 30 });
    ASSERT_TRUE(broken.is_error());
    EXPECT_EQ(broken.error().rfind("Failed to parse SVG: ", 0), 0u) << broken.error();
}

TEST(SplitIntoLayers, OneLayerMoreThanVisibleElementsWithTheirPartsCutOut)
{
    const std::string svg = drawing("<rect id='back'/>"
                                    "<g id='hand'><path/></g><circle id='hand_pivot'/>"
                                    "<rect id='mid'/>"
                                    "<g id='digits'/><g id='d_0'><path/></g><g id='d_1'><path/></g>"
                                    "<rect id='top'/>"
                                    "<circle id='mark'/><g id='glyph'/>"
                                    "<rect id='last'/>");
    const std::vector<ClockElement> elements { rotate("hand", "hand_pivot"), sprite("digits", "d"),
        sprite("glyph", "g", "mark") };
    LayerTexts layers = split_into_layers(svg, elements, {});
    ASSERT_EQ(layers.size(), 4u);
    for (const auto& layer : layers) {
        if (!layer)
            continue;
        for (const char* cut : { "hand_pivot", "d_0", "d_1", "'mark'" })
            EXPECT_EQ(layer->find(cut), std::string::npos) << cut << " in " << *layer;
    }
    ASSERT_TRUE(layers[0] && layers[1] && layers[2] && layers[3]);
    EXPECT_NE(layers[0]->find("back"), std::string::npos);
    EXPECT_EQ(layers[0]->find("'mid'"), std::string::npos);
    EXPECT_NE(layers[1]->find("'mid'"), std::string::npos);
    EXPECT_NE(layers[2]->find("'top'"), std::string::npos);
    EXPECT_NE(layers[3]->find("'last'"), std::string::npos);
}

TEST(SplitIntoLayers, HiddenElementGivesNoAnchorAndIsCutOut)
{
    const std::string svg = drawing("<rect id='back'/><g id='hand'><path/></g><circle id='hand_pivot'/>"
                                    "<rect id='front'/>");
    const std::vector<ClockElement> elements { rotate("hand", "hand_pivot") };
    const std::vector<std::string> hidden { "hand" };
    EXPECT_TRUE(layer_anchor_ids(elements, hidden).empty());
    LayerTexts layers = split_into_layers(svg, elements, hidden);
    ASSERT_EQ(layers.size(), 1u);
    ASSERT_TRUE(layers[0]);
    EXPECT_EQ(layers[0]->find("hand"), std::string::npos) << *layers[0];
    EXPECT_NE(layers[0]->find("front"), std::string::npos);
}

TEST(SplitIntoLayers, TextThatIsNoXmlStaysWholeInTheBackground)
{
    platform::log::Capture capture;
    const std::string svg = "<svg><g id='hand'></svg>";
    LayerTexts layers = split_into_layers(svg, std::vector<ClockElement> { rotate("hand"), sprite("s", "f") }, {});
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
