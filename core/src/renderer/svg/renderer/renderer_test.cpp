// The SVG clock renderer drawing offscreen on the software Vulkan driver,
// compared with CPU rasters of the same face at the same moment.

#include "core/src/renderer/svg/renderer/renderer.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

#include <fmt/format.h>

#include "core/src/face/face.h"
#include "core/src/metadata/parser/parser.h"
#include "core/src/renderer/svg/element/badge/badge.h"
#include "core/src/renderer/svg/renderer/testing/offscreen_testing.h"
#include "core/src/renderer/testing/clock_gpu_test.h"
#include "core/src/svg/processor/layers.h"
#include "core/src/svg/raster/raster.h"
#include "core/src/svg/recolor/recolor.h"
#include "platform/log/log.h"
#include "platform/xml/xml.h"

namespace horavanta::core {
namespace {

namespace gpu = platform::gpu;
using platform::svg::Rgba8;
using Clock = SvgClockRenderer::Clock;
using platform::log::Level;

// ---- The reference: the whole face drawn by the CPU ----------------------

// The drawing as the clock should show it at `time`: the recoloured text
// without its moving parts, each visible part drawn on top where and as it
// stands then (glyphs centred on their markers, groups turned about their
// centres).
Result<std::string> reference_text(std::string_view svg, const Settings& settings, const ClockTime& time, float scale)
{
    const ClockMetadata metadata = HV_TRY(parse_metadata(svg, settings));
    std::string framed(svg);
    if (metadata.bounds)
        framed = HV_TRY(apply_bounds(svg, *metadata.bounds));
    const ClockStyle style = split_style(metadata, evaluate_style(metadata, time));
    const std::string recolored = HV_TRY(recolor(framed, style.targets));
    const SvgTree tree = HV_TRY(parse_svg_tree(recolored));
    const auto document = HV_TRY(platform::xml::Document::parse(recolored));

    std::vector<std::string> excluded = style.hidden;
    std::vector<std::string> prefixes;
    for (const ClockElement& element : metadata.elements) {
        excluded.push_back(element.id);
        if (const auto* rotate = std::get_if<ElementTransform::Rotate>(&element.transform.value); rotate && rotate->pivot)
            excluded.push_back(*rotate->pivot);
        if (const auto* sprite = std::get_if<ElementTransform::Sprite>(&element.transform.value)) {
            prefixes.push_back(sprite->frames);
            if (sprite->glyphs)
                excluded.push_back(sprite->glyphs->marker);
        }
    }
    const LayerTexts layers = HV_TRY(split_layers(recolored, excluded, prefixes, {}));
    if (layers.empty() || !layers[0])
        return error("the reference has no background layer");
    std::string text = *layers[0];

    auto copy_of = [&](const std::string& id) {
        auto node = find_element_by_id(document, LayerAnchor::Id { id });
        EXPECT_TRUE(node) << id;
        if (!node)
            return std::string();
        std::string copy(recolored.substr(node->range().start, node->range().size()));
        copy.replace(copy.find(fmt::format("id=\"{}\"", id)), id.size() + 5, fmt::format("id=\"copy-{}\"", id));
        return copy;
    };
    std::string parts;
    for (const ClockElement& element : without_hidden(metadata.elements, style.hidden)) {
        if (const auto* rotate = std::get_if<ElementTransform::Rotate>(&element.transform.value)) {
            DrawingSize size = tree.size();
            DrawingPoint centre = rotate->center.value_or(DrawingPoint { size.width / 2, size.height / 2 });
            parts += fmt::format("<g transform=\"rotate({} {} {})\">{}</g>", rotate->angle_expr.number_at(time),
                centre.x, centre.y, copy_of(element.id));
            continue;
        }
        const auto& sprite = std::get<ElementTransform::Sprite>(element.transform.value);
        const auto frame = static_cast<std::uint32_t>(sprite.value_expr.number_at(time));
        const std::string id = fmt::format("{}_{}", sprite.frames, frame);
        if (!sprite.glyphs) {
            parts += copy_of(id);
            continue;
        }
        // The set's common middle sits on the marker; each glyph's visible
        // box is centred on it.
        float top = INFINITY;
        float bottom = -INFINITY;
        for (std::uint32_t i = 0; tree.has_element(fmt::format("{}_{}", sprite.frames, i)); ++i) {
            const ScaledElement glyph
                = HV_TRY(render_element_scaled(tree, fmt::format("{}_{}", sprite.frames, i), scale));
            top = std::min(top, glyph.visible.top);
            bottom = std::max(bottom, glyph.visible.bottom);
        }
        const ScaledElement glyph = HV_TRY(render_element_scaled(tree, id, scale));
        const DrawingPoint marker = *sprite.glyphs->position;
        parts += fmt::format("<g transform=\"translate({} {})\">{}</g>",
            marker.x - (glyph.visible.left + glyph.visible.right) / 2, marker.y - (top + bottom) / 2, copy_of(id));
    }
    text.insert(text.rfind("</svg>"), parts);
    return text;
}

// The reference fitted into `fitted`, premultiplied.
Result<platform::svg::Pixmap> reference_raster(
    std::string_view svg, const Settings& settings, const ClockTime& time, PixelSize fitted)
{
    const ClockMetadata metadata = HV_TRY(parse_metadata(svg, settings));
    std::string framed(svg);
    if (metadata.bounds)
        framed = HV_TRY(apply_bounds(svg, *metadata.bounds));
    const DrawingSize size = HV_TRY(parse_svg_tree(framed)).size();
    const float scale = std::fmin(fitted.width / size.width, fitted.height / size.height);
    const std::string text = HV_TRY(reference_text(svg, settings, time, scale));
    return rasterize_to_fit(text, fitted.width, fitted.height);
}

// The reference fitted into `fitted` over the clear colour, straight RGBA;
// transparent pixels when it cannot be drawn, which fails the test.
std::vector<Rgba8> reference_pixels(std::string_view svg, const Settings& settings, const ClockTime& time,
    PixelSize fitted, gpu::Color clear)
{
    const auto raster = reference_raster(svg, settings, time, fitted);
    EXPECT_TRUE(raster.has_value()) << raster.error();
    if (raster.is_error())
        return std::vector<Rgba8>(std::size_t { fitted.width } * fitted.height);
    const platform::svg::Pixmap& pixmap = *raster;
    std::vector<Rgba8> pixels;
    for (std::uint32_t y = 0; y < fitted.height; ++y) {
        for (std::uint32_t x = 0; x < fitted.width; ++x) {
            Rgba8 p = x < pixmap.width() && y < pixmap.height() ? pixmap.pixel(x, y) : Rgba8 {};
            auto over = [&](std::uint8_t source, double background) {
                return static_cast<std::uint8_t>(std::lround(source + background * 255.0 * (255 - p.a) / 255.0));
            };
            pixels.push_back({ over(p.r, clear.r), over(p.g, clear.g), over(p.b, clear.b), 255 });
        }
    }
    return pixels;
}

// The fitted rectangle of a frame, which the clock centres in the window.
std::vector<Rgba8> crop(const std::vector<Rgba8>& frame, PixelSize window, PixelSize fitted)
{
    const std::uint32_t left = (window.width - fitted.width) / 2;
    const std::uint32_t top = (window.height - fitted.height) / 2;
    std::vector<Rgba8> pixels;
    for (std::uint32_t y = 0; y < fitted.height; ++y)
        for (std::uint32_t x = 0; x < fitted.width; ++x)
            pixels.push_back(frame[(top + y) * window.width + left + x]);
    return pixels;
}

// Blocks of 4 x 4 pixels whose mean colours differ by more than `tolerance`
// in a channel: a sharp edge placed up to a pixel apart (the glyphs land on
// whole pixels) stays within it, a wrong digit or colour does not.
std::size_t differing_blocks(const std::vector<Rgba8>& a, const std::vector<Rgba8>& b, PixelSize size, int tolerance = 72)
{
    std::size_t differing = 0;
    for (std::uint32_t by = 0; by + 4 <= size.height; by += 4) {
        for (std::uint32_t bx = 0; bx + 4 <= size.width; bx += 4) {
            int sums[2][3] = {};
            for (std::uint32_t y = by; y < by + 4; ++y) {
                for (std::uint32_t x = bx; x < bx + 4; ++x) {
                    const std::size_t i = y * size.width + x;
                    for (int k = 0; k < 2; ++k) {
                        const Rgba8& p = k == 0 ? a[i] : b[i];
                        sums[k][0] += p.r;
                        sums[k][1] += p.g;
                        sums[k][2] += p.b;
                    }
                }
            }
            for (int channel = 0; channel < 3; ++channel) {
                if (std::abs(sums[0][channel] - sums[1][channel]) > tolerance * 16) {
                    ++differing;
                    break;
                }
            }
        }
    }
    return differing;
}

class SvgClockTest : public testing::GpuTest {
protected:
    // The renderer at full size, settled at `time`, and one frame of it.
    std::vector<Rgba8> frame(std::string_view svg, const Settings& settings, PixelSize window, const ClockTime& time)
    {
        auto renderer = testing::offscreen_renderer(m_gpu, svg, settings, window, time);
        EXPECT_TRUE(renderer.has_value()) << renderer.error();
        if (!renderer)
            return {};
        m_renderer = std::move(renderer).value();
        testing::settle(*m_renderer, time);
        auto target = testing::create_target(m_gpu.device, window);
        EXPECT_TRUE(target.has_value()) << target.error();
        if (target.is_error())
            return {};
        auto pixels = testing::draw_offscreen(*m_renderer, m_gpu, *target, time);
        EXPECT_TRUE(pixels.has_value()) << pixels.error();
        return pixels ? crop(*pixels, window, m_renderer->fitted()) : std::vector<Rgba8> {};
    }

