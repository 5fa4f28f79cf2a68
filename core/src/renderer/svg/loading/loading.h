#pragma once

// The animated logo that turns on a near-black background from the GPU
// set-up until the first prepared clock arrives.

#include <chrono>
#include <memory>
#include <optional>
#include <string>

#include "core/src/app/render_window/render_window.h"
#include "core/src/renderer/gpu/pipelines/pipelines.h"
#include "platform/gpu/gpu.h"

namespace horavanta::core {

// Event-loop thread only. Its log target is
// "horavanta_core::renderer::svg::loading".
class LoadingIndicator {
public:
    using Clock = std::chrono::steady_clock;

    // No frame drawn yet. The logo is fitted into the size `config`
    // configures the surface for; `window` tells the size to configure it
    // for again after a resize, and the logo is then fitted into that.
    // A frame whose logo text is that of the frame before draws that frame's
    // image and texture again.
    LoadingIndicator(platform::gpu::Device device, platform::gpu::Queue queue, platform::gpu::Surface surface,
        std::shared_ptr<const ClockPipelines> pipelines, Clock::time_point start,
        std::shared_ptr<const RenderWindow> window, platform::gpu::SurfaceConfiguration config);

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
    platform::gpu::Device m_device;
    platform::gpu::Queue m_queue;
    platform::gpu::Surface m_surface;
    std::shared_ptr<const ClockPipelines> m_pipelines;
    Clock::time_point m_start;
    std::shared_ptr<const RenderWindow> m_window;
    // As applied to the surface; the logo is fitted into its size.
    platform::gpu::SurfaceConfiguration m_config;
    // The inked part of the last frame's logo, uploaded, and where it lies.
    struct ShownLogo {
        TextureBinding texture;
        QuadVertices vertices;
    };
    // The logo of the last frame drawn: its text and what was made of it
    // (none for a window too small for a pixel of it).
    std::string m_logo_text;
    bool m_logo_made { false };
    std::optional<ShownLogo> m_logo;
};

}
