/*
 * Runs the preparation jobs against a GPU created by the test fixture. The face is a 200 x 100 SVG
 * with a rotating hand, a two-frame sprite and plain rectangles. The fixture parses the face's
 * metadata into elements and splits the face into layer texts once per test. Each test then starts
 * a job, or calls its body directly, and polls the receiver with wait_for. The tests check the
 * sizes, layer counts, renderer order, failure texts, and that work made ahead does not change the
 * message.
 */
#include "core/src/renderer/svg/layers/jobs.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <thread>

#include "core/src/metadata/parser/parser.h"
#include "core/src/renderer/svg/element/badge/badge.h"
#include "core/src/renderer/testing/gpu_fixture.h"
#include "core/src/settings/settings.h"
#include "platform/log/log.h"

namespace horavanta::core {
namespace {

namespace gpu = platform::gpu;

// 200 x 100 units: a turning hand over a background, a two-frame sprite
// above it and a rectangle on top.
constexpr std::string_view face = R"(<svg xmlns="http://www.w3.org/2000/svg" width="200" height="100">
<metadata><horavanta>
  <rotate id="hand" value="$second * 6" pivot="pivot"/>
  <sprite id="blink" value="$second % 2" glyphs="blink"/>
</horavanta></metadata>
<rect id="back" width="200" height="100" fill="#202020"/>
<g id="hand"><rect x="48" y="10" width="4" height="40" fill="#ff0000"/></g>
<circle id="pivot" cx="50" cy="50" r="1"/>
<rect id="middle" x="100" width="10" height="10" fill="#00ff00"/>
<g id="blink_0"><rect x="150" y="40" width="20" height="20" fill="#0000ff"/></g>
<g id="blink_1"><rect x="150" y="40" width="20" height="20" fill="#ffff00"/></g>
<rect id="top" x="190" y="90" width="10" height="10" fill="#ffffff"/>
</svg>)";

// Busy-polls the receiver, yielding between tries. A sender dropped without an answer becomes an
// error, so T must be a Result that can be built from error(...).
template<typename T>
T wait_for(OneShotReceiver<T>& receiver)
{
    for (;;) {
        auto polled = receiver.try_receive();
        if (auto* message = std::get_if<T>(&polled))
            return std::move(*message);
        if (std::holds_alternative<SenderGone>(polled))
            return error("the job ended without an answer");
        std::this_thread::yield();
    }
}

class JobsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        auto made = testing::create_gpu();
        // A missing GPU stops the fixture here. TEST_F then skips the test body, because SetUp
        // produced a fatal failure.
        ASSERT_TRUE(made.has_value()) << made.error();
        auto pipelines = create_pipelines(made->device, gpu::TextureFormat::Rgba8Unorm);
        ASSERT_TRUE(pipelines.has_value()) << pipelines.error();
        m_gpu = SharedGpu { made->device, made->queue,
            std::make_shared<const ClockPipelines>(std::move(pipelines).value()) };
        auto metadata = parse_metadata(face, Settings {});
        ASSERT_TRUE(metadata.has_value()) << metadata.error();
        m_elements = metadata->elements;
        // No hidden ids. The hand and the sprite each anchor a layer, and the tests below expect
        // three layer texts.
        m_texts = split_into_layers(face, m_elements, {});
    }

    SharedGpu m_gpu;
    std::vector<ClockElement> m_elements;
    LayerTexts m_texts;
};

// 600 x 300 at 0.9 scales to 540 x 270. The 200 x 100 drawing fits it at a scale of 2.7, giving
// 540 x 270, and the previews are a third of that, 180 x 90.
TEST_F(JobsTest, StartUpGivesPreviewLayersFullSizeRenderersAndTheFittedSize)
{
    platform::log::Capture capture;
    auto receiver = start_renderer_preparation(m_texts, std::string(face), m_elements, m_gpu, { 600, 300 }, 0.9f);
    ASSERT_TRUE(receiver.has_value()) << receiver.error();
    auto message = wait_for(*receiver);
    ASSERT_TRUE(message.has_value()) << message.error();

    EXPECT_EQ(message->fitted, (PixelSize { 540, 270 }));
    ASSERT_EQ(message->layer_images.size(), 3u);
    for (const auto& image : message->layer_images) {
        ASSERT_TRUE(image);
        EXPECT_EQ(image->pixels.width(), 180u);
        EXPECT_EQ(image->pixels.height(), 90u);
    }
    // One renderer for the hand and one for the sprite, then the badge last.
    ASSERT_EQ(message->renderers.size(), 3u);
    EXPECT_TRUE(message->renderers[0]->uses_rotation());
    EXPECT_NE(dynamic_cast<BadgeRenderer*>(message->renderers[2].get()), nullptr);

    auto debug = capture.messages(platform::log::Level::Debug);
    auto position = [&](std::string_view text) { return std::find(debug.begin(), debug.end(), text) - debug.begin(); };
    EXPECT_LT(position("Rendering preview background..."), position("Creating element renderers..."));
    EXPECT_LT(position("Creating element renderers..."), static_cast<long>(debug.size()));
}

TEST_F(JobsTest, FailuresAreSentInPlaceOfAResult)
{
    // An element whose group the drawing lacks fails its renderer.
    std::vector<ClockElement> missing = m_elements;
    // Element 0 is the hand. Its id then names no group in the drawing, and the error text must
    // carry that id.
    missing[0].id = "nowhere";
    auto receiver = start_renderer_preparation(m_texts, std::string(face), missing, m_gpu, { 600, 300 }, 0.9f);
    ASSERT_TRUE(receiver.has_value());
    auto message = wait_for(*receiver);
    ASSERT_TRUE(message.is_error());
    EXPECT_NE(message.error().find("nowhere"), std::string::npos) << message.error();

    // Layer 1 is malformed. The background job fails while parsing it, and the error carries the
    // prefix from rasterize_layers.
    auto broken = start_full_size_background(LayerTexts { std::string(face), std::string("<svg><g></svg>") }, { 90, 45 });
    ASSERT_TRUE(broken.has_value());
    auto images = wait_for(*broken);
    ASSERT_TRUE(images.is_error());
    // rfind from position 0 returns 0 only when the error starts with the prefix.
    EXPECT_EQ(images.error().rfind("Failed to parse SVG: ", 0), 0u) << images.error();
}

