#pragma once

// From a face to a running GPU clock: the set-up on the event-loop thread,
// then, while the start-up preparation runs on its worker, the loading
// indicator, until RendererSetup::poll hands over the SvgClockRenderer.

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "core/src/app/render_window/render_window.h"
#include "core/src/renderer/svg/layers/jobs.h"
#include "core/src/renderer/svg/loading/loading.h"
#include "core/src/renderer/svg/renderer/renderer.h"
#include "core/src/renderer/svg/renderer/style_state.h"
#include "core/src/settings/settings.h"
#include "core/src/timing/timing.h"
#include "core/src/view/face_kind/face_kind.h"
#include "platform/base/result.h"
#include "platform/gpu/gpu.h"

namespace horavanta::core {

struct StillPreparing { };

class RendererSetup;

// What a poll of the set-up gives: still preparing (a loading-indicator
// frame may have been drawn), the error text of a failed preparation, or
// the clock renderer.
using SetupPoll = std::variant<StillPreparing, std::string, std::unique_ptr<SvgClockRenderer>>;

// Held by the View from the set-up until the first prepared clock arrives.
// Event-loop thread only.
class RendererSetup {
public:
    RendererSetup(RendererSetup&&) noexcept = default;
    RendererSetup& operator=(RendererSetup&&) noexcept = default;

    // Without an answer yet: a loading-indicator frame when one is due, and
    // StillPreparing. A job that ended without an answer gives "Renderer
    // preparation panicked"; an error text is given as it came. With the
    // prepared renderer: the SvgClockRenderer, after which the set-up is spent.
    [[nodiscard]] SetupPoll poll();

    // When the loading indicator presented its last frame; none before the first.
    [[nodiscard]] std::optional<LoadingIndicator::Clock::time_point> loading_last_frame() const
    {
        return m_loading.last_frame();
    }
    [[nodiscard]] const platform::gpu::SurfaceConfiguration& config() const { return m_config; }
    [[nodiscard]] const platform::gpu::Color& clear_color() const { return m_clear_color; }

private:
    friend Result<RendererSetup> setup_svg_renderer(
        const std::shared_ptr<RenderWindow>& window, std::string_view svg, const Settings& settings);
    RendererSetup(StartupReceiver receiver, std::string drawing, LayerTexts texts, StyleState style,
        platform::gpu::SurfaceConfiguration config, Timing timing, LoadingIndicator loading, SharedGpu gpu,
        platform::gpu::Surface surface, platform::gpu::Color clear_color, float fill_fraction, Waker waker);

    std::optional<StartupReceiver> m_receiver;
    std::string m_drawing;
    LayerTexts m_texts;
    StyleState m_style;
    platform::gpu::SurfaceConfiguration m_config;
    Timing m_timing;
    LoadingIndicator m_loading;
    SharedGpu m_gpu;
    platform::gpu::Surface m_surface;
    platform::gpu::Color m_clear_color;
    float m_fill_fraction;
    // Asks for a redraw of the window when a job answers; the renderer's
    // once it is built.
    Waker m_waker;
};

// The clear colour of a face: its background colour, else opaque black.
[[nodiscard]] platform::gpu::Color clear_color_of(const ClockMetadata& metadata);

// The renderer set-up of a face on the window: "SWF support requires the
// `swf` feature" and "Lottie format not yet implemented" for faces that are
// not drawn; a file face is read first ("Loading SVG file: {}", "SVG loaded:
// {} bytes"; "Failed to load SVG: {}"). Event-loop thread only.
[[nodiscard]] Result<RendererSetup> create_renderer(
    const FaceSource& face, const std::shared_ptr<RenderWindow>& window, const Settings& settings);

// Parses the metadata, frames the drawing, evaluates the first style, sets
// up the GPU of the window, draws the first loading-indicator frame and
// starts the start-up preparation. Fails with the first failing step's text;
// nothing made so far outlives a failure.
[[nodiscard]] Result<RendererSetup> setup_svg_renderer(
    const std::shared_ptr<RenderWindow>& window, std::string_view svg, const Settings& settings);

}
