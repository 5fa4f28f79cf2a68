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

// An offscreen draw of a tiny texture the way the logo is drawn, submitted
// without waiting: the software driver compiles its shaders for that draw
// while the first logo is made, not in the first frame. A failure leaves
// that to the first frame.
Status<> prime_logo_draw(
    const gpu::Device& device, const gpu::Queue& queue, const ClockPipelines& pipelines, gpu::TextureFormat format)
{
    const auto image = HV_TRY(platform::svg::Pixmap::create(1, 1));
    const TextureBinding texture = HV_TRY(upload_texture(device, queue, image, "Loading Primer Texture"));
    const gpu::Texture target = HV_TRY(
        device.create_texture({ "Loading Primer Target", { 1, 1 }, format, gpu::TextureUsage::RenderAttachment }));
    const gpu::TextureView view = HV_TRY(target.create_view());
    gpu::CommandEncoder encoder = HV_TRY(device.create_command_encoder("Loading Primer Encoder"));
    {
        gpu::RenderPass pass = encoder.begin_render_pass(
            { "Loading Primer Pass", { { view, gpu::LoadOp::Clear, gpu::StoreOp::Store, background } } });
        pass.set_vertex_buffer(0, pipelines.vertex_buffer);
        pass.set_index_buffer(pipelines.index_buffer, gpu::IndexFormat::Uint16);
        pass.set_pipeline(pipelines.static_pipeline());
        pass.set_bind_group(0, texture.bind_group);
        pass.draw_indexed(quad_index_count);
        pass.end();
    }
    return queue.submit(HV_TRY(encoder.finish()));
}

}

LoadingIndicator::LoadingIndicator(gpu::Device device, gpu::Queue queue, gpu::Surface surface,
    std::shared_ptr<const ClockPipelines> pipelines, Clock::time_point start,
    std::shared_ptr<const RenderWindow> window, gpu::SurfaceConfiguration config)
    : m_device(std::move(device))
    , m_queue(std::move(queue))
    , m_surface(std::move(surface))
    , m_pipelines(std::move(pipelines))
    , m_start(start)
    , m_window(std::move(window))
    , m_config(config)
{
    if (auto primed = prime_logo_draw(m_device, m_queue, *m_pipelines, m_config.format); primed.is_error())
        HV_DEBUG(target, "The first frame compiles its shaders itself: {}", primed.error());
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
            // The logo is fitted into the surface it is drawn on: a quad made
            // for the old size would stretch it.
            if (m_surface.configure(m_device, config).has_value()) {
                m_config = config;
                m_logo_made = false;
            }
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
    std::string text = loading_logo(loading_angle(now - m_start));
    // The logo stands still at first: its texture is made once for those
    // frames.
    if (!m_logo_made || text != m_logo_text) {
        m_logo.reset();
        m_logo_made = false;
        // The rings fill about the middle third of the logo's image: only
        // that part is rasterised, uploaded and drawn, where it lies in the
        // whole, which gives the same pixels for a ninth of the memory.
        const PixelSize window { m_config.width, m_config.height };
        auto image = rasterize_inked_part_to_fit(text, std::max(1u, window.width), std::max(1u, window.height));
        // Only a window too small for a single pixel of the logo fails here;
        // its frames are then left out. The pixmap goes once its texels are
        // staged, not after the frame is presented.
        if (image.has_value()) {
            const PixelSize whole { image->whole_width, image->whole_height };
            const PixelRect part { static_cast<std::int32_t>(image->left), static_cast<std::int32_t>(image->top),
                image->pixmap.width(), image->pixmap.height() };
            m_logo = ShownLogo { HV_TRY(upload_texture(m_device, m_queue, image->pixmap, "Loading Indicator")),
                part_quad_vertices(whole, window, part, whole) };
        }
        m_logo_text = std::move(text);
        m_logo_made = true;
    }
    if (!m_logo)
        return Ok {};
    HV_TRY(m_queue.write_buffer(m_pipelines->vertex_buffer, 0, std::as_bytes(std::span(m_logo->vertices))));
    const TextureBinding& logo = m_logo->texture;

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
