/*
 * Two element renderers, each following prepare, then update, then draw. RotateRenderer rasterizes
 * one part and turns it by an angle expression about a pivot. Each update rewrites its transform
 * uniform, and rewrites its quad vertices only when the turned bounding box changes.
 * SpriteRenderer rasterizes every numbered frame into its own texture and quad, and each update
 * picks one frame by a value expression. Both build new resources in locals before replacing their
 * members, so a failed prepare keeps the previous ones, while release empties them so that draw
 * records nothing.
 */
#include "core/src/renderer/svg/element/sprite/sprite.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <span>
#include <utility>

#include <fmt/format.h>

#include "core/src/renderer/gpu/pipelines/saturate.h"
#include "core/src/renderer/svg/element/mod/frames.h"
#include "core/src/svg/raster/raster.h"
#include "platform/log/log.h"

namespace horavanta::core {

namespace gpu = platform::gpu;

namespace {

constexpr const char* sprite_target = "horavanta_core::renderer::svg::element::sprite";

// A texel position within 0 to limit; NaN gives 0.
std::uint32_t texel_within(double position, std::uint32_t limit)
{
    // The negated comparison sends NaN, zero and negatives here, so a turned box that reaches past
    // the image edge is cut at 0, just as it is cut at limit above.
    if (!(position > 0))
        return 0;
    if (position >= limit)
        return limit;
    return static_cast<std::uint32_t>(position);
}

PixelRect part_rect(const FittedPart& part)
{
    // The part's offset inside the whole rasterized image, truncated to whole texels, with the
    // size of its pixmap.
    return { static_cast<std::int32_t>(part.left), static_cast<std::int32_t>(part.top), part.pixmap.width(),
        part.pixmap.height() };
}

}

// The four corners of part are rotated about pivot, in texels, and their bounding box is widened
// by one texel and clipped to image. At 0 degrees, part {10, 20, 4, 2} spans 10..14 by 20..22 and
// gives {9, 19, 6, 4}.
PixelRect turned_texels(PixelRect part, DrawingPoint pivot, float degrees, PixelSize image)
{
    // Degrees become radians, with the same non-finite guard as rotation_uniform.
    const double radians = static_cast<double>(finite_or_zero(degrees)) * 0.017453292519943295;
    const double c = std::cos(radians);
    const double s = std::sin(radians);
    const double x0 = part.left;
    const double y0 = part.top;
    const double x1 = x0 + part.width;
    const double y1 = y0 + part.height;
    constexpr double far = std::numeric_limits<double>::infinity();
    double left = far;
    double top = far;
    double right = -far;
    double bottom = -far;
    for (const auto& [x, y] : { std::pair { x0, y0 }, { x1, y0 }, { x1, y1 }, { x0, y1 } }) {
        // Clockwise on the screen, whose y points down.
        const double dx = x - pivot.x;
        const double dy = y - pivot.y;
        const double turned_x = pivot.x + dx * c - dy * s;
        const double turned_y = pivot.y + dx * s + dy * c;
        left = std::fmin(left, turned_x);
        top = std::fmin(top, turned_y);
        right = std::fmax(right, turned_x);
        bottom = std::fmax(bottom, turned_y);
    }
    // A texel more each way covers the shader's 32-bit rounding of the turn.
    const std::uint32_t l = texel_within(std::floor(left) - 1, image.width);
    const std::uint32_t t = texel_within(std::floor(top) - 1, image.height);
    const std::uint32_t r = texel_within(std::ceil(right) + 1, image.width);
    const std::uint32_t b = texel_within(std::ceil(bottom) + 1, image.height);
    // A box clipped wholly off one side collapses: a box left of the image gives l = r = 0, so the
    // result is empty.
    if (r <= l || b <= t)
        return {};
    return { static_cast<std::int32_t>(l), static_cast<std::int32_t>(t), r - l, b - t };
}

// Twenty floats: a 4x4 matrix, with the rotation in its upper-left 2x2 and identity elsewhere,
// followed by pivot x, pivot y, aspect and a zero pad.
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
    // The angle and center are copied out before element is moved into the renderer, because
    // rotate points into element.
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
    // Every resource is built into locals, and members are assigned only after the last HV_TRY, so
    // a failure leaves the previous texture, buffers and geometry in use.
    const auto part
        = HV_TRY(render_element_part(context.tree, m_element.id, context.scaled_size.width, context.scaled_size.height));
    // The share is reserved before the upload, so an element over budget fails before any texture
    // is created.
    auto share = HV_TRY(TextureShare::reserve(context.budget, texture_bytes(part.pixmap.width(), part.pixmap.height()),
        fmt::format("element '{}'", m_element.id)));
    auto texture
        = HV_TRY(upload_texture(context.device, context.queue, part.pixmap, fmt::format("{} Texture", m_element.id)));
    texture.share = std::move(share);
    auto buffer = HV_TRY(context.device.create_buffer({ fmt::format("{} Transform Buffer", m_element.id),
        transform_uniform_size, gpu::BufferUsage::Uniform | gpu::BufferUsage::CopyDst }));
    auto bind_group = HV_TRY(context.device.create_bind_group({ fmt::format("{} Transform Bind Group", m_element.id),
        context.pipelines.transform_layout, { { 0, gpu::BufferBinding { buffer } } } }));
    auto vertices = HV_TRY(context.device.create_buffer({ fmt::format("{} Vertices", m_element.id),
        sizeof(QuadVertices), gpu::BufferUsage::Vertex | gpu::BufferUsage::CopyDst }));

