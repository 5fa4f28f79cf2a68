#pragma once

// For the renderer's tests and benchmark: an SvgClockRenderer without a
// window, built the way RendererSetup::poll builds one, whose frames are
// recorded into an offscreen texture and read back.

#include <memory>
#include <string_view>
#include <thread>
#include <vector>

#include "core/src/renderer/svg/renderer/renderer.h"
#include "core/src/renderer/svg/renderer/setup.h"
#include "core/src/renderer/testing/gpu_fixture.h"

namespace horavanta::core::testing {

inline constexpr platform::gpu::TextureFormat offscreen_format = platform::gpu::TextureFormat::Rgba8Unorm;

inline SharedGpu shared_gpu(const Gpu& gpu)
{
    auto pipelines = create_pipelines(gpu.device, offscreen_format);
    return SharedGpu { gpu.device, gpu.queue,
        pipelines ? std::make_shared<const ClockPipelines>(std::move(pipelines).value()) : nullptr };
}

// What the renderer of `svg` in a window of `window` pixels is built from,
// its style first evaluated at `first`, with preview layers as the start-up
// gives them; its jobs' threads are started with `starter`, their answers
// call `waker`, and each look's textures may take `budget_limit` bytes, all
// of them together `clock_limit`.
inline Result<SvgClockParts> offscreen_parts(const Gpu& gpu, std::string_view svg, const Settings& settings,
    PixelSize window, const ClockTime& first, StartWorker starter = start_worker, Waker waker = {},
    std::uint64_t budget_limit = look_texture_budget, std::uint64_t clock_limit = clock_texture_budget)
{
    FirstStyle made = HV_TRY(first_style(svg, settings, first));
    StyleState style = std::move(made.state);
    StyleChange& change = made.change;
    const platform::gpu::Color clear = clear_color_of(style.metadata);
    SharedGpu shared = shared_gpu(gpu);
    if (!shared.pipelines)
        return error("no pipelines");

    auto [sender, receiver] = make_one_shot<Result<PreparedRenderer>>();
    prepare_renderer(std::move(sender), change.layers, change.svg, change.visible, shared, window,
        change.fill_fraction, std::nullopt, budget_limit, clock_limit);
    auto polled = receiver.try_receive();
    auto* message = std::get_if<Result<PreparedRenderer>>(&polled);
    if (message == nullptr)
        return error("the start-up preparation did not answer");
    PreparedRenderer prepared = HV_TRY(std::move(*message));
    HV_TRY(write_fitted_quad(shared.queue, *shared.pipelines, prepared.fitted, window));
    LayerTextures layers = HV_TRY(upload_layer_images(
        shared.device, shared.queue, std::move(prepared.layer_images), { prepared.fitted, window }));
    platform::gpu::SurfaceConfiguration config;
    config.format = offscreen_format;
    config.width = window.width;
    config.height = window.height;
    return SvgClockParts { std::move(shared), platform::gpu::Surface {}, config, clear, std::move(change.svg),
        std::move(change.layers), std::move(style), change.fill_fraction, std::move(layers),
        std::move(prepared.renderers), prepared.fitted, std::move(prepared.budget), std::move(starter),
        std::move(waker) };
}

// The renderer of offscreen_parts.
inline Result<std::unique_ptr<SvgClockRenderer>> offscreen_renderer(const Gpu& gpu, std::string_view svg,
    const Settings& settings, PixelSize window, const ClockTime& first, StartWorker starter = start_worker,
    Waker waker = {}, std::uint64_t budget_limit = look_texture_budget, std::uint64_t clock_limit = clock_texture_budget)
{
    SvgClockParts parts = HV_TRY(
        offscreen_parts(gpu, svg, settings, window, first, std::move(starter), std::move(waker), budget_limit, clock_limit));
    return std::make_unique<SvgClockRenderer>(std::move(parts));
}

// Follows the style at `time` until no preparation is pending any more.
inline void settle(SvgClockRenderer& renderer, const ClockTime& time)
{
    do {
        renderer.follow_style(time, SvgClockRenderer::Clock::now());
        if (renderer.style_pending() || renderer.background_pending())
            std::this_thread::yield();
    } while (renderer.style_pending() || renderer.background_pending() || renderer.full_size_requested());
}

// One frame at `time` (at `now` for the crossfade), read back.
inline Result<std::vector<platform::svg::Rgba8>> draw_offscreen(SvgClockRenderer& renderer, const Gpu& gpu,
    const platform::gpu::Texture& target, const ClockTime& time,
    SvgClockRenderer::Clock::time_point now = SvgClockRenderer::Clock::now())
{
    renderer.update_elements(time);
    auto view = HV_TRY(target.create_view());
    auto encoder = HV_TRY(gpu.device.create_command_encoder("Offscreen Encoder"));
    HV_TRY(renderer.record_frame(encoder, view, now));
    auto commands = HV_TRY(encoder.finish());
    HV_TRY(gpu.queue.submit(commands));
    return read_pixels(gpu.device, target);
}

}
