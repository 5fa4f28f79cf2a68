#pragma once

// The SVG clock renderer: draws the layers and element renderers of the
// current look every frame, follows the face's style, swaps in new looks
// prepared on worker threads (cross-fading when the change asks for it),
// replaces the preview layers by full-size ones, dims at night and rebuilds
// what depends on the window size after a resize.

#include <chrono>
#include <memory>
#include <optional>
#include <string>

#include "core/src/renderer/gpu/pipelines/pipelines.h"
#include "core/src/renderer/svg/clock_pass/clock_pass.h"
#include "core/src/renderer/svg/crossfade/crossfade.h"
#include "core/src/renderer/svg/element/mod/element.h"
#include "core/src/renderer/svg/layers/jobs.h"
#include "core/src/renderer/svg/renderer/style_state.h"
#include "core/src/view/view_renderer/view_renderer.h"
#include "platform/gpu/gpu.h"

namespace horavanta::core {

// What the renderer is built from when the start-up preparation answers.
struct SvgClockParts {
    SharedGpu gpu;
    platform::gpu::Surface surface;
    platform::gpu::SurfaceConfiguration config;
    platform::gpu::Color clear_color;
    std::string drawing;
    LayerTexts texts;
    StyleState style;
    float fill_fraction { DEFAULT_SIZE_FRACTION };
    LayerTextures layers;
    ElementRenderers renderers;
    PixelSize fitted;
    // What the look's textures take (PreparedRenderer); null: no bound.
    LookBudget budget {};
    // What starts the preparation jobs' threads.
    StartWorker starter { start_worker };
    // Asks for a frame when a job has answered; none offscreen.
    Waker waker;
};

// Event-loop thread only; log target "horavanta_core::renderer::svg::renderer".
class SvgClockRenderer final : public ViewRenderer {
public:
    using Clock = std::chrono::steady_clock;

    explicit SvgClockRenderer(SvgClockParts parts);

    void render(const ClockTime& time) override;
    void resize(std::uint32_t width, std::uint32_t height) override;
    [[nodiscard]] std::optional<Instant> next_redraw() const override;
    void set_brightness(float brightness) override;

    // For tests and the frame clock: what the renderer is doing.
    [[nodiscard]] bool crossfade_running() const { return m_crossfade.has_value(); }
    [[nodiscard]] std::optional<Clock::time_point> crossfade_start() const
    {
        return m_crossfade ? std::optional(m_crossfade->start()) : std::nullopt;
    }
    // A style change is being prepared, or waits for its thread to start.
    [[nodiscard]] bool style_pending() const { return m_style_receiver || m_unstarted_style; }
    [[nodiscard]] bool background_pending() const { return m_background_receiver.has_value(); }
    [[nodiscard]] bool full_size_requested() const { return m_full_size_requested; }
    [[nodiscard]] bool dimming() const { return m_dim_pass.has_value(); }
    [[nodiscard]] PixelSize fitted() const { return m_fitted; }
    [[nodiscard]] PixelSize window_size() const { return { m_config.width, m_config.height }; }
    [[nodiscard]] const LayerTextures& layers() const { return m_layers; }
    // What the current look's textures take.
    [[nodiscard]] const LookBudget& budget() const { return m_budget; }
    [[nodiscard]] const ElementRenderers& renderers() const { return m_renderers; }
    [[nodiscard]] const std::string& drawing() const { return m_drawing; }

    // Records the current look's frame into `target` (for offscreen drawing
    // and tests): the clock, a running crossfade and the dim pass.
    [[nodiscard]] Status<> record_frame(platform::gpu::CommandEncoder& encoder, const platform::gpu::TextureView& target,
        Clock::time_point now);
    // Updates every element (and a fading old look's) for the moment.
    void update_elements(const ClockTime& time);
    // Steps 1 to 5 of a frame: retire a crossfade, take a prepared style,
    // follow the style, start and take the full-size background.
    void follow_style(const ClockTime& time, Clock::time_point now);

private:
    void start_style_preparation(Clock::time_point now);
    void take_prepared_style(Clock::time_point now);
    void swap_in(PreparedStyle prepared, LayerTextures layers, Clock::time_point now);
    void take_full_size_background(Clock::time_point now);
    // Uploaded for the quad of `fitted` in the window.
    [[nodiscard]] Result<LayerTextures> upload_layers(LayerImages&& images, PixelSize fitted) const;
    [[nodiscard]] PixelSize full_size() const;
    // A job has answered and its answer waits for the next frame.
    [[nodiscard]] bool answer_waiting() const;

    std::optional<BackgroundReceiver> m_background_receiver;
    std::optional<StyleReceiver> m_style_receiver;
    // A job told that its answer is not wanted, until it ends: another of
    // the same kind starts only then, so that a burst of resizes never has
    // more than one of each at work.
    std::optional<BackgroundReceiver> m_abandoned_background;
    std::optional<StyleReceiver> m_abandoned_style;
    // A style change whose thread could not be started: tried again at the
    // next frame, and meanwhile the style is not evaluated.
    std::optional<StyleChange> m_unstarted_style;
    std::string m_drawing;
    LayerTextures m_layers;
    ElementRenderers m_renderers;
    LayerTexts m_texts;
    StyleState m_style;
    platform::gpu::SurfaceConfiguration m_config;
    std::optional<Crossfade> m_crossfade;
    Clock::time_point m_pass_started;
    Clock::time_point m_last_frame;
    std::optional<DimPass> m_dim_pass;
    SharedGpu m_gpu;
    platform::gpu::Surface m_surface;
    platform::gpu::Color m_clear_color;
    PixelSize m_fitted;
    LookBudget m_budget;
    std::optional<CrossfadePipeline> m_crossfade_pipeline;
    float m_fill_fraction { DEFAULT_SIZE_FRACTION };
    float m_brightness { 1.0f };
    // A full-size background pass is to be started; kept until its thread
    // has started.
    bool m_full_size_requested { true };
    StartWorker m_starter;
    Waker m_waker;
};

}