    std::unique_ptr<SvgClockRenderer> m_renderer;
};

Settings velmora_settings(TimeFormat format, bool seconds)
{
    return Settings { { "timeformat", format }, { "seconds", seconds } };
}

TEST_F(SvgClockTest, BuiltinClockAgreesWithTheCpuDrawingOfTheSameMoment)
{
    struct Case {
        ClockTime time;
        TimeFormat format;
        bool seconds;
    };
    const Case cases[] = {
        { { 10, 8, 42, 0 }, TimeFormat::Hours12, true },
        { { 23, 59, 59, 0 }, TimeFormat::Hours12, false },
        { { 23, 59, 59, 0 }, TimeFormat::Hours24, true },
        { { 10, 8, 42, 0 }, TimeFormat::Hours24, false },
    };
    const PixelSize window { 960, 540 };
    for (const Case& c : cases) {
        const Settings settings = velmora_settings(c.format, c.seconds);
        auto drawn = frame(velmora_svg(), settings, window, c.time);
        ASSERT_FALSE(drawn.empty());
        const PixelSize fitted = m_renderer->fitted();
        const auto metadata = parse_metadata(velmora_svg(), settings);
        ASSERT_TRUE(metadata.has_value()) << metadata.error();
        auto clear = clear_color_of(*metadata);
        auto expected = reference_pixels(velmora_svg(), settings, c.time, fitted, clear);
        // A few blocks along the glyphs' edges may round the other way.
        const std::size_t blocks = (fitted.width / 4) * (fitted.height / 4);
        EXPECT_LE(differing_blocks(drawn, expected, fitted), blocks / 1000)
            << fmt::format("{:02}:{:02}:{:02}", c.time.hour, c.time.minute, c.time.second);

        // The comparison tells a minute apart, even where only one segment changes.
        ClockTime other = c.time;
        other.minute = (other.minute + 1) % 60;
        EXPECT_GT(differing_blocks(drawn, reference_pixels(velmora_svg(), settings, other, fitted, clear), fitted),
            4 * (blocks / 1000));
    }
}

// 200 x 200 units: an hour hand pointing to 12 when unturned, turning about
// its pivot; a dot shown on even seconds; the face filled with the colour
// option. The metadata comes last: recolouring takes the first element of an
// id, which would otherwise be the fill entry itself.
constexpr std::string_view analog_face = R"(<svg xmlns="http://www.w3.org/2000/svg" width="200" height="200">
<g id="plate"><rect width="200" height="200" fill="#ffffff"/></g>
<g id="dot"><circle cx="30" cy="170" r="10" fill="#00ff00"/></g>
<g id="hour"><rect x="96" y="30" width="8" height="74" fill="#ff0000"/></g>
<circle id="pivot" cx="100" cy="100" r="2"/>
<metadata><horavanta>
  <option name="color" value="#3366cc"/>
  <rotate id="hour" value="($hour % 12) * 30 + $minute / 2" pivot="pivot"/>
  <show id="dot" value="$second % 2 == 0"/>
  <fill id="plate" value="$color"/>
</horavanta></metadata>
</svg>)";

TEST_F(SvgClockTest, AnalogFaceTurnsItsHandAboutThePivotAndFollowsShowAndFill)
{
    const PixelSize window { 400, 400 };
    const ClockTime three { 3, 0, 0, 0 };
    auto drawn = frame(analog_face, {}, window, three);
    ASSERT_FALSE(drawn.empty());
    const PixelSize fitted = m_renderer->fitted();
    ASSERT_EQ(fitted, (PixelSize { 360, 360 }));
    auto at = [&](float x, float y) {
        return drawn[static_cast<std::size_t>(y * 1.8f) * fitted.width + static_cast<std::size_t>(x * 1.8f)];
    };
    // At 03:00 the hand points to 3: right of the pivot, not above it.
    EXPECT_EQ(at(150, 100), (Rgba8 { 255, 0, 0, 255 }));
    EXPECT_EQ(at(100, 50), (Rgba8 { 0x33, 0x66, 0xcc, 255 }));
    EXPECT_EQ(at(30, 170), (Rgba8 { 0, 255, 0, 255 }));
    EXPECT_EQ(differing_blocks(drawn, reference_pixels(analog_face, {}, three, fitted, {}), fitted), 0u);

    const ClockTime later { 7, 30, 1, 0 };
    auto odd = frame(analog_face, {}, window, later);
    ASSERT_FALSE(odd.empty());
    EXPECT_EQ(differing_blocks(odd, reference_pixels(analog_face, {}, later, fitted, {}), fitted), 0u);
    EXPECT_EQ(odd[static_cast<std::size_t>(170 * 1.8f) * fitted.width + 54], (Rgba8 { 0x33, 0x66, 0xcc, 255 }));
}


// A dot that shows on even seconds and fades for 1.5 s when it changes.
constexpr std::string_view fading_face = R"(<svg xmlns="http://www.w3.org/2000/svg" width="100" height="100">
<rect width="100" height="100" fill="#000080"/>
<g id="dot"><rect x="25" y="25" width="50" height="50" fill="#00ff00"/></g>
<metadata><horavanta><show id="dot" value="$second % 2 == 0" fade="1500"/></horavanta></metadata>
</svg>)";