// The start-up message is the same whether the rasterising was done ahead
// or not, also when it was done for another window or size fraction or the
// job ahead ended without an answer.
TEST_F(JobsTest, StartUpMadeAheadSendsTheMessageMadeWithoutIt)
{
    // Calls prepare_renderer on the test thread, so the message is fully sent before wait_for
    // polls.
    const auto run = [&](std::vector<ClockElement> elements, std::optional<AheadReceiver> ahead) {
        auto [sender, receiver] = make_one_shot<Result<PreparedRenderer>>();
        prepare_renderer(std::move(sender), m_texts, std::string(face), std::move(elements), m_gpu, { 600, 300 }, 0.9f,
            std::move(ahead));
        return wait_for(receiver);
    };
    std::vector<ClockElement> missing = m_elements;
    // Element 1 is the sprite. The failing case checks that the same error text comes through with
    // and without work made ahead.
    missing[1].id = "nowhere";
    for (const auto& elements : { m_elements, missing }) {
        const auto expected = run(elements, std::nullopt);
        const struct {
            PixelSize window;
            float fill_fraction;
        } aheads[] = { { { 600, 300 }, 0.9f }, { { 800, 300 }, 0.9f }, { { 600, 300 }, 0.5f } };
        for (const auto& made : aheads) {
            SCOPED_TRACE(::testing::Message() << made.window.width << " x " << made.window.height << " at "
                                            << made.fill_fraction);
            const auto message = run(elements,
                start_startup_ahead(m_texts, std::string(face), elements, made.window, made.fill_fraction));
            ASSERT_EQ(message.has_value(), expected.has_value());
            if (message.is_error()) {
                EXPECT_EQ(message.error(), expected.error());
                continue;
            }
            EXPECT_EQ(message->fitted, expected->fitted);
            ASSERT_EQ(message->layer_images.size(), expected->layer_images.size());
            for (std::size_t i = 0; i < expected->layer_images.size(); ++i) {
                ASSERT_EQ(message->layer_images[i].has_value(), expected->layer_images[i].has_value()) << i;
                if (expected->layer_images[i]) {
                    // The preview images must match byte for byte, not only in size.
                    EXPECT_TRUE(std::ranges::equal(
                        message->layer_images[i]->pixels.bytes(), expected->layer_images[i]->pixels.bytes()));
                }
            }
            ASSERT_EQ(message->renderers.size(), expected->renderers.size());
        }
        // The sender is destroyed without sending, so prepare_renderer sees an ahead job that
        // ended without an answer.
        auto [silent, unanswered] = make_one_shot<StartupAhead>();
        { auto gone = std::move(silent); }
        const auto message = run(elements, std::move(unanswered));
        ASSERT_EQ(message.has_value(), expected.has_value());
        if (message.has_value())
            EXPECT_EQ(message->fitted, expected->fitted);
        else
            EXPECT_EQ(message.error(), expected.error());
    }
}

TEST_F(JobsTest, FullSizeBackgroundIsTheFittedSize)
{
    // 1000 x 600 at 0.9 scales to 900 x 540. The 200 x 100 drawing is limited by width, with a
    // scale of 4.5, which gives 900 x 450.
    auto receiver = start_full_size_background(m_texts, scaled_size(1000, 600, 0.9f));
    ASSERT_TRUE(receiver.has_value());
    auto images = wait_for(*receiver);
    ASSERT_TRUE(images.has_value()) << images.error();
    ASSERT_EQ(images->size(), 3u);
    ASSERT_TRUE((*images)[0]);
    EXPECT_EQ((*images)[0]->pixels.width(), 900u);
    EXPECT_EQ((*images)[0]->pixels.height(), 450u);
}

TEST_F(JobsTest, StylePreparationIsFullSizeAndCarriesTheChangeThrough)
{
    const std::vector<std::string> hidden { "blink" };
    // Hiding the sprite removes its anchor, which leaves two layers and two renderers (the hand
    // and the badge).
    StyleChange change { std::string(face), split_into_layers(face, m_elements, hidden),
        without_hidden(m_elements, hidden), FadeTime(1500), 0.5f };
    // 800 x 400 at 0.5 scales to 400 x 200, and the drawing fits it exactly. The style job
    // rasterises at that full size, so the first layer is 400 wide.
    auto receiver = start_style_preparation(change, m_gpu, { 800, 400 });
    ASSERT_TRUE(receiver.has_value());
    auto message = wait_for(*receiver);
    ASSERT_TRUE(message.has_value()) << message.error();
    EXPECT_EQ(message->svg, face);
    EXPECT_EQ(message->fade, FadeTime(1500));
    EXPECT_EQ(message->fill_fraction, 0.5f);
    EXPECT_EQ(message->fitted, (PixelSize { 400, 200 }));
    ASSERT_EQ(message->layers.size(), 2u);
    ASSERT_EQ(message->layer_images.size(), 2u);
    ASSERT_TRUE(message->layer_images[0]);
    EXPECT_EQ(message->layer_images[0]->pixels.width(), 400u);
    EXPECT_EQ(message->renderers.size(), 2u);
}

}
}