    const auto drawing = context.tree.size();
    // The center is in drawing units and becomes a fraction of the drawing. A center of (50, 30)
    // in a 100 by 60 drawing gives (0.5, 0.5), the same as no center.
    m_pivot = m_center ? DrawingPoint { m_center->x / drawing.width, m_center->y / drawing.height }
                       : DrawingPoint { 0.5f, 0.5f };
    m_part = part_rect(part);
    m_image = { part.whole_width, part.whole_height };
    m_placement = { context.fitted_size, context.window_size };
    // The shader turns in texels of its image; in the part's own
    // coordinates, with the part's aspect, the turn is the same.
    const float part_width = static_cast<float>(m_part.width);
    const float part_height = static_cast<float>(m_part.height);
    // The pivot moves from fractions of the whole image into fractions of the part. In a
    // 200-texel-wide image, pivot x 0.5 is texel 100, and a part at left 80 that is 40 wide gives
    // (100 - 80) / 40 = 0.5.
    m_part_pivot = { (m_pivot.x * static_cast<float>(m_image.width) - static_cast<float>(m_part.left)) / part_width,
        (m_pivot.y * static_cast<float>(m_image.height) - static_cast<float>(m_part.top)) / part_height };
    m_aspect = part_width / part_height;
    m_texture = std::move(texture);
    m_transform_buffer = std::move(buffer);
    m_transform_bind_group = std::move(bind_group);
    m_vertices = std::move(vertices);
    // Clearing the last reach makes the next update write the new vertex buffer even if the angle
    // has not changed.
    m_reach.reset();
    return Ok {};
}

void RotateRenderer::release()
{
    // With every GPU object gone, update returns early and draw records nothing until the next
    // prepare.
    m_texture.reset();
    m_transform_bind_group = {};
    m_transform_buffer = {};
    m_vertices = {};
    m_reach.reset();
}

void RotateRenderer::update(const gpu::Queue& queue, const ClockTime& time)
{
    // There is no buffer to write before any prepare or after release.
    if (!m_transform_buffer)
        return;
    // The uniform is written on every update; only the vertex write below can be skipped.
    const float degrees = m_angle.number_at(time);
    const auto uniform = rotation_uniform(degrees, m_part_pivot, m_aspect);
    if (const auto written = queue.write_buffer(m_transform_buffer, 0, std::as_bytes(std::span(uniform)));
        written.is_error())
        HV_WARN(sprite_target, "Element '{}' keeps its last angle: {}", m_element.id, written.error());

    // This pivot is in whole-image texels, which turned_texels works in, unlike the part-relative
    // pivot of the uniform.
    const DrawingPoint pivot { m_pivot.x * static_cast<float>(m_image.width),
        m_pivot.y * static_cast<float>(m_image.height) };
    const PixelRect reach = turned_texels(m_part, pivot, degrees, m_image);
    // A box that stays the same costs no vertex write.
    if (reach == m_reach)
        return;
    const auto vertices = region_quad_vertices(m_placement.fitted, m_placement.window, reach, m_part, m_image);
    // On failure m_reach keeps its old value, so the next update sees a difference and tries the
    // write again.
    if (const auto written = queue.write_buffer(m_vertices, 0, std::as_bytes(std::span(vertices))); written.is_error()) {
        HV_WARN(sprite_target, "Element '{}' keeps its last angle: {}", m_element.id, written.error());
        return;
    }
    m_reach = reach;
}