TEST_F(SvgClockTest, StyleChangeWithAFadeTimeCrossfadesUntilItsTimeHasPassed)
{
    const PixelSize window { 100, 100 };
    const ClockTime even { 10, 0, 0, 0 };
    const ClockTime odd { 10, 0, 1, 0 };
    auto renderer = testing::offscreen_renderer(m_gpu, fading_face, {}, window, even);
    ASSERT_TRUE(renderer.has_value()) << renderer.error();
    testing::settle(**renderer, even);
    EXPECT_FALSE((*renderer)->next_redraw());

    platform::log::Capture capture;
    do {
        (*renderer)->follow_style(odd, Clock::now());
    } while ((*renderer)->style_pending());
    ASSERT_TRUE((*renderer)->crossfade_running());
    const Clock::time_point start = *(*renderer)->crossfade_start();
    EXPECT_TRUE((*renderer)->next_redraw());
    EXPECT_THAT(capture.messages(Level::Info), ::testing::Contains("The style of the clock changed, drawing it again"));
    EXPECT_THAT(capture.messages(Level::Info), ::testing::Contains(::testing::StartsWith("New style drawn in ")));
    EXPECT_THAT(capture.messages(Level::Debug), ::testing::Contains("The old style fades out in 1.5s"));

    auto target = testing::create_target(m_gpu.device, window);

    ASSERT_TRUE(target.has_value()) << target.error();
    auto halfway = testing::draw_offscreen(**renderer, m_gpu, *target, odd, start + std::chrono::milliseconds(750));
    ASSERT_TRUE(halfway.has_value()) << halfway.error();
    const Rgba8 middle = (*halfway)[50 * 100 + 50];
    EXPECT_NEAR(middle.g, 128, 12);
    EXPECT_NEAR(middle.b, 64, 12);

    (*renderer)->follow_style(odd, start + std::chrono::milliseconds(1490));
    EXPECT_TRUE((*renderer)->crossfade_running());
    (*renderer)->follow_style(odd, start + std::chrono::milliseconds(1500));
    EXPECT_FALSE((*renderer)->crossfade_running());
    auto after = testing::draw_offscreen(**renderer, m_gpu, *target, odd, start + std::chrono::milliseconds(1500));
    ASSERT_TRUE(after.has_value());
    EXPECT_EQ((*after)[50 * 100 + 50], (Rgba8 { 0, 0, 0x80, 255 }));
}

