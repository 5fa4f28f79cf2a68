/*
 * Renders the built-in badge in three steps. badge_image rasterises the embedded SVG once per
 * process, and badge_rect sizes and places it from the window and the drawing box.
 * BadgeRenderer::prepare then resamples the image to that whole-pixel rectangle, reserves budget
 * for it, uploads it and builds a quad of the same size. draw binds that quad and texture with the
 * texel pipeline, and it draws nothing until a prepare has succeeded.
 */
#include "core/src/renderer/svg/element/badge/badge.h"

#include <algorithm>
#include <cstddef>
#include <string_view>

#include <fmt/format.h>

#include "core/src/renderer/gpu/pipelines/saturate.h"
#include "core/src/svg/raster/raster.h"

namespace horavanta::core {

namespace embedded {
// Defined in the source that the build generates from badge.svg.
extern const unsigned char badge_svg_bytes[];
extern const std::size_t badge_svg_size;
}

namespace gpu = platform::gpu;

namespace {

constexpr std::uint32_t badge_width = 804;
constexpr std::uint32_t badge_height = 112;

}

Result<platform::svg::Pixmap> badge_image()
{
    // A function-local static is initialised once, on the first call. Its result, including a
    // failure, is returned to every later call as well.
    static const auto image = rasterize_to_fit(
        std::string_view(reinterpret_cast<const char*>(embedded::badge_svg_bytes), embedded::badge_svg_size),
        badge_width, badge_height);
    return image;
}

PixelRect badge_rect(PixelSize window, PixelSize scaled, PixelSize image)
{
    const auto window_width = static_cast<float>(window.width);
    const auto window_height = static_cast<float>(window.height);
    // Example for 1920 x 1080: 1080 × 0.019 = 20.52 gives 21 high, and 804 × 21 / 112 = 150.75
    // gives 151 wide. Then x = (1920 - 151) / 2 = 884.5, rounded to 885.
    const std::uint32_t height = std::max(1u, round_u32(std::min(window_width, window_height) * 0.019f));
    const std::uint32_t width = std::max(1u,
        round_u32(static_cast<float>(image.width) * static_cast<float>(height) / static_cast<float>(image.height)));
    const std::uint32_t x = round_u32((window_width - static_cast<float>(width)) * 0.5f);
    // The margin is the window height left outside the drawing box, and it is never negative. The
    // badge's centre sits a quarter of the margin above the bottom, halfway down the band below a
    // centred box. For 1080 - 972 = 108, y = 1080 - 27 - 10.5 = 1042.5, rounded to 1043.
    const float margin = std::max(0.0f, window_height - static_cast<float>(scaled.height));
    const std::uint32_t y = round_u32(window_height - margin * 0.25f - static_cast<float>(height) * 0.5f);
    return { saturate_i32(static_cast<float>(x)), saturate_i32(static_cast<float>(y)), width, height };
}

Status<> BadgeRenderer::prepare(const ElementContext& context)
{
    const auto image = badge_image();
    if (image.is_error())
        return error(fmt::format("Badge does not load: {}", image.error()));
    const auto rect = badge_rect(context.window_size, context.scaled_size, { image->width(), image->height() });
    auto pixmap = platform::svg::Pixmap::create(rect.width, rect.height);
    if (pixmap.is_error())
        return error("Badge has no size");
    pixmap->draw_pixmap(*image,
        platform::svg::Transform::scale(static_cast<double>(rect.width) / image->width(),
            static_cast<double>(rect.height) / image->height()),
        platform::svg::Filter::Bicubic, platform::svg::Blend::SourceOver, 1.0);
    // Every step that can fail, including the budget reservation, finishes before any member is
    // replaced. So a failed prepare leaves an earlier badge drawable.
    auto share = HV_TRY(TextureShare::reserve(context.budget, texture_bytes(rect.width, rect.height), "the badge"));
    auto texture = HV_TRY(upload_texture(context.device, context.queue, *pixmap, "Badge Texture"));
    texture.share = std::move(share);
    // Made at the size of its whole-pixel rectangle: it lands texel for pixel.
    auto vertices
        = HV_TRY(create_quad_buffer(context.device, texel_rect_vertices(rect, context.window_size), "Badge Vertices"));
    m_texture = std::move(texture);
    m_vertices = std::move(vertices);
    m_pipeline = context.pipelines.texel_pipeline;
    return Ok {};
}

void BadgeRenderer::release()
{
    m_texture.reset();
    m_vertices = {};
}

void BadgeRenderer::draw(gpu::RenderPass& pass) const
{
    // Draws nothing before a successful prepare or after release.
    if (!m_texture || !m_vertices)
        return;
    pass.set_pipeline(m_pipeline);
    // Binds the badge's own vertex buffer; draw_clock binds the shared quad buffer again before
    // the next element.
    pass.set_vertex_buffer(0, m_vertices);
    pass.set_bind_group(0, m_texture->bind_group);
    pass.draw_indexed(quad_index_count);
}

}
