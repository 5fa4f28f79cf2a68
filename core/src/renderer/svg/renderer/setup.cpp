/*
 * Turns a face source into a RendererSetup, and later into an SvgClockRenderer. create_renderer
 * turns away SWF and Lottie faces and reads a file face's text. setup_svg_renderer then evaluates
 * the first style, makes the window's GPU objects and pipelines, draws a first loading frame and
 * hands the start-up preparation to a worker, which answers through a StartupReceiver. The event
 * loop then calls RendererSetup::poll again and again: it draws loading frames until the answer
 * arrives, then writes the fitted quad, uploads the layer images and moves the GPU objects,
 * drawing, texts, style and waker into the new renderer.
 */
#include "core/src/renderer/svg/renderer/setup.h"

#include "core/src/renderer/gpu/setup/setup.h"
#include "core/src/view/face_file/face_file.h"
#include "core/src/view/local_time/local_time.h"
#include "platform/log/log.h"

namespace horavanta::core {

namespace gpu = platform::gpu;

namespace {

// The log target of every message here; it is also passed to create_window_gpu.
constexpr const char* target = "horavanta_core::renderer::svg::renderer";

}

gpu::Color clear_color_of(const ClockMetadata& metadata)
{
    // A face with no background colour clears to opaque black.
    if (!metadata.background)
        return { 0.0, 0.0, 0.0, 1.0 };
    const Rgb& color = *metadata.background;
    // Each 0–255 channel is scaled to 0–1 and alpha is always 1, so {255, 128, 0} gives {1.0,
    // about 0.502, 0.0, 1.0}.
    return { color.red / 255.0, color.green / 255.0, color.blue / 255.0, 1.0 };
}

RendererSetup::RendererSetup(StartupReceiver receiver, std::string drawing, LayerTexts texts, StyleState style,
    gpu::SurfaceConfiguration config, Timing timing, LoadingIndicator loading, SharedGpu gpu, gpu::Surface surface,
    gpu::Color clear_color, float fill_fraction, Waker waker)
    : m_receiver(std::move(receiver))
    , m_drawing(std::move(drawing))
    , m_texts(std::move(texts))
    , m_style(std::move(style))
    , m_config(config)
    , m_timing(timing)
    , m_loading(std::move(loading))
    , m_gpu(std::move(gpu))
    , m_surface(std::move(surface))
    , m_clear_color(clear_color)
    , m_fill_fraction(fill_fraction)
    , m_waker(std::move(waker))
{
}

SetupPoll RendererSetup::poll()
{
    // The receiver is empty once an answer has been taken. A spent set-up therefore keeps
    // reporting StillPreparing and never reports an error, so the caller must stop polling after
    // it gets a renderer or an error text.
    if (!m_receiver)
        return StillPreparing {};
    auto polled = m_receiver->try_receive();
    // Every poll with no answer calls m_loading.draw; only then does the window show progress.
    if (std::holds_alternative<NothingYet>(polled)) {
        m_loading.draw();
        return StillPreparing {};
    }
    // The receiver is dropped before the answer is looked at. Every outcome below, the errors
    // included, leaves the set-up spent, and the moves at the end can never run twice.
    m_receiver.reset();
    // The worker ended without sending anything.
    if (std::holds_alternative<SenderGone>(polled))
        return std::string("Renderer preparation panicked");
    auto& message = std::get<Result<PreparedRenderer>>(polled);
    if (message.is_error())
        return std::move(message).error();
    PreparedRenderer prepared = std::move(message).value();
    // Both timing calls come before the GPU uploads below, so whatever the startup timing reports
    // cannot include them.
    m_timing.mark("preview preparation");
    m_timing.total();

    // Sized from the surface configuration made at set-up, not from the window's current size; the
    // quad and the layer upload use the same size.
    const PixelSize window { m_config.width, m_config.height };
    if (auto written = write_fitted_quad(m_gpu.queue, *m_gpu.pipelines, prepared.fitted, window); written.is_error())
        return std::move(written).error();
    auto layers = upload_layer_images(
        m_gpu.device, m_gpu.queue, std::move(prepared.layer_images), { prepared.fitted, window });
    if (layers.is_error())
        return std::move(layers).error();
    // The members moved out here stay moved-from. That is only sound because the receiver was
    // reset above, so no later poll reaches this line.
    return std::make_unique<SvgClockRenderer>(SvgClockParts { std::move(m_gpu), std::move(m_surface), m_config,
        m_clear_color, std::move(m_drawing), std::move(m_texts), std::move(m_style), m_fill_fraction,
        std::move(layers).value(), std::move(prepared.renderers), prepared.fitted, std::move(prepared.budget),
        start_worker, std::move(m_waker) });
}

Result<RendererSetup> create_renderer(
    const FaceSource& face, const std::shared_ptr<RenderWindow>& window, const Settings& settings)
{
    // Only Svg faces go on; the other kinds return their error text before any file is read or GPU
    // object is made.
    switch (face.kind()) {
    case FaceKind::Swf:
        return error("SWF support requires the `swf` feature");
    case FaceKind::Lottie:
        return error("Lottie format not yet implemented");
    case FaceKind::Svg:
        break;
    }
    // A file face is read from disk; any other source is read as a BuiltinFace.
    if (const auto* file = std::get_if<FaceFile>(&face.source)) {
        HV_INFO(target, "Loading SVG file: {}", file->path);
        auto text = read_face_file(file->path);
        // The read error is wrapped, so a missing path gives "Failed to load SVG: No such file or
        // directory".
        if (text.is_error())
            return error(fmt::format("Failed to load SVG: {}", text.error()));
        HV_INFO(target, "SVG loaded: {} bytes", text->size());
        return setup_svg_renderer(window, *text, Settings(settings));
    }
    return setup_svg_renderer(window, std::get<BuiltinFace>(face.source).svg, Settings(settings));
}

Result<RendererSetup> setup_svg_renderer(
    const std::shared_ptr<RenderWindow>& window, std::string_view svg, const Settings& settings)
{
    HV_DEBUG(target, "Using SVG content: {} bytes", svg.size());
    // The name gives every timing line its "Startup: " prefix.
    Timing timing("Startup");
    HV_DEBUG(target, "Parsing metadata...");
    // This parses, frames and evaluates the style at the current local time. A failure returns
    // here, before any GPU work, so a bad face never asks for an adapter.
    FirstStyle first = HV_TRY(first_style(svg, settings, local_clock_time_now()));
    StyleState style = std::move(first.state);
    StyleChange change = std::move(first.change);
    const ClockMetadata& metadata = style.metadata;
    // metadata refers into style, so it is read only before style is moved into the RendererSetup
    // at the end.
    const gpu::Color clear_color = clear_color_of(metadata);

    if (metadata.elements.empty()) {
        HV_INFO(target, "No clock elements found in metadata - rendering as static SVG");
    } else {
        HV_INFO(target, "Found {} clock elements in metadata", metadata.elements.size());
        for (const ClockElement& element : metadata.elements)
            HV_DEBUG(target, "  - {}: {}", element.id, diagnostic_form(element.transform));
    }
    timing.mark("metadata parse");

    // The window's surface, device, queue and configuration; a failure here drops everything made
    // so far.
    WindowGpu window_gpu = HV_TRY(create_window_gpu(window, target));
    timing.mark("GPU initialisation");

    // The layers and glyphs need no GPU objects: they are rasterised while the
    // pipelines are made and the loading indicator draws its first frame. A
    // failure below drops the receiver, and with it the answer, without
    // waiting for the rasterising.
    const PixelSize window_size { window_gpu.config.width, window_gpu.config.height };
    auto ahead = start_startup_ahead(change.layers, change.svg, change.visible, window_size, change.fill_fraction);

    HV_DEBUG(target, "Creating render pipeline...");
    // The pipelines are made for the surface's own texture format.
    auto pipelines = create_pipelines(window_gpu.device, window_gpu.config.format);
    if (pipelines.is_error())
        return error(fmt::format("Failed to create pipelines: {}", pipelines.error()));
    HV_DEBUG(target, "Pipeline created");
    timing.mark("pipeline creation");

    // The pipelines are shared, not copied: the loading indicator, the preparation and the final
    // renderer all hold the same ClockPipelines.
    SharedGpu shared { window_gpu.device, window_gpu.queue,
        std::make_shared<const ClockPipelines>(std::move(pipelines).value()) };
    LoadingIndicator loading(shared.device, shared.queue, window_gpu.surface, shared.pipelines,
        LoadingIndicator::Clock::now(), window, window_gpu.config);
    // This first frame is drawn before returning, so loading_last_frame already has a value when
    // the set-up is handed to the caller.
    loading.draw();

    // change.visible is moved here, while change.svg and change.layers are still read at the
    // return below.
    StartupReceiver receiver = HV_TRY(start_renderer_preparation(change.layers, change.svg, std::move(change.visible),
        shared, window_size, change.fill_fraction, std::move(ahead)));
    // The window's redraw request wakes the event loop from any thread.
    Waker waker([window] { window->window()->request_redraw(); });
    // When the worker answers, this requests a redraw, which leads the event loop to poll again.
    receiver.on_answer(waker.handle());
    return RendererSetup(std::move(receiver), std::move(change.svg), std::move(change.layers), std::move(style),
        window_gpu.config, timing, std::move(loading), std::move(shared), std::move(window_gpu.surface), clear_color,
        change.fill_fraction, std::move(waker));
}

}