void RotateRenderer::draw(gpu::RenderPass& pass) const
{
    // Nothing is drawn until an update has stored a reach, or while the turned box lies wholly
    // outside the image.
    if (!m_texture || !m_transform_bind_group || !m_reach || m_reach->width == 0 || m_reach->height == 0)
        return;
    // A single offset of 0 for the transform bind group.
    constexpr std::uint32_t offsets[] = { 0 };
    pass.set_vertex_buffer(0, m_vertices);
    pass.set_bind_group(0, m_texture->bind_group);
    pass.set_bind_group(1, m_transform_bind_group, offsets);
    pass.draw_indexed(quad_index_count);
}

// An angle that reads the millisecond changes between seconds, so only such an angle asks for a
// frame every 16 ms.
bool RotateRenderer::is_animating() const { return m_angle.formula().reads_variable("millisecond"); }

// The saturated value is clamped to frame_count - 1, so with 10 frames a value of 12.7 picks frame
// 9. With no frames the result is 0, which draw then skips.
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
    // The value and frames are copied out before element moves, because sprite points into it.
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
    // count is at least 1, since both routes of find_frames fail when the prefix has no frames.
    const std::uint32_t count = HV_TRY(find_frames(context.frames, context.drawing, m_frames));
    // The new set replaces the old one only when complete, so a failure
    // part-way keeps every frame of the last good preparation.
    std::vector<Frame> frames;
    frames.reserve(count);
    for (std::uint32_t i = 0; i < count; ++i) {
        HV_DEBUG(sprite_target, "  Rendering sprite texture for digit {}", i);
        // The lambda gives each HV_TRY one frame to return from, so the failure can be wrapped
        // with its frame number below.
        auto frame = [&]() -> Result<Frame> {
            const auto part = HV_TRY(render_element_part(context.tree, fmt::format("{}_{}", m_frames, i),
                context.scaled_size.width, context.scaled_size.height));
            auto share = HV_TRY(TextureShare::reserve(context.budget,
                texture_bytes(part.pixmap.width(), part.pixmap.height()),
                fmt::format("frame {} of element '{}'", i, m_element.id)));
            auto texture = HV_TRY(upload_texture(
                context.device, context.queue, part.pixmap, fmt::format("{} Sprite {} Texture", m_element.id, i)));
            texture.share = std::move(share);
            auto vertices = HV_TRY(create_quad_buffer(context.device,
                part_quad_vertices(context.fitted_size, context.window_size, part_rect(part),
                    { part.whole_width, part.whole_height }),
                fmt::format("{} Sprite {} Vertices", m_element.id, i)));
            return Frame { std::move(texture), std::move(vertices) };
        }();
        if (frame.is_error())
            return error(fmt::format("Failed to create sprite texture for digit {}: {}", i, frame.error()));
        frames.push_back(std::move(frame).value());
    }
    HV_DEBUG(sprite_target, "  All sprite textures created successfully");
    m_frame_textures = std::move(frames);
    // This keeps the old index inside the new set, which may be smaller, until the next update.
    // count - 1 cannot wrap because count is at least 1.
    m_index = std::min<std::uint32_t>(m_index, count - 1);
    return Ok {};
}

// After this, update sets index 0, and draw skips it because the set is empty.
void SpriteRenderer::release() { m_frame_textures.clear(); }

void SpriteRenderer::update(const gpu::Queue&, const ClockTime& time)
{
    m_index = frame_index(m_value.number_at(time), m_frame_textures.size());
}

void SpriteRenderer::draw(gpu::RenderPass& pass) const
{
    // This covers the time between release and the next prepare, when the set is empty.
    if (m_index >= m_frame_textures.size())
        return;
    const Frame& frame = m_frame_textures[m_index];
    pass.set_vertex_buffer(0, frame.vertices);
    pass.set_bind_group(0, frame.texture.bind_group);
    pass.draw_indexed(quad_index_count);
}

}