// A frame whose uploads of the new look take long must not lose the fade's
// first part: the old look is still all but whole a frame's time after the
// swap, however long before it the frame began.
TEST_F(SvgClockTest, CrossfadeStartsWhenTheNewLookIsInPlace)
{
    const PixelSize window { 100, 100 };
    const ClockTime even { 10, 0, 0, 0 };
    const ClockTime odd { 10, 0, 1, 0 };
    auto made = testing::offscreen_renderer(m_gpu, fading_face, {}, window, even);
    ASSERT_TRUE(made.has_value()) << made.error();
    SvgClockRenderer& renderer = **made;
    testing::settle(renderer, even);

    Clock::time_point asked;
    do {
        asked = Clock::now();
        renderer.follow_style(odd, asked - std::chrono::milliseconds(400));
    } while (renderer.style_pending());
    ASSERT_TRUE(renderer.crossfade_running());
    EXPECT_GE(*renderer.crossfade_start(), asked);

    auto target = testing::create_target(m_gpu.device, window);

    ASSERT_TRUE(target.has_value()) << target.error();
    auto first = testing::draw_offscreen(renderer, m_gpu, *target, odd, asked + std::chrono::milliseconds(16));
    ASSERT_TRUE(first.has_value()) << first.error();
    // The old look's green dot at an opacity of at least 1 - 16 / 1500.
    const Rgba8 middle = (*first)[50 * 100 + 50];
    EXPECT_GE(int(middle.g), 250);
    EXPECT_LE(int(middle.b), 3);
}

// The first style is even seconds; a resize drops what the renderer is doing
// for the old size, and the look is made again for the new one, at once.
TEST_F(SvgClockTest, ResizeDropsAPendingStylePreparationAndARunningCrossfade)
{
    const ClockTime even { 10, 0, 0, 0 };
    const ClockTime odd { 10, 0, 1, 0 };
    auto made = testing::offscreen_renderer(m_gpu, fading_face, {}, { 100, 100 }, even);
    ASSERT_TRUE(made.has_value()) << made.error();
    SvgClockRenderer& renderer = **made;
    testing::settle(renderer, even);

    do {
        renderer.follow_style(odd, Clock::now());
    } while (renderer.style_pending());
    ASSERT_TRUE(renderer.crossfade_running());
    renderer.resize(120, 120);
    EXPECT_FALSE(renderer.crossfade_running());

    // The style is evaluated afresh; its preparation for 120 x 120 is
    // pending when the next resize comes.
    renderer.follow_style(even, Clock::now());
    ASSERT_TRUE(renderer.style_pending());
    renderer.resize(140, 140);
    EXPECT_FALSE(renderer.style_pending());

    testing::settle(renderer, even);
    EXPECT_FALSE(renderer.crossfade_running());
    EXPECT_EQ(renderer.fitted(), (PixelSize { 126, 126 }));
    ASSERT_TRUE(renderer.layers()[0]);
    EXPECT_EQ(renderer.layers()[0]->binding.texture.size().width, 126u);
    auto target = testing::create_target(m_gpu.device, { 140, 140 });
    ASSERT_TRUE(target.has_value()) << target.error();
    auto drawn = testing::draw_offscreen(renderer, m_gpu, *target, even);
    ASSERT_TRUE(drawn.has_value()) << drawn.error();
    EXPECT_EQ((*drawn)[70 * 140 + 70], (Rgba8 { 0, 255, 0, 255 }));
}

// The dot fades out over 1.5 s on odd seconds; with a size formula that
// changes at the same moment the drawing takes another size and the new
// look comes at once.
TEST_F(SvgClockTest, StyleChangeOfAnotherFittedSizeIsSwappedInWithoutCrossfade)
{
    struct Case {
        const char* size;
        bool crossfade;
        PixelSize fitted;
        Rgba8 middle;
    };
    const Case cases[] = {
        { "90", true, { 180, 180 }, { 0, 255, 0, 255 } },
        { "50 + ($second % 2) * 40", false, { 180, 180 }, { 0, 0, 0x80, 255 } },
    };
    const PixelSize window { 200, 200 };
    const ClockTime even { 10, 0, 0, 0 };
    const ClockTime odd { 10, 0, 1, 0 };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        const std::string face = fmt::format(R"(<svg xmlns="http://www.w3.org/2000/svg" width="100" height="100">
<rect width="100" height="100" fill="#000080"/>
<g id="dot"><rect x="25" y="25" width="50" height="50" fill="#00ff00"/></g>
<metadata><horavanta size="{}"><show id="dot" value="$second % 2 == 0" fade="1500"/></horavanta></metadata>
</svg>)",
            c.size);
        auto made = testing::offscreen_renderer(m_gpu, face, {}, window, even);
        ASSERT_TRUE(made.has_value()) << made.error();
        SvgClockRenderer& renderer = **made;
        testing::settle(renderer, even);

        do {
            renderer.follow_style(odd, Clock::now());
        } while (renderer.style_pending());
        EXPECT_EQ(renderer.crossfade_running(), c.crossfade);
        EXPECT_EQ(renderer.fitted(), c.fitted);
        auto target = testing::create_target(m_gpu.device, window);
        ASSERT_TRUE(target.has_value()) << target.error();
        // Drawn when the crossfade began, if one runs: the old look whole.
        auto drawn = testing::draw_offscreen(
            renderer, m_gpu, *target, odd, renderer.crossfade_start().value_or(Clock::now()));
        ASSERT_TRUE(drawn.has_value()) << drawn.error();
        EXPECT_TRUE(testing::near_rgba((*drawn)[100 * 200 + 100], c.middle, 2));
    }
}

