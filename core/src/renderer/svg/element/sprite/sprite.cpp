#include "core/src/renderer/svg/element/sprite/sprite.h"

#include <algorithm>
#include <cmath>
#include <span>

#include <fmt/format.h>

#include "core/src/renderer/gpu/pipelines/saturate.h"
#include "core/src/renderer/svg/element/mod/frames.h"
#include "core/src/svg/raster/raster.h"
#include "platform/log/log.h"

namespace horavanta::core {

namespace gpu = platform::gpu;

namespace {

constexpr const char* sprite_target = "horavanta_core::renderer::svg::element::sprite";

}

std::array<float, 20> rotation_uniform(float degrees, DrawingPoint pivot, float aspect)
{
    // The 32-bit float nearest to -pi / 180: positive angles turn clockwise
    // on the screen, whose y points down. An angle that is no finite number
    // leaves the group unrotated.
    const float radians = finite_or_zero(degrees) * -0.017453292f;
    const float c = std::cos(radians);
    const float s = std::sin(radians);
    return {
        c, -s, 0, 0, //
        s, c, 0, 0,  //
        0, 0, 1, 0,  //
        0, 0, 0, 1,  //
        pivot.x, pivot.y, aspect, 0,
    };
}

Result<std::unique_ptr<RotateRenderer>> RotateRenderer::create(ClockElement element)
{
    const auto* rotate = std::get_if<ElementTransform::Rotate>(&element.transform.value);
    if (rotate == nullptr)
        return error(fmt::format("RotateRenderer requires Rotate transform, got {}", diagnostic_form(element.transform)));
    auto angle = rotate->angle_expr;
    auto center = rotate->center;
    return std::unique_ptr<RotateRenderer>(new RotateRenderer(std::move(element), std::move(angle), center));
}

RotateRenderer::RotateRenderer(ClockElement element, ValueExpression angle, std::optional<DrawingPoint> center)
    : m_element(std::move(element))
    , m_angle(std::move(angle))
    , m_center(center)
{
}

Status<> RotateRenderer::prepare(const ElementContext& context)
{
    const auto image
        = HV_TRY(render_element(context.tree, m_element.id, context.scaled_size.width, context.scaled_size.height));
    auto texture = HV_TRY(upload_texture(context.device, context.queue, image, fmt::format("{} Texture", m_element.id)));
    auto buffer = HV_TRY(context.device.create_buffer({ fmt::format("{} Transform Buffer", m_element.id),
        transform_uniform_size, gpu::BufferUsage::Uniform | gpu::BufferUsage::CopyDst }));
    auto bind_group = HV_TRY(context.device.create_bind_group({ fmt::format("{} Transform Bind Group", m_element.id),
        context.pipelines.transform_layout, { { 0, gpu::BufferBinding { buffer } } } }));

    const auto drawing = context.tree.size();
    m_pivot = m_center ? DrawingPoint { m_center->x / drawing.width, m_center->y / drawing.height }
                       : DrawingPoint { 0.5f, 0.5f };
    m_aspect = static_cast<float>(image.width()) / static_cast<float>(image.height());
    m_texture = std::move(texture);
    m_transform_buffer = std::move(buffer);
    m_transform_bind_group = std::move(bind_group);
    return Ok {};
}

void RotateRenderer::update(const gpu::Queue& queue, const ClockTime& time)
{
    if (!m_transform_buffer)
        return;
    const auto uniform = rotation_uniform(m_angle.number_at(time), m_pivot, m_aspect);
    if (const auto written = queue.write_buffer(m_transform_buffer, 0, std::as_bytes(std::span(uniform)));
        written.is_error())
        HV_WARN(sprite_target, "Element '{}' keeps its last angle: {}", m_element.id, written.error());
}

void RotateRenderer::draw(gpu::RenderPass& pass) const
{
    if (!m_texture || !m_transform_bind_group)
        return;
    constexpr std::uint32_t offsets[] = { 0 };
    pass.set_bind_group(0, m_texture->bind_group);
    pass.set_bind_group(1, m_transform_bind_group, offsets);
    pass.draw_indexed(quad_index_count);
}

bool RotateRenderer::is_animating() const { return m_angle.formula().reads_variable("millisecond"); }

std::uint32_t frame_index(float value, std::size_t frame_count)
{
    if (frame_count == 0)
        return 0;
    return static_cast<std::uint32_t>(std::min<std::size_t>(saturate_u32(value), frame_count - 1));
}

Result<std::unique_ptr<SpriteRenderer>> SpriteRenderer::create(ClockElement element)
{
    const auto* sprite = std::get_if<ElementTransform::Sprite>(&element.transform.value);
    if (sprite == nullptr)
        return error(fmt::format("SpriteRenderer requires Sprite transform, got {}", diagnostic_form(element.transform)));
    auto value = sprite->value_expr;
    auto frames = sprite->frames;
    return std::unique_ptr<SpriteRenderer>(new SpriteRenderer(std::move(element), std::move(value), std::move(frames)));
}

SpriteRenderer::SpriteRenderer(ClockElement element, ValueExpression value, std::string frames)
    : m_element(std::move(element))
    , m_value(std::move(value))
    , m_frames(std::move(frames))
{
}

Status<> SpriteRenderer::prepare(const ElementContext& context)
{
    HV_DEBUG(sprite_target, "Preparing sprite textures for element '{}'...", m_element.id);
    const std::uint32_t count = HV_TRY(find_frames(context.drawing, m_frames));
    // The new set replaces the old one only when complete, so a failure
    // part-way keeps every frame of the last good preparation.
    std::vector<TextureBinding> textures;
    textures.reserve(count);
    for (std::uint32_t i = 0; i < count; ++i) {
        HV_DEBUG(sprite_target, "  Rendering sprite texture for digit {}", i);
        auto image = render_element(context.tree, fmt::format("{}_{}", m_frames, i), context.scaled_size.width,
            context.scaled_size.height);
        if (image.is_error())
            return error(fmt::format("Failed to create sprite texture for digit {}: {}", i, image.error()));
        auto texture
            = upload_texture(context.device, context.queue, *image, fmt::format("{} Sprite {} Texture", m_element.id, i));
        if (texture.is_error())
            return error(fmt::format("Failed to create sprite texture for digit {}: {}", i, texture.error()));
        textures.push_back(std::move(texture).value());
    }
    HV_DEBUG(sprite_target, "  All sprite textures created successfully");
    m_frame_textures = std::move(textures);
    m_index = std::min<std::uint32_t>(m_index, count - 1);
    return Ok {};
}

void SpriteRenderer::update(const gpu::Queue&, const ClockTime& time)
{
    m_index = frame_index(m_value.number_at(time), m_frame_textures.size());
}

void SpriteRenderer::draw(gpu::RenderPass& pass) const
{
    if (m_index >= m_frame_textures.size())
        return;
    pass.set_bind_group(0, m_frame_textures[m_index].bind_group);
    pass.draw_indexed(quad_index_count);
}

}
