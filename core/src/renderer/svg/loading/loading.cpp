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

// The rectangle of `image` outside which every pixel is fully transparent,
// grown by one transparent pixel where the image has room, so that a
// filtering sampler reads the same at its edges; empty for an image that
// shows nothing.
PixelRect visible_part(const platform::svg::Pixmap& image)
{
    const std::uint32_t width = image.width();
    const std::uint32_t height = image.height();
    const auto bytes = image.bytes();
    std::uint32_t left = width;
    std::uint32_t top = height;
    std::uint32_t right = 0;
    std::uint32_t bottom = 0;
    for (std::uint32_t row = 0; row < height; ++row) {
        const auto* pixels = reinterpret_cast<const std::uint32_t*>(bytes.data() + row * image.stride());
        std::uint32_t first = 0;
        while (first < width && pixels[first] == 0)
            ++first;
        if (first == width)
            continue;
        std::uint32_t last = width - 1;
        while (pixels[last] == 0)
            --last;
        left = std::min(left, first);
        right = std::max(right, last + 1);
        top = std::min(top, row);
        bottom = row + 1;
    }
    if (left >= right)
        return {};
    left = left > 0 ? left - 1 : 0;
    top = top > 0 ? top - 1 : 0;
    right = std::min(right + 1, width);
    bottom = std::min(bottom + 1, height);
    return { static_cast<std::int32_t>(left), static_cast<std::int32_t>(top), right - left, bottom - top };
}

// The pixels of `part` (inside the image) as an image of their own.
Result<platform::svg::Pixmap> copy_part(const platform::svg::Pixmap& image, PixelRect part)
{
    auto copy = HV_TRY(platform::svg::Pixmap::create(part.width, part.height));
    const auto from = image.bytes();
    const auto to = copy.bytes();
    for (std::uint32_t row = 0; row < part.height; ++row)
        std::memcpy(to.data() + row * copy.stride(),
            from.data() + (part.top + row) * image.stride() + std::size_t { static_cast<std::uint32_t>(part.left) } * 4,
            copy.stride());
    return copy;
}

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
    // part is uploaded and drawn, where it lies in the whole, which gives the
    // same pixels for a ninth of the texture and staging memory.
    PixelSize whole;
    PixelRect part;
    std::optional<platform::svg::Pixmap> shown;
    {
        auto image = rasterize_to_fit(loading_logo(angle), std::max(1u, m_window_size.width),
            std::max(1u, m_window_size.height));
        // Only a window too small for a single pixel of the logo gets here;
        // the frame is then left out.
        if (image.is_error())
            return Ok {};
        whole = { image->width(), image->height() };
        part = visible_part(*image);
        if (part.width == 0)
            part = { 0, 0, whole.width, whole.height };
        shown = HV_TRY(copy_part(*image, part));
    }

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