// One of three bars is shown, by the second. A change that comes while the
// one before is prepared, or after a resize dropped it, is drawn in the end.
constexpr std::string_view bars_face = R"(<svg xmlns="http://www.w3.org/2000/svg" width="100" height="100">
<g id="red"><rect width="100" height="100" fill="#ff0000"/></g>
<g id="green"><rect width="100" height="100" fill="#00ff00"/></g>
<g id="blue"><rect width="100" height="100" fill="#0000ff"/></g>
<metadata><horavanta>
  <show id="red" value="$second % 3 == 0"/>
  <show id="green" value="$second % 3 == 1"/>
  <show id="blue" value="$second % 3 == 2"/>
</horavanta></metadata>
</svg>)";

TEST_F(SvgClockTest, TwoStyleChangesInQuickSuccessionEndWithTheSecondLook)
{
    const ClockTime red { 10, 0, 0, 0 };
    const ClockTime green { 10, 0, 1, 0 };
    const ClockTime blue { 10, 0, 2, 0 };
    for (const bool resize_between : { false, true }) {
        SCOPED_TRACE(resize_between ? "with a resize between" : "one after the other");
        auto made = testing::offscreen_renderer(m_gpu, bars_face, {}, { 100, 100 }, red);
        ASSERT_TRUE(made.has_value()) << made.error();
        SvgClockRenderer& renderer = **made;
        testing::settle(renderer, red);

        renderer.follow_style(green, Clock::now());
        ASSERT_TRUE(renderer.style_pending());
        if (resize_between)
            renderer.resize(120, 120);
        renderer.follow_style(blue, Clock::now());
        testing::settle(renderer, blue);

        const PixelSize window = renderer.window_size();
        auto target = testing::create_target(m_gpu.device, window);
        ASSERT_TRUE(target.has_value()) << target.error();
        auto drawn = testing::draw_offscreen(renderer, m_gpu, *target, blue);
        ASSERT_TRUE(drawn.has_value()) << drawn.error();
        EXPECT_EQ((*drawn)[(window.height / 2) * window.width + window.width / 2], (Rgba8 { 0, 0, 255, 255 }));
    }
}

// The event loop sleeps between ticks: a job that answers must ask for a
// frame itself, and the renderer then wants that frame at once, so a new
// look or the full-size layers are not left waiting for the next tick.
TEST_F(SvgClockTest, AJobsAnswerAsksForAFrameAtOnce)
{
    struct Calls {
        std::mutex mutex;
        std::condition_variable changed;
        int count { 0 };
    };
    auto calls = std::make_shared<Calls>();
    Waker waker([calls] {
        {
            std::lock_guard lock(calls->mutex);
            ++calls->count;
        }
        calls->changed.notify_all();
    });
    const ClockTime red { 10, 0, 0, 0 };
    const ClockTime green { 10, 0, 1, 0 };
    auto made = testing::offscreen_renderer(m_gpu, bars_face, {}, { 100, 100 }, red, start_worker, std::move(waker));
    ASSERT_TRUE(made.has_value()) << made.error();
    SvgClockRenderer& renderer = **made;

    struct Case {
        const char* what;
        ClockTime time;
        bool (SvgClockRenderer::*pending)() const;
    };
    const Case cases[] = {
        { "the full-size background of the first frame", red, &SvgClockRenderer::background_pending },
        { "the look of a new style", green, &SvgClockRenderer::style_pending },
    };
    int answers = 0;
    for (const Case& c : cases) {
        EXPECT_FALSE(renderer.next_redraw().has_value()) << c.what;
        renderer.follow_style(c.time, Clock::now());
        ASSERT_TRUE((renderer.*c.pending)()) << c.what;
        {
            std::unique_lock lock(calls->mutex);
            // Generous: only a job that never answers should reach it.
            calls->changed.wait_for(lock, std::chrono::seconds(60), [&] { return calls->count > answers; });
            ASSERT_EQ(calls->count, ++answers) << c.what;
        }
        auto due = renderer.next_redraw();
        ASSERT_TRUE(due.has_value()) << c.what;
        EXPECT_LE(*due, Clock::now()) << c.what;
        renderer.follow_style(c.time, Clock::now());
        EXPECT_FALSE((renderer.*c.pending)()) << c.what;
        EXPECT_FALSE(renderer.next_redraw().has_value()) << c.what;
    }
}

// Starts the jobs' threads, or refuses them as a system out of threads
// does while `refusing` is set, counting the refusals.
struct RefusableStarter {
    std::shared_ptr<bool> refusing = std::make_shared<bool>(false);
    std::shared_ptr<int> refused = std::make_shared<int>(0);

    [[nodiscard]] StartWorker starter() const
    {
        return [refusing = refusing, refused = refused](std::function<void()> job) -> Status<> {
            if (!*refusing)
                return start_worker(std::move(job));
            ++*refused;
            return error("Failed to start a worker thread: Resource temporarily unavailable");
        };
    }
};

