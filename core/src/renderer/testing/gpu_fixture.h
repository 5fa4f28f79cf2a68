#pragma once

// For tests of the clock's drawing: a device on whatever Vulkan driver the
// machine has (Mesa's software one in CI), offscreen targets read back as
// RGBA, and a clock pass drawn the way the renderer draws one.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/src/renderer/gpu/pipelines/pipelines.h"
#include "core/src/renderer/svg/element/glyph/glyph.h"
#include "core/src/renderer/svg/element/mod/element.h"
#include "core/src/svg/raster/raster.h"
#include "platform/base/result.h"
#include "platform/gpu/gpu.h"
#include "platform/svg/svg.h"

namespace horavanta::core::testing {

struct Gpu {
    platform::gpu::Device device;
    platform::gpu::Queue queue;
};

// A device of `limits` and its queue (smaller limits make the device
// refuse what a real one of that kind would). The first call also keeps one
// instance for the rest of the run, so the driver stays loaded and its
// caches are not reported as leaks.
[[nodiscard]] Result<Gpu> create_gpu(const platform::gpu::Limits& limits = {});

// A texture to draw into and read back.
[[nodiscard]] Result<platform::gpu::Texture> create_target(const platform::gpu::Device& device, PixelSize size,
    platform::gpu::TextureFormat format = platform::gpu::TextureFormat::Rgba8Unorm);

// The target's pixels, R G B A each, top row first, whatever its channel order.
[[nodiscard]] Result<std::vector<platform::svg::Rgba8>> read_pixels(
    const platform::gpu::Device& device, const platform::gpu::Texture& target);

// One "SvgClock Render Pass" onto `target`, cleared to `clear`: layer i,
// then element i, with the shared quad.
void record_clock_pass(platform::gpu::CommandEncoder& encoder, const platform::gpu::TextureView& target,
    const ClockPipelines& pipelines, platform::gpu::Color clear, const LayerTextures& layers,
    const ElementRenderers& elements, std::optional<QuadPlacement> placement = std::nullopt);

// record_clock_pass onto `target`, submitted.
[[nodiscard]] Status<> draw_clock(const Gpu& gpu, const platform::gpu::Texture& target, const ClockPipelines& pipelines,
    platform::gpu::Color clear, const LayerTextures& layers, const ElementRenderers& elements,
    std::optional<QuadPlacement> placement = std::nullopt);

// A drawing with what an ElementContext borrows from it.
struct Drawing {
    std::string text;
    SvgTree tree;
    GlyphSetCache glyph_sets;

    // The context of a window of `window` pixels whose drawing box is
    // `scaled` and whose fitted drawing is `fitted`.
    [[nodiscard]] ElementContext context(const Gpu& gpu, const ClockPipelines& pipelines, PixelSize window,
        PixelSize scaled, PixelSize fitted);
};

// Fails with the parser's text.
[[nodiscard]] Result<std::unique_ptr<Drawing>> parse_drawing(std::string text);

// The drawing fitted into `box` with its aspect kept, each side truncated.
[[nodiscard]] PixelSize fit(DrawingSize drawing, PixelSize box);

// Whether each channel differs by at most `tolerance`.
[[nodiscard]] bool near_rgba(platform::svg::Rgba8 a, platform::svg::Rgba8 b, int tolerance = 1);

// Finishes the encoder, submits it and waits for the GPU.
[[nodiscard]] Status<> submit_and_wait(const Gpu& gpu, platform::gpu::CommandEncoder& encoder);

// The elements when every one was made; none when one was not (whoever
// could not make it has failed the test).
[[nodiscard]] std::optional<std::vector<ClockElement>> all_made(
    const std::vector<std::optional<ClockElement>>& elements);

// A pixmap of one colour, given straight (not premultiplied).
[[nodiscard]] platform::svg::Pixmap solid_pixmap(
    std::uint32_t width, std::uint32_t height, platform::svg::Rgba8 straight);

}
