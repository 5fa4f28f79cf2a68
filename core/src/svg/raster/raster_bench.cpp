// Rasterising the built-in face for a 1920 x 1080 window at the default
// fill of 0.9: its still layers at full and at preview size, and its glyph
// sets cropped at the fitted scale. Then one busy element, cropped to its
// ink: measuring what it paints and drawing it.

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>
#include <string>
#include <vector>

#include <fmt/format.h>

#include <benchmark/benchmark.h>

#include "core/src/face/face.h"
#include "core/src/svg/processor/layers.h"
#include "core/src/svg/raster/raster.h"

namespace horavanta::core {
namespace {

constexpr std::uint32_t full_width = 1728; // 0.9 x 1920
constexpr std::uint32_t full_height = 972; // 0.9 x 1080

// Splits the built-in face into still layers, leaving the seven digit and am/pm slots out and
// naming the glyph-set prefixes and the "_at" anchor ids. When split_layers fails, the whole face
// text becomes the one layer, so the layer benchmarks still run but time one full picture.
LayerTexts face_layers()
{
    const std::array<std::string, 7> excluded = { "hour_tens", "hour_ones", "minute_tens", "minute_ones",
        "second_tens", "second_ones", "ampm" };
    const std::array<std::string, 3> prefixes = { "digit", "small", "ampm" };
    std::vector<LayerAnchor> anchors;
    for (const char* marker : { "hour_tens_at", "hour_ones_at", "minute_tens_at", "minute_ones_at",
             "second_tens_at", "second_ones_at", "ampm_at" })
        anchors.push_back(LayerAnchor::Id { marker });
    auto layers = split_layers(velmora_svg(), excluded, prefixes, anchors);
    if (layers.is_error())
        return { std::string(velmora_svg()) };
    return std::move(layers).value();
}

// Each iteration rasterises every layer from its text, so parsing is timed as well as drawing.
// Layers without a value are skipped, and the first error ends the benchmark with that message.
void rasterize_layers(benchmark::State& state, std::uint32_t width, std::uint32_t height)
{
    const auto layers = face_layers();
    std::size_t pixels = 0;
    for (auto _ : state) {
        for (const auto& layer : layers) {
            if (!layer)
                continue;
            auto pixmap = rasterize_to_fit(*layer, width, height);
            if (pixmap.is_error()) {
                state.SkipWithError(pixmap.error().c_str());
                return;
            }
            // This is overwritten for every layer, so the counter reports the last layer drawn, at
            // four bytes a pixel.
            pixels = pixmap->bytes().size() / 4;
            benchmark::DoNotOptimize(pixmap->bytes().data());
        }
    }
    // Counts only the layers that hold text, which are the ones drawn.
    state.counters["layers"] = static_cast<double>(std::count_if(layers.begin(), layers.end(),
        [](const auto& layer) { return layer.has_value(); }));
    state.counters["pixels_per_layer"] = static_cast<double>(pixels);
}

void BM_FaceLayersFullSize(benchmark::State& state) { rasterize_layers(state, full_width, full_height); }
BENCHMARK(BM_FaceLayersFullSize)->Unit(benchmark::kMillisecond);

// The preview is a third of each side: 576 x 324 pixels.
void BM_FaceLayersPreviewSize(benchmark::State& state) { rasterize_layers(state, full_width / 3, full_height / 3); }
BENCHMARK(BM_FaceLayersPreviewSize)->Unit(benchmark::kMillisecond);

// The whole drawing, glyph sets included, as one picture: an upper bound for
// a face whose still layers hold everything.
void BM_WholeFaceFullSize(benchmark::State& state)
{
    // Parses the face again on every pass, like the layer benchmarks, so the two timings compare.
    for (auto _ : state) {
        auto pixmap = rasterize_to_fit(velmora_svg(), full_width, full_height);
        if (pixmap.is_error()) {
            state.SkipWithError(pixmap.error().c_str());
            return;
        }
        benchmark::DoNotOptimize(pixmap->bytes().data());
    }
}
BENCHMARK(BM_WholeFaceFullSize)->Unit(benchmark::kMillisecond);

void BM_FaceGlyphSets(benchmark::State& state)
{
    auto tree = parse_svg_tree(velmora_svg());
    if (tree.is_error()) {
        state.SkipWithError(tree.error().c_str());
        return;
    }
    // The pixels per drawing unit that fit the face into the full size with its aspect kept. For
    // example, a 1920 x 1080 drawing gives min(0.9, 0.9) = 0.9.
    const auto size = tree->size();
    const float scale = std::fmin(full_width / size.width, full_height / size.height);
    for (auto _ : state) {
        // The end is exclusive, so this renders digit_0 to digit_9, small_0 to small_9, and ampm_0
        // and ampm_1. One missing id fails the whole set and skips the benchmark.
        for (const auto& [prefix, count] : { std::pair { "digit", 10u }, std::pair { "small", 10u }, std::pair { "ampm", 2u } }) {
            auto frames = render_frames_scaled(*tree, prefix, scale, 0, count);
            if (frames.is_error()) {
                state.SkipWithError(frames.error().c_str());
                return;
            }
            benchmark::DoNotOptimize(frames->data());
        }
    }
}
BENCHMARK(BM_FaceGlyphSets)->Unit(benchmark::kMillisecond);

// A group of 3,000 small circles and a line of text over a 600 x 400 drawing.
std::string busy_drawing()
{
    // The steps of 7 and 13, taken modulo 580 and 380, spread the circles over 10 to 589 by 10 to
    // 389 of the 600 x 400 drawing instead of stacking them. Index 1, for example, lands at (17,
    // 23). The fill keeps the low 24 bits of the index times a fixed constant.
    std::string circles;
    for (int index = 0; index < 3000; ++index)
        circles += fmt::format("<circle cx='{}' cy='{}' r='3' fill='#{:06x}'/>", 10 + (index * 7) % 580,
            10 + (index * 13) % 380, (index * 2654435761u) & 0xffffffu);
    return fmt::format("<svg xmlns='http://www.w3.org/2000/svg' width='600' height='400'><g id='busy'>{}"
                       "<text x='20' y='200' font-size='40'>Twelve past four</text></g></svg>",
        circles);
}

void BM_BusyElementScaled(benchmark::State& state)
{
    // Parsed once, outside the loop, so only the crop is timed. Its text makes the parse load the
    // system fonts.
    auto tree = parse_svg_tree(busy_drawing());
    if (tree.is_error()) {
        state.SkipWithError(tree.error().c_str());
        return;
    }
    for (auto _ : state) {
        // At 2 pixels a unit, the circles alone span about 1170 x 770 pixels, well under the 8192
        // limit.
        auto element = render_element_scaled(*tree, "busy", 2.0f);
        if (element.is_error()) {
            state.SkipWithError(element.error().c_str());
            return;
        }
        benchmark::DoNotOptimize(element->pixmap.bytes().data());
    }
}
BENCHMARK(BM_BusyElementScaled)->Unit(benchmark::kMillisecond);

void BM_BusyElementPart(benchmark::State& state)
{
    auto tree = parse_svg_tree(busy_drawing());
    if (tree.is_error()) {
        state.SkipWithError(tree.error().c_str());
        return;
    }
    for (auto _ : state) {
        // 1200 x 800 is the drawing at the same 2 pixels a unit, so this times the in-place crop
        // against the box crop above.
        auto part = render_element_part(*tree, "busy", 1200, 800);
        if (part.is_error()) {
            state.SkipWithError(part.error().c_str());
            return;
        }
        benchmark::DoNotOptimize(part->pixmap.bytes().data());
    }
}
BENCHMARK(BM_BusyElementPart)->Unit(benchmark::kMillisecond);

void BM_ParseFace(benchmark::State& state)
{
    for (auto _ : state) {
        auto tree = parse_svg_tree(velmora_svg());
        // Only whether the parse succeeded is read, so a failing parse is timed without being
        // reported.
        benchmark::DoNotOptimize(tree.has_value());
    }
}
BENCHMARK(BM_ParseFace)->Unit(benchmark::kMillisecond);

}
}