// While no thread can be started, the change waits and the style is not
// evaluated again; once one can, the change is prepared and drawn.
TEST_F(SvgClockTest, StyleChangeWhoseThreadCannotStartIsTriedAgainAtTheNextFrame)
{
    const RefusableStarter threads;
    const ClockTime red { 10, 0, 0, 0 };
    const ClockTime green { 10, 0, 1, 0 };
    auto made = testing::offscreen_renderer(m_gpu, bars_face, {}, { 100, 100 }, red, threads.starter());
    ASSERT_TRUE(made.has_value()) << made.error();
    SvgClockRenderer& renderer = **made;
    testing::settle(renderer, red);

    platform::log::Capture capture;
    *threads.refusing = true;
    for (int frame = 0; frame < 2; ++frame) {
        renderer.follow_style(green, Clock::now());
        EXPECT_TRUE(renderer.style_pending());
    }
    EXPECT_EQ(*threads.refused, 2);
    EXPECT_EQ(capture.messages(Level::Info),
        std::vector<std::string> { "The style of the clock changed, drawing it again" });
    EXPECT_EQ(capture.messages(Level::Warn),
        std::vector<std::string>(2,
            "The new style waits for a worker thread: Failed to start a worker thread: Resource temporarily "
            "unavailable"));

    *threads.refusing = false;
    testing::settle(renderer, green);
    auto target = testing::create_target(m_gpu.device, { 100, 100 });
    ASSERT_TRUE(target.has_value()) << target.error();
    auto drawn = testing::draw_offscreen(renderer, m_gpu, *target, green);
    ASSERT_TRUE(drawn.has_value()) << drawn.error();
    EXPECT_EQ((*drawn)[50 * 100 + 50], (Rgba8 { 0, 255, 0, 255 }));
}

// The preview layers stay while no thread can be started for the
// full-size pass; once one can, the pass is made.
TEST_F(SvgClockTest, FullSizeBackgroundWhoseThreadCannotStartIsTriedAgainAtTheNextFrame)
{
    const RefusableStarter threads;
    *threads.refusing = true;
    const ClockTime red { 10, 0, 0, 0 };
    auto made = testing::offscreen_renderer(m_gpu, bars_face, {}, { 100, 100 }, red, threads.starter());
    ASSERT_TRUE(made.has_value()) << made.error();
    SvgClockRenderer& renderer = **made;
    ASSERT_TRUE(renderer.layers()[0]);
    EXPECT_EQ(renderer.layers()[0]->binding.texture.size().width, 30u);

    platform::log::Capture capture;
    for (int frame = 0; frame < 2; ++frame) {
        renderer.follow_style(red, Clock::now());
        EXPECT_TRUE(renderer.full_size_requested());
        EXPECT_FALSE(renderer.background_pending());
    }
    EXPECT_EQ(*threads.refused, 2);
    EXPECT_EQ(capture.messages(Level::Warn),
        std::vector<std::string>(2,
            "The full size background waits for a worker thread: Failed to start a worker thread: Resource "
            "temporarily unavailable"));

    *threads.refusing = false;
    testing::settle(renderer, red);
    ASSERT_TRUE(renderer.layers()[0]);
    EXPECT_EQ(renderer.layers()[0]->binding.texture.size().width, 90u);
}

// A full-size background whose textures the device refuses leaves the
// previews on the screen, counted once, and is not made again at every
// frame only to fail the same way.
TEST_F(SvgClockTest, AFullSizeBackgroundThatCannotBeUploadedLeavesThePreviews)
{
    // The previews of a 100 x 100 window (30 pixels a side) fit such a
    // device, the full size (90) does not.
    platform::gpu::Limits limits;
    limits.max_texture_dimension_2d = 64;
    auto small = testing::create_gpu(limits);
    ASSERT_TRUE(small.has_value()) << small.error();
    const ClockTime red { 10, 0, 0, 0 };
    auto made = testing::offscreen_renderer(*small, bars_face, {}, { 100, 100 }, red);
    ASSERT_TRUE(made.has_value()) << made.error();
    SvgClockRenderer& renderer = **made;
    const std::uint64_t counted = renderer.budget()->used();

    platform::log::Capture capture;
    renderer.follow_style(red, Clock::now());
    ASSERT_TRUE(renderer.background_pending());
    while (renderer.background_pending()) {
        std::this_thread::yield();
        renderer.follow_style(red, Clock::now());
    }
    for (int frame = 0; frame < 2; ++frame) {
        renderer.follow_style(red, Clock::now());
        EXPECT_FALSE(renderer.full_size_requested()) << frame;
        EXPECT_FALSE(renderer.background_pending()) << frame;
    }
    EXPECT_EQ(capture.messages(Level::Warn),
        std::vector<std::string> { "Full size background failed: Texture size 90x90 exceeds the limit of 64 pixels a side" });
    ASSERT_EQ(renderer.layers().size(), 1u);
    ASSERT_TRUE(renderer.layers()[0]);
    EXPECT_EQ(renderer.layers()[0]->binding.texture.size().width, 30u);
    EXPECT_EQ(renderer.budget()->used(), counted);

    // A target the device takes, smaller than the window: the clock is
    // drawn scaled into it.
    auto target = testing::create_target(small->device, { 60, 60 });
    ASSERT_TRUE(target.has_value()) << target.error();
    auto drawn = testing::draw_offscreen(renderer, *small, *target, red);
    ASSERT_TRUE(drawn.has_value()) << drawn.error();
    EXPECT_EQ((*drawn)[30 * 60 + 30], (Rgba8 { 255, 0, 0, 255 }));
}

