#pragma once

// The animated logo that turns on a near-black background from the GPU
// set-up until the first prepared clock arrives.

#include <chrono>
#include <future>
#include <memory>
#include <optional>
#include <string>

#include "core/src/app/render_window/render_window.h"
#include "core/src/renderer/gpu/pipelines/pipelines.h"
#include "platform/gpu/gpu.h"
#include "platform/svg/svg.h"

namespace horavanta::core {

// The logo text of one frame and its image fitted into `size`, as the
// indicator rasterises it.
struct LogoImage {
    std::string text;
    PixelSize size;
    Result<platform::svg::Pixmap> image;
};

[[nodiscard]] LogoImage rasterize_logo(std::string text, PixelSize size);

// rasterize_logo of the unturned logo of the first frames on a worker
// thread, so that it is ready when the GPU is; none when no thread could be
// started.
[[nodiscard]] std::optional<std::future<LogoImage>> start_first_logo(PixelSize size);

// Event-loop thread only. Its log target is
// "horavanta_core::renderer::svg::loading".
class LoadingIndicator {
public:
    using Clock = std::chrono::steady_clock;

    // No frame drawn yet. The logo is fitted into `window_size` for the whole
    // life of the indicator; `config` is what the surface is configured with,
    // and `window` tells the size to configure it for again after a resize.
    // `first_logo`, when given, is used for the frames whose logo text and
    // size it was made for. A frame whose logo is that of the frame before
    // draws the image and texture of that frame again.
    LoadingIndicator(platform::gpu::Device device, platform::gpu::Queue queue, platform::gpu::Surface surface,
        std::shared_ptr<const ClockPipelines> pipelines, PixelSize window_size, Clock::time_point start,
        std::shared_ptr<const RenderWindow> window, platform::gpu::SurfaceConfiguration config,
        std::optional<std::future<LogoImage>> first_logo = std::nullopt);

    // Draws and presents one frame unless one was presented less than 16 ms
    // before `now`. A surface that gives no texture is configured again for
    // the window's current size and the frame is skipped; GPU failures are
    // logged and skip the frame. Nothing fails.
    void draw(Clock::time_point now = Clock::now());

    // When the last frame was presented; none before the first.
    [[nodiscard]] std::optional<Clock::time_point> last_frame() const { return m_last_frame; }

private:
    [[nodiscard]] Status<> draw_frame(const platform::gpu::Texture& target, Clock::time_point now);

    std::optional<Clock::time_point> m_last_frame;
    PixelSize m_window_size;
    platform::gpu::Device m_device;
    platform::gpu::Queue m_queue;
    platform::gpu::Surface m_surface;
    std::shared_ptr<const ClockPipelines> m_pipelines;
    Clock::time_point m_start;
    std::shared_ptr<const RenderWindow> m_window;
    platform::gpu::SurfaceConfiguration m_config;
    std::optional<std::future<LogoImage>> m_first_logo;
    // The logo of the last frame drawn and its texture.
    std::optional<LogoImage> m_logo;
    std::optional<TextureBinding> m_logo_texture;
};

}
