#include "core/src/renderer/svg/loading/loading.h"

#include <algorithm>
#include <cstring>
#include <optional>

#include "core/src/renderer/svg/loading/logo.h"
#include "core/src/svg/raster/raster.h"
#include "platform/log/log.h"
#include "platform/svg/svg.h"

namespace horavanta::core {

namespace gpu = platform::gpu;

namespace {

constexpr const char* target = "horavanta_core::renderer::svg::loading";
constexpr auto frame_interval = std::chrono::milliseconds(16);
constexpr gpu::Color background { 0.008, 0.008, 0.01, 1.0 };

// The quad of `part` of an image whose whole is centred at its own pixel
// size in the window, as fitted_quad_vertices places it.
QuadVertices part_quad_vertices(PixelSize image, PixelRect part, PixelSize window)
{
    const float width = static_cast<float>(std::max(1u, window.width));
    const float height = static_cast<float>(std::max(1u, window.height));
    const float sx = static_cast<float>(image.width) / width;
    const float sy = static_cast<float>(image.height) / height;
    const float left = -sx + 2.0f * static_cast<float>(part.left) / width;
    const float right = -sx + 2.0f * static_cast<float>(part.left + static_cast<std::int32_t>(part.width)) / width;
    const float top = sy - 2.0f * static_cast<float>(part.top) / height;
    const float bottom = sy - 2.0f * static_cast<float>(part.top + static_cast<std::int32_t>(part.height)) / height;
    return {
        left, bottom, 0, 0, 1,  //
        right, bottom, 0, 1, 1, //
        right, top, 0, 1, 0,    //
        left, top, 0, 0, 0,     //
    };
}

}

LoadingIndicator::LoadingIndicator(gpu::Device device, gpu::Queue queue, gpu::Surface surface,
    std::shared_ptr<const ClockPipelines> pipelines, PixelSize window_size, Clock::time_point start,
    std::shared_ptr<const RenderWindow> window, gpu::SurfaceConfiguration config)
    : m_window_size(window_size)
    , m_device(std::move(device))
    , m_queue(std::move(queue))
    , m_surface(std::move(surface))
    , m_pipelines(std::move(pipelines))
    , m_start(start)
    , m_window(std::move(window))
    , m_config(config)
{
}

void LoadingIndicator::draw(Clock::time_point now)
{
    if (m_last_frame && now - *m_last_frame < frame_interval)
        return;
    auto frame = m_surface.current_texture();
    if (frame.is_error()) {
        // A resize during start-up leaves the surface outdated; without a new
        // configuration the indicator would stand still until the clock came.
        auto size = m_window->size_in_pixels();
        if (size.width > 0 && size.height > 0) {
            gpu::SurfaceConfiguration config = m_config;
            config.width = size.width;
            config.height = size.height;
            if (m_surface.configure(m_device, config).has_value())
                m_config = config;
        }
        return;
    }
    if (auto drawn = draw_frame(frame->texture, now); drawn.is_error()) {
        HV_ERROR(target, "Loading indicator frame failed: {}", drawn.error());
        return;
    }
    HV_DEBUG(target, "Loading indicator frame presented");
    m_last_frame = now;
}

Status<> LoadingIndicator::draw_frame(const gpu::Texture& surface_texture, Clock::time_point now)
{
    const float angle = loading_angle(now - m_start);
    // The rings fill about the middle third of the logo's image: only that
    // part is rasterised, uploaded and drawn, where it lies in the whole,
    // which gives the same pixels for a ninth of the memory.
    auto image = rasterize_inked_part_to_fit(loading_logo(angle), std::max(1u, m_window_size.width),
        std::max(1u, m_window_size.height));
    // Only a window too small for a single pixel of the logo gets here; the
    // frame is then left out.
    if (image.is_error())
        return Ok {};
    const PixelSize whole { image->whole_width, image->whole_height };
    const PixelRect part { static_cast<std::int32_t>(image->left), static_cast<std::int32_t>(image->top),
        image->pixmap.width(), image->pixmap.height() };
    std::optional<platform::svg::Pixmap> shown = std::move(image->pixmap);

    const QuadVertices vertices = part_quad_vertices(whole, part, m_window_size);
    HV_TRY(m_queue.write_buffer(m_pipelines->vertex_buffer, 0, std::as_bytes(std::span(vertices))));
    TextureBinding logo = HV_TRY(upload_texture(m_device, m_queue, *shown, "Loading Indicator"));
    // The pixmap goes now that its texels are staged, not after the frame is
    // presented.
    shown.reset();

    const gpu::TextureView view = HV_TRY(surface_texture.create_view());
    gpu::CommandEncoder encoder = HV_TRY(m_device.create_command_encoder("Loading Encoder"));
    {
        gpu::RenderPass pass = encoder.begin_render_pass(
            { "Loading Render Pass", { { view, gpu::LoadOp::Clear, gpu::StoreOp::Store, background } } });
        pass.set_vertex_buffer(0, m_pipelines->vertex_buffer);
        pass.set_index_buffer(m_pipelines->index_buffer, gpu::IndexFormat::Uint16);
        pass.set_pipeline(m_pipelines->static_pipeline());
        pass.set_bind_group(0, logo.bind_group);
        pass.draw_indexed(quad_index_count);
        pass.end();
    }
    const gpu::CommandBuffer commands = HV_TRY(encoder.finish());
    HV_TRY(m_queue.submit(commands));
    HV_TRY(m_surface.present());
    return Ok {};
}

}