TEST_F(SvgClockTest, ResizeMakesTheLayersAgainAtTheNewSizeAndSkipsAnUnchangedOne)
{
    const ClockTime time { 3, 0, 0, 0 };
    auto made = testing::offscreen_renderer(m_gpu, analog_face, {}, { 320, 180 }, time);
    ASSERT_TRUE(made.has_value()) << made.error();
    SvgClockRenderer& renderer = **made;
    testing::settle(renderer, time);
    EXPECT_EQ(renderer.fitted(), (PixelSize { 162, 162 }));

    platform::log::Capture capture;
    renderer.resize(320, 180);
    renderer.resize(0, 600);
    ASSERT_EQ(capture.records().size(), 1u);
    EXPECT_EQ(capture.records()[0].level, Level::Debug);
    EXPECT_EQ(capture.records()[0].message, "Resize to unchanged size 320x180 - skipped");
    EXPECT_FALSE(renderer.full_size_requested());

    capture.clear();
    renderer.resize(1000, 500);
    EXPECT_EQ(renderer.window_size(), (PixelSize { 1000, 500 }));
    EXPECT_EQ(renderer.fitted(), (PixelSize { 450, 450 }));
    ASSERT_EQ(renderer.layers().size(), 2u);
    ASSERT_TRUE(renderer.layers()[0]);
    EXPECT_EQ(renderer.layers()[0]->binding.texture.size().width, 150u);
    EXPECT_TRUE(renderer.full_size_requested());
    auto infos = capture.messages(Level::Info);
    EXPECT_THAT(infos, ::testing::Contains(::testing::StartsWith("Resize: background preview took ")));
    EXPECT_THAT(infos, ::testing::Contains(::testing::StartsWith("Resize: element renderers took ")));
    EXPECT_THAT(infos, ::testing::Contains(::testing::StartsWith("Resize: total ")));
    EXPECT_THAT(capture.messages(Level::Warn),
        ::testing::Not(::testing::Contains(::testing::StartsWith("Failed to re-prepare renderer on resize"))));

    // The style is evaluated afresh; it did not change, so no second look
    // is prepared beside the one the resize made: the full-size pass alone
    // follows.
    capture.clear();
    renderer.follow_style(time, Clock::now());
    EXPECT_THAT(capture.messages(Level::Info),
        ::testing::Not(::testing::Contains("The style of the clock changed, drawing it again")));
    EXPECT_FALSE(renderer.style_pending());
    EXPECT_THAT(capture.messages(Level::Debug), ::testing::Contains("Rendering full size background 900x450..."));
    testing::settle(renderer, time);
    ASSERT_TRUE(renderer.layers()[0]);
    EXPECT_EQ(renderer.layers()[0]->binding.texture.size().width, 450u);

    auto target = testing::create_target(m_gpu.device, { 1000, 500 });

    ASSERT_TRUE(target.has_value()) << target.error();
    auto drawn = testing::draw_offscreen(renderer, m_gpu, *target, time);
    ASSERT_TRUE(drawn.has_value());
    // The hand points to 3 in the new size too.
    EXPECT_EQ((*drawn)[250 * 1000 + 500 + 100], (Rgba8 { 255, 0, 0, 255 }));
}

// A layer and a turning element that each cover the whole drawing.
constexpr std::string_view covering_face = R"(<svg xmlns="http://www.w3.org/2000/svg" width="100" height="100">
<rect width="100" height="100" fill="#000080"/>
<g id="veil"><rect width="100" height="100" fill="#00ff00" fill-opacity="0.5"/></g>
<metadata><horavanta><rotate id="veil" value="0"/></horavanta></metadata>
</svg>)";

// The textures a look holds at full size in a window of `side` pixels: its
// layer and its element at the fitted size, and the badge.
std::uint64_t covering_look_bytes(std::uint32_t side)
{
    const std::uint32_t fitted = static_cast<std::uint32_t>(std::round(static_cast<float>(side) * 0.9f));
    const auto image = badge_image();
    EXPECT_TRUE(image.has_value());
    if (!image)
        return 0;
    const PixelRect badge = badge_rect({ side, side }, { fitted, fitted }, { image->width(), image->height() });
    return 2 * texture_bytes(fitted, fitted) + texture_bytes(badge.width, badge.height);
}

// A resize frees the old size's textures before it makes the new ones, and
// the full-size layers take over their previews' shares: a look that fits
// its budget at the new size is made there whole, though the old and the
// new together would not fit.
TEST_F(SvgClockTest, AResizeCountsTheLookOnceOnItsBudget)
{
    const ClockTime time { 10, 0, 0, 0 };
    const std::uint64_t limit = covering_look_bytes(220) + covering_look_bytes(200) / 2;
    auto made = testing::offscreen_renderer(m_gpu, covering_face, {}, { 200, 200 }, time, start_worker, {}, limit);
    ASSERT_TRUE(made.has_value()) << made.error();
    SvgClockRenderer& renderer = **made;
    testing::settle(renderer, time);
    EXPECT_EQ(renderer.budget()->used(), covering_look_bytes(200));

    platform::log::Capture capture;
    for (const std::uint32_t side : { 220u, 160u, 220u }) {
        renderer.resize(side, side);
        testing::settle(renderer, time);
        // The offscreen renderer has no surface to configure.
        auto warnings = capture.messages(Level::Warn);
        std::erase_if(warnings, [](const std::string& w) { return w.starts_with("The surface is not configured"); });
        EXPECT_THAT(warnings, ::testing::IsEmpty()) << side;
        ASSERT_TRUE(renderer.layers()[0]) << side;
        EXPECT_EQ(renderer.layers()[0]->binding.texture.size().width, renderer.fitted().width) << side;
        EXPECT_EQ(renderer.budget()->used(), covering_look_bytes(side)) << side;
    }
}

