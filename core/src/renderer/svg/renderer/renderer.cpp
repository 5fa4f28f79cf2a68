#include "core/src/renderer/svg/renderer/renderer.h"

#include <functional>

#include "core/src/renderer/gpu/setup/setup.h"
#include "core/src/renderer/svg/element/glyph/glyph.h"
#include "core/src/renderer/svg/element/mod/frames.h"
#include "core/src/svg/raster/raster.h"
#include "core/src/timing/timing.h"
#include "platform/log/log.h"

namespace horavanta::core {

namespace gpu = platform::gpu;

namespace {

constexpr const char* target = "horavanta_core::renderer::svg::renderer";
constexpr auto frame_interval = std::chrono::milliseconds(16);

// The answer of a pending job, once it came: the receiver is then dropped.
// A job that ended without one is dropped silently, an error text is logged
// as a warning with `warning`.
template<typename T>
std::optional<T> take_answer(std::optional<OneShotReceiver<Result<T>>>& receiver, fmt::format_string<std::string&> warning)
{
    auto polled = receiver->try_receive();
    if (std::holds_alternative<NothingYet>(polled))
        return std::nullopt;
    receiver.reset();
    auto* answer = std::get_if<Result<T>>(&polled);
    if (answer == nullptr)
        return std::nullopt;
    if (answer->is_error()) {
        HV_WARN(target, warning, answer->error());
        return std::nullopt;
    }
    return std::move(*answer).value();
}

// Whether a job has answered; for an abandoned one, whose answer is
// dropped, whether it has ended.
template<typename T>
bool answered(const std::optional<OneShotReceiver<T>>& job)
{
    return job && job->answered();
}

// Abandons a pending job, which is then watched until it ends; its end
// calls `wake`, since another job of its kind may wait for it.
template<typename T>
void abandon(std::optional<OneShotReceiver<T>>& receiver, std::optional<OneShotReceiver<T>>& abandoned,
    std::function<void()> wake)
{
    if (!receiver)
        return;
    receiver->abandon(std::move(wake));
    abandoned = std::move(receiver);
    receiver.reset();
}

// Whether a job of a kind may start: the one abandoned before has ended,
// and is forgotten, or there is none.
template<typename T>
bool may_start(std::optional<OneShotReceiver<T>>& abandoned)
{
    if (answered(abandoned))
        abandoned.reset();
    return !abandoned;
}

}

SvgClockRenderer::SvgClockRenderer(SvgClockParts parts)
    : m_drawing(std::move(parts.drawing))
    , m_layers(std::move(parts.layers))
    , m_renderers(std::move(parts.renderers))
    , m_texts(std::move(parts.texts))
    , m_style(std::move(parts.style))
    , m_config(parts.config)
    , m_pass_started(Clock::now())
    , m_last_frame(m_pass_started)
    , m_gpu(std::move(parts.gpu))
    , m_surface(std::move(parts.surface))
    , m_clear_color(parts.clear_color)
    , m_fitted(parts.fitted)
    , m_budget(parts.budget ? std::move(parts.budget) : TextureBudget::for_look())
    , m_fill_fraction(parts.fill_fraction)
    , m_starter(std::move(parts.starter))
    , m_waker(std::move(parts.waker))
{
}

PixelSize SvgClockRenderer::full_size() const { return scaled_size(m_config.width, m_config.height, m_fill_fraction); }

Result<LayerTextures> SvgClockRenderer::upload_layers(LayerImages&& images, PixelSize fitted) const
{
    return upload_layer_images(m_gpu.device, m_gpu.queue, std::move(images), { fitted, window_size() });
}

void SvgClockRenderer::follow_style(const ClockTime& time, Clock::time_point now)
{
    if (m_crossfade && m_crossfade->finished(now))
        m_crossfade.reset();

    if (m_style_receiver)
        take_prepared_style(now);

    if (!m_crossfade && !style_pending()) {
        auto changed = update_style(m_style, time);
        if (changed.is_error()) {
            HV_WARN(target, "The clock keeps its look: {}", changed.error());
        } else if (changed.value()) {
            HV_INFO(target, "The style of the clock changed, drawing it again");
            m_unstarted_style = std::move(*changed.value());
        }
    }
    if (m_unstarted_style && may_start(m_abandoned_style))
        start_style_preparation(now);

    if (m_full_size_requested && may_start(m_abandoned_background)) {
        const PixelSize full = full_size();
        HV_DEBUG(target, "Rendering full size background {}x{}...", full.width, full.height);
        auto started = start_full_size_background(m_texts, full, m_starter);
        if (started) {
            m_full_size_requested = false;
            m_background_receiver.emplace(std::move(started).value());
            m_background_receiver->on_answer(m_waker.handle());
            m_pass_started = now;
        } else {
            // Nothing else asks for it again: the preview layers would stay
            // until the next resize or look.
            m_background_receiver.reset();
            HV_WARN(target, "The full size background waits for a worker thread: {}", started.error());
        }
    }

    if (m_background_receiver)
        take_full_size_background(now);
}

void SvgClockRenderer::start_style_preparation(Clock::time_point now)
{
    // The evaluation that found the change has already stored its values:
    // a change dropped here would not be seen again until they change anew.
    auto started
        = core::start_style_preparation(*m_unstarted_style, m_gpu, window_size(), m_starter, m_budget);
    if (started.is_error()) {
        HV_WARN(target, "The new style waits for a worker thread: {}", started.error());
        return;
    }
    m_unstarted_style.reset();
    m_style_receiver.emplace(std::move(started).value());
    m_style_receiver->on_answer(m_waker.handle());
    m_pass_started = now;
}

void SvgClockRenderer::take_prepared_style(Clock::time_point now)
{
    auto prepared = take_answer(m_style_receiver, "The clock keeps its look: {}");
    if (!prepared)
        return;
    auto layers = upload_layers(std::move(prepared->layer_images), prepared->fitted);
    if (layers.is_error()) {
        HV_WARN(target, "The clock keeps its look: {}", layers.error());
        return;
    }
    swap_in(std::move(*prepared), std::move(layers).value(), now);
}

void SvgClockRenderer::swap_in(PreparedStyle prepared, LayerTextures layers, Clock::time_point now)
{
    LayerTextures old_layers = std::exchange(m_layers, std::move(layers));
    ElementRenderers old_renderers = std::exchange(m_renderers, std::move(prepared.renderers));
    m_crossfade.reset();
    if (prepared.fade && prepared.fitted == m_fitted) {
        if (!m_crossfade_pipeline) {
            auto pipeline = create_crossfade_pipeline(m_gpu.device, m_config.format);
            if (pipeline)
                m_crossfade_pipeline = std::move(pipeline).value();
            else
                HV_ERROR(target, "The old style cannot fade out: {}", pipeline.error());
        }
        if (m_crossfade_pipeline) {
            // It starts now, after the new look's uploads, not when the frame
            // began: its first part would be lost otherwise.
            auto crossfade = Crossfade::create(m_gpu.device, *m_crossfade_pipeline, std::move(old_layers),
                std::move(old_renderers), *prepared.fade, m_config.width, m_config.height, m_config.format,
                Crossfade::Clock::now());
            if (crossfade) {
                m_crossfade.emplace(std::move(crossfade).value());
                HV_DEBUG(target, "The old style fades out in {}", format_duration(m_crossfade->duration()));
            } else {
                HV_ERROR(target, "The old style cannot fade out: {}", crossfade.error());
            }
        }
    }
    m_drawing = std::move(prepared.svg);
    m_texts = std::move(prepared.layers);
    m_fitted = prepared.fitted;
    m_fill_fraction = prepared.fill_fraction;
    if (prepared.budget)
        m_budget = std::move(prepared.budget);
    abandon(m_background_receiver, m_abandoned_background, m_waker.handle());
    m_full_size_requested = false;
    if (auto written = write_fitted_quad(m_gpu.queue, *m_gpu.pipelines, m_fitted, window_size()); written.is_error())
        HV_ERROR(target, "The clock is not placed anew: {}", written.error());
    HV_INFO(target, "New style drawn in {}", format_duration(now - m_pass_started));
}

void SvgClockRenderer::take_full_size_background(Clock::time_point now)
{
    auto images = take_answer(m_background_receiver, "Full size background failed: {}");
    if (!images)
        return;
    // Each full-size image takes over the share its preview was counted
    // with; one without a preview is counted now.
    for (std::size_t i = 0; i < images->size(); ++i) {
        auto& image = (*images)[i];
        if (!image)
            continue;
        const std::uint64_t bytes = texture_bytes(image->pixels.width(), image->pixels.height());
        const bool previewed = i < m_layers.size() && m_layers[i] && m_layers[i]->binding.share.bytes() >= bytes;
        auto share = previewed ? Result<TextureShare>(m_layers[i]->binding.share)
                               : TextureShare::reserve(m_budget, bytes, fmt::format("layer {}", i));
        if (share.is_error()) {
            HV_WARN(target, "Full size background failed: {}", share.error());
            return;
        }
        image->share = std::move(share).value();
    }
    // The previews stay until the full-size textures are made, so that a
    // failed upload leaves them on the screen; the budget still counts each
    // layer once, as both hold one share. Not asked for again: it would
    // fail the same way at every frame.
    auto layers = upload_layers(std::move(*images), m_fitted);
    if (layers.is_error()) {
        HV_WARN(target, "Full size background failed: {}", layers.error());
        return;
    }
    m_layers = std::move(layers).value();
    HV_INFO(target, "Full size background ready {} after the preview", format_duration(now - m_pass_started));
}

void SvgClockRenderer::update_elements(const ClockTime& time)
{
    for (auto& renderer : m_renderers)
        renderer->update(m_gpu.queue, time);
    if (m_crossfade) {
        for (auto& renderer : m_crossfade->old_elements())
            renderer->update(m_gpu.queue, time);
    }
}

Status<> SvgClockRenderer::record_frame(gpu::CommandEncoder& encoder, const gpu::TextureView& view, Clock::time_point now)
{
    const QuadPlacement placement { m_fitted, window_size() };
    draw_clock(encoder, view, *m_gpu.pipelines, m_clear_color, m_layers, m_renderers, placement);
    if (m_crossfade && m_crossfade_pipeline) {
        const ClockPipelines& pipelines = *m_gpu.pipelines;
        const gpu::Color clear = m_clear_color;
        // The old look fades only where its fitted size is the current one.
        DrawClock old_clock = [&pipelines, clear, placement](gpu::CommandEncoder& old_encoder,
                                  const gpu::TextureView& old_view, const LayerTextures& layers,
                                  const ElementRenderers& renderers) {
            draw_clock(old_encoder, old_view, pipelines, clear, layers, renderers, placement);
        };
        HV_TRY(m_crossfade->draw(encoder, m_gpu.queue, view, *m_crossfade_pipeline, old_clock, now));
    }
    if (m_dim_pass)
        m_dim_pass->draw(encoder, view, m_brightness);
    return Ok {};
}

void SvgClockRenderer::render(const ClockTime& time)
{
    const Clock::time_point now = Clock::now();
    follow_style(time, now);
    m_last_frame = now;

    auto frame = m_surface.current_texture();
    if (frame.is_error()) {
        (void)m_surface.configure(m_gpu.device, m_config);
        return;
    }
    update_elements(time);

    auto drawn = [&]() -> Status<> {
        const gpu::TextureView view = HV_TRY(frame->texture.create_view());
        gpu::CommandEncoder encoder = HV_TRY(m_gpu.device.create_command_encoder("SvgClock Render Encoder"));
        HV_TRY(record_frame(encoder, view, now));
        const gpu::CommandBuffer commands = HV_TRY(encoder.finish());
        HV_TRY(m_gpu.queue.submit(commands));
        return m_surface.present();
    }();
    if (drawn.is_error())
        HV_ERROR(target, "The clock frame was not drawn: {}", drawn.error());
}

void SvgClockRenderer::resize(std::uint32_t width, std::uint32_t height)
{
    if (width == 0 || height == 0)
        return;
    if (width == m_config.width && height == m_config.height) {
        HV_DEBUG(target, "Resize to unchanged size {}x{} - skipped", width, height);
        return;
    }
    if (auto fits = check_window_size({ width, height }, m_gpu.device.limits()); fits.is_error()) {
        HV_WARN(target, "The clock keeps its size: {}", fits.error());
        return;
    }
    Timing timing("Resize");
    // The preparations for the old size are abandoned: each stops at its
    // next step, and its like is started again once it has ended. A change
    // whose look was being prepared is evaluated afresh; otherwise the
    // style is evaluated again and prepared only where it changed, since
    // what follows makes the look at the new size.
    if (m_style_receiver || m_unstarted_style)
        m_style.last_values.reset();
    else
        m_style.evaluate_again = true;
    abandon(m_style_receiver, m_abandoned_style, m_waker.handle());
    m_unstarted_style.reset();
    m_crossfade.reset();
    abandon(m_background_receiver, m_abandoned_background, m_waker.handle());

    m_config.width = width;
    m_config.height = height;
    if (auto configured = m_surface.configure(m_gpu.device, m_config); configured.is_error())
        HV_WARN(target, "The surface is not configured for {}x{}: {}", width, height, configured.error());

    // The elements are made again from the drawing: where it does not
    // parse, they and the layers keep what they have, drawn as at the old
    // size, rather than vanish.
    auto tree = parse_svg_tree(m_drawing);
    if (tree.is_error()) {
        HV_WARN(target, "Failed to parse SVG on resize: {}", tree.error());
        return;
    }

    // The old size's textures go before the new ones are made, so that the
    // look's budget counts one of them at a time; nothing is drawn meanwhile.
    m_layers.clear();
    for (auto& renderer : m_renderers)
        renderer->release();

    const PixelSize full = full_size();
    if (auto fitted = fitted_size(m_texts, full); fitted)
        m_fitted = *fitted;
    auto layers = [&]() -> Result<LayerTextures> {
        auto images = HV_TRY(rasterize_layers(m_texts, preview_size(full)));
        HV_TRY(count_at_full_size(images, m_fitted, m_budget));
        return upload_layers(std::move(images), m_fitted);
    }();
    if (layers)
        m_layers = std::move(layers).value();
    else
        HV_WARN(target, "The layers have no images until the full size background: {}", layers.error());
    m_full_size_requested = true;
    timing.mark("background preview");

    auto pipelines = create_pipelines(m_gpu.device, m_config.format);
    if (pipelines)
        m_gpu.pipelines = std::make_shared<const ClockPipelines>(std::move(pipelines).value());
    else
        HV_ERROR(target, "The clock keeps its pipelines: {}", pipelines.error());
    if (auto written = write_fitted_quad(m_gpu.queue, *m_gpu.pipelines, m_fitted, window_size()); written.is_error())
        HV_ERROR(target, "The clock is not placed anew: {}", written.error());

    GlyphSetCache glyph_sets;
    const auto frames = frame_index_for(m_drawing, m_style.metadata.elements);
    const ElementContext context { m_gpu.device, m_gpu.queue, *m_gpu.pipelines, m_drawing, *tree, glyph_sets,
        window_size(), full, m_fitted, nullptr, m_budget, frames ? &*frames : nullptr };
    for (auto& renderer : m_renderers) {
        if (auto prepared = renderer->prepare(context); prepared.is_error())
            HV_WARN(target, "Failed to re-prepare renderer on resize: {}", prepared.error());
    }
    timing.mark("element renderers");
    timing.total();
}

bool SvgClockRenderer::answer_waiting() const
{
    return answered(m_style_receiver) || answered(m_background_receiver)
        // A job that waits for an abandoned one of its kind may start.
        || (m_unstarted_style && answered(m_abandoned_style))
        || (m_full_size_requested && answered(m_abandoned_background));
}

std::optional<ViewRenderer::Instant> SvgClockRenderer::next_redraw() const
{
    // A new look or the full-size layers are drawn as soon as they are
    // ready, not at the next tick: a style that follows the time would
    // otherwise show the second before the one its elements show.
    if (answer_waiting())
        return m_last_frame;
    if (m_crossfade)
        return m_last_frame + frame_interval;
    for (const auto& renderer : m_renderers) {
        if (renderer->is_animating())
            return m_last_frame + frame_interval;
    }
    return std::nullopt;
}

void SvgClockRenderer::set_brightness(float brightness)
{
    // A NaN would reach the dim pass's blend constant.
    if (std::isnan(brightness))
        return;
    m_brightness = brightness;
    if (brightness < 1.0f && !m_dim_pass) {
        auto dim = DimPass::create(m_gpu.device, m_config.format);
        if (dim)
            m_dim_pass.emplace(std::move(dim).value());
        else
            HV_ERROR(target, "The clock cannot be dimmed: {}", dim.error());
    }
}

}