// The elements are made again from the drawing at a resize; a drawing that
// does not parse then leaves the elements and the layers as they were,
// instead of a clock without its moving parts.
TEST_F(SvgClockTest, AResizeWhoseDrawingDoesNotParseKeepsTheLook)
{
    const ClockTime time { 10, 0, 0, 0 };
    auto parts = testing::offscreen_parts(m_gpu, covering_face, {}, { 100, 100 }, time);
    ASSERT_TRUE(parts.has_value()) << parts.error();
    parts.value().drawing = "<svg";
    SvgClockRenderer renderer(std::move(parts).value());
    testing::settle(renderer, time);
    const std::uint64_t counted = renderer.budget()->used();
    ASSERT_EQ(renderer.layers().size(), 2u);
    ASSERT_TRUE(renderer.layers()[0]);
    EXPECT_EQ(renderer.layers()[0]->binding.texture.size().width, 90u);

    platform::log::Capture capture;
    renderer.resize(120, 120);
    EXPECT_THAT(capture.messages(Level::Warn),
        ::testing::Contains(::testing::StartsWith("Failed to parse SVG on resize: ")));
    ASSERT_TRUE(renderer.layers()[0]);
    EXPECT_EQ(renderer.layers()[0]->binding.texture.size().width, 90u);
    EXPECT_EQ(renderer.budget()->used(), counted);

    // The veil still lies half over the navy ground.
    auto target = testing::create_target(m_gpu.device, { 120, 120 });
    ASSERT_TRUE(target.has_value()) << target.error();
    auto drawn = testing::draw_offscreen(renderer, m_gpu, *target, time);
    ASSERT_TRUE(drawn.has_value()) << drawn.error();
    const Rgba8 centre = (*drawn)[60 * 120 + 60];
    EXPECT_TRUE(testing::near_rgba(centre, { 0, 128, 64, 255 }, 2))
        << int { centre.r } << " " << int { centre.g } << " " << int { centre.b };
}

// Starts the jobs' threads, counting how many run at once; each takes 30 ms
// more, as on a busy machine.
struct CountingStarter {
    struct Counts {
        std::mutex mutex;
        int running { 0 };
        int most { 0 };
    };
    std::shared_ptr<Counts> counts = std::make_shared<Counts>();

    [[nodiscard]] StartWorker starter() const
    {
        return [counts = counts](std::function<void()> job) -> Status<> {
            return start_worker([counts, job = std::move(job)] {
                {
                    const std::lock_guard lock(counts->mutex);
                    counts->most = std::max(counts->most, ++counts->running);
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(30));
                job();
                const std::lock_guard lock(counts->mutex);
                --counts->running;
            });
        };
    }
};

// Each resize abandons the preparations made for the size before; a new one
// starts only when the abandoned one of its kind has ended, so a burst of
// resizes keeps at most one full-size pass and one style preparation at work.
TEST_F(SvgClockTest, ABurstOfResizesKeepsOneJobOfEachKindAtWork)
{
    const CountingStarter threads;
    const ClockTime red { 10, 0, 0, 0 };
    const ClockTime green { 10, 0, 1, 0 };
    auto made = testing::offscreen_renderer(m_gpu, bars_face, {}, { 100, 100 }, red, threads.starter());
    ASSERT_TRUE(made.has_value()) << made.error();
    SvgClockRenderer& renderer = **made;
    testing::settle(renderer, red);

    for (std::uint32_t step = 0; step < 12; ++step) {
        renderer.resize(100 + step * 7, 100 + step * 5);
        renderer.follow_style(step % 2 == 0 ? green : red, Clock::now());
    }
    testing::settle(renderer, red);
    EXPECT_LE(threads.counts->most, 2);
    const PixelSize window = renderer.window_size();
    EXPECT_EQ(window, (PixelSize { 177, 155 }));
    auto target = testing::create_target(m_gpu.device, window);
    ASSERT_TRUE(target.has_value()) << target.error();
    auto drawn = testing::draw_offscreen(renderer, m_gpu, *target, red);
    ASSERT_TRUE(drawn.has_value()) << drawn.error();
    EXPECT_EQ((*drawn)[(window.height / 2) * window.width + window.width / 2], (Rgba8 { 255, 0, 0, 255 }));
}

TEST_F(SvgClockTest, SizeFormulaGivingNaNCountsAsNoSizeAndPreparesNothingAgain)
{
    const std::string face = R"svg(<svg xmlns="http://www.w3.org/2000/svg" width="100" height="100">
<rect width="100" height="100" fill="#808080"/>
<metadata><horavanta size="math::sqrt($second - 100)"/></metadata>
</svg>)svg";
    const ClockTime first { 12, 0, 0, 0 };
    auto made = testing::offscreen_renderer(m_gpu, face, {}, { 200, 200 }, first);
    ASSERT_TRUE(made.has_value()) << made.error();
    testing::settle(**made, first);
    EXPECT_EQ((*made)->fitted(), (PixelSize { 180, 180 }));

    platform::log::Capture capture;
    for (std::uint32_t second = 1; second < 4; ++second) {
        (*made)->follow_style(ClockTime { 12, 0, second, 0 }, Clock::now());
        EXPECT_FALSE((*made)->style_pending()) << second;
    }
    EXPECT_THAT(capture.messages(Level::Info),
        ::testing::Not(::testing::Contains("The style of the clock changed, drawing it again")));
}

TEST_F(SvgClockTest, BrightnessBelowOneDimsAndTheDimPassStays)
{
    const ClockTime time { 3, 0, 0, 0 };
    const PixelSize window { 200, 200 };
    auto made = testing::offscreen_renderer(m_gpu, analog_face, {}, window, time);
    ASSERT_TRUE(made.has_value()) << made.error();
    SvgClockRenderer& renderer = **made;
    testing::settle(renderer, time);
    auto target = testing::create_target(m_gpu.device, window);
    ASSERT_TRUE(target.has_value()) << target.error();
    const std::size_t hand = 100 * 200 + 100 + 40;

    renderer.set_brightness(std::nanf(""));
    EXPECT_FALSE(renderer.dimming());
    renderer.set_brightness(0.3f);
    EXPECT_TRUE(renderer.dimming());
    auto dimmed = testing::draw_offscreen(renderer, m_gpu, *target, time);
    ASSERT_TRUE(dimmed.has_value());
    EXPECT_NEAR((*dimmed)[hand].r, 76, 2);

    renderer.set_brightness(1.0f);
    EXPECT_TRUE(renderer.dimming());
    auto bright = testing::draw_offscreen(renderer, m_gpu, *target, time);
    ASSERT_TRUE(bright.has_value());
    EXPECT_EQ((*bright)[hand].r, 255);
}
}
}
