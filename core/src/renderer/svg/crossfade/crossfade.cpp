/*
 * Builds and records the GPU work for a style-change crossfade and for night dimming.
 * Crossfade::create makes an offscreen frame of the window's size and a 16-byte opacity uniform,
 * and binds both through the shared CrossfadePipeline's layout. Each Crossfade::draw renders the
 * old look into that frame through the caller's DrawClock, writes the current opacity, and
 * composites the frame over the target with premultiplied-alpha blending. DimPass has no texture
 * or bind group; its blend state scales the colour already in the target by a constant set for
 * each pass. Both passes use one vertex-less triangle pipeline built by a shared helper.
 */
#include "core/src/renderer/svg/crossfade/crossfade.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <span>

#include "core/src/renderer/gpu/pipelines/saturate.h"
#include "core/src/renderer/svg/crossfade/crossfade.glsl.h"
#include "core/src/renderer/svg/crossfade/dim_pass.glsl.h"

namespace horavanta::core {

namespace gpu = platform::gpu;

namespace {

// A pipeline that draws one full-window triangle from the vertex index.
Result<gpu::RenderPipeline> create_triangle_pipeline(const gpu::Device& device, const std::string& name,
    const gpu::ShaderCode& code, std::vector<gpu::BindGroupLayout> layouts, gpu::ColorTargetState target)
{
    const auto module = HV_TRY(device.create_shader_module({ name + " Shader", code }));
    const auto layout = HV_TRY(device.create_pipeline_layout({ name + " Pipeline Layout", std::move(layouts) }));
    gpu::RenderPipelineDescriptor descriptor;
    descriptor.label = name + " Pipeline";
    descriptor.layout = layout;
    // The vertex stage takes no vertex buffers. The shader builds the triangle from the vertex
    // index, which is why both passes call draw(3) with nothing bound.
    descriptor.vertex = { module, "vs_main", {} };
    // Culling is off, so the triangle's winding cannot make it disappear.
    descriptor.primitive = { gpu::PrimitiveTopology::TriangleList, gpu::FrontFace::Ccw, gpu::CullMode::None };
    descriptor.fragment = gpu::FragmentState { module, "fs_main", { target } };
    return device.create_render_pipeline(descriptor);
}

}

Result<CrossfadePipeline> create_crossfade_pipeline(const gpu::Device& device, gpu::TextureFormat format)
{
    CrossfadePipeline crossfade;
    // Binding 0 is the old frame's texture and binding 1 the opacity uniform. The fragment stage
    // reads both, matching the bind group made in Crossfade::create.
    crossfade.layout = HV_TRY(device.create_bind_group_layout({ "Crossfade Layout",
        { { 0, gpu::ShaderStage::Fragment, gpu::TextureBinding { false } },
            { 1, gpu::ShaderStage::Fragment, gpu::UniformBufferBinding { false, 0 } } } }));
    crossfade.pipeline = HV_TRY(create_triangle_pipeline(device, "Crossfade", shaders::crossfade_shader,
        { crossfade.layout }, { format, gpu::BlendState::premultiplied_alpha(), gpu::ColorWrite::All }));
    return crossfade;
}

Result<Crossfade> Crossfade::create(const gpu::Device& device, const CrossfadePipeline& pipeline,
    LayerTextures old_layers, ElementRenderers old_elements, std::chrono::milliseconds fade, std::uint32_t width,
    std::uint32_t height, gpu::TextureFormat format, Clock::time_point start)
{
    Crossfade crossfade;
    crossfade.m_old_frame = HV_TRY(device.create_texture({ "Crossfade Old Frame", { width, height }, format,
        gpu::TextureUsage::TextureBinding | gpu::TextureUsage::RenderAttachment }));
    crossfade.m_old_frame_view = HV_TRY(crossfade.m_old_frame.create_view());
    // 16 bytes holds the four floats that draw writes; the opacity is repeated in each of them.
    crossfade.m_opacity_buffer = HV_TRY(device.create_buffer(
        { "Crossfade Opacity", 16, gpu::BufferUsage::Uniform | gpu::BufferUsage::CopyDst }));
    crossfade.m_bind_group = HV_TRY(device.create_bind_group({ "Crossfade Bind Group", pipeline.layout,
        { { 0, crossfade.m_old_frame_view }, { 1, gpu::BufferBinding { crossfade.m_opacity_buffer } } } }));
    crossfade.m_start = start;
    // A fade in milliseconds too long to count in nanoseconds saturates to the nanosecond maximum
    // instead of overflowing.
    crossfade.m_duration = saturate_nanoseconds(fade);
    crossfade.m_old_layers = std::move(old_layers);
    crossfade.m_old_elements = std::move(old_elements);
    return crossfade;
}

float Crossfade::opacity(Clock::time_point now) const
{
    // A zero or negative duration hides the old look at once, and this guard also avoids dividing
    // by zero below.
    if (m_duration <= std::chrono::nanoseconds::zero())
        return 0.0f;
    // Example: 750 ms into a 1500 ms fade gives 1 - 0.75 / 1.5 = 0.5. A time before the start
    // would go above 1 and one past the end below 0; both are clamped.
    const float left = 1.0f - seconds_f32(now - m_start) / seconds_f32(m_duration);
    return std::clamp(left, 0.0f, 1.0f);
}

Status<> Crossfade::draw(gpu::CommandEncoder& encoder, const gpu::Queue& queue, const gpu::TextureView& target,
    const CrossfadePipeline& pipeline, const DrawClock& draw_clock, Clock::time_point now) const
{
    // The old look is drawn again every frame, so its elements keep moving while they fade. It
    // must be recorded before the composite pass that samples the frame.
    draw_clock(encoder, m_old_frame_view, m_old_layers, m_old_elements);
    const float value = opacity(now);
    const std::array<float, 4> opacity_vector { value, value, value, value };
    // Queue writes take effect before any command buffer submitted after them, so the pass
    // recorded below reads this frame's opacity.
    HV_TRY(queue.write_buffer(m_opacity_buffer, 0, std::as_bytes(std::span(opacity_vector))));
    auto pass = encoder.begin_render_pass(
        { "Crossfade Render Pass", { { target, gpu::LoadOp::Load, gpu::StoreOp::Store, {} } } });
    pass.set_pipeline(pipeline.pipeline);
    pass.set_bind_group(0, m_bind_group);
    pass.draw(3);
    pass.end();
    return Ok {};
}

float dim_factor(float brightness, bool is_srgb)
{
    const float factor = std::max(brightness, 0.0f);
    // Example: brightness 0.3 on an sRGB target gives 0.3^2.2 ≈ 0.0707, a linear factor that
    // leaves about 0.3 of the stored value. A negative brightness becomes 0 on either kind of
    // target.
    return is_srgb ? std::pow(factor, 2.2f) : factor;
}

Result<DimPass> DimPass::create(const gpu::Device& device, gpu::TextureFormat format)
{
    gpu::BlendState blend;
    // Colour = source × 0 + destination × constant. The shader's output is discarded, and the
    // blend constant set in draw does all the scaling.
    blend.color = { gpu::BlendFactor::Zero, gpu::BlendFactor::Constant, gpu::BlendOperation::Add };
    // Alpha = destination × 1, so the target's alpha survives; the Color-only write mask below
    // also leaves it untouched.
    blend.alpha = { gpu::BlendFactor::Zero, gpu::BlendFactor::One, gpu::BlendOperation::Add };
    DimPass dim;
    dim.m_pipeline = HV_TRY(
        create_triangle_pipeline(device, "Dim", shaders::dim_pass_shader, {}, { format, blend, gpu::ColorWrite::Color }));
    dim.m_is_srgb = gpu::is_srgb(format);
    return dim;
}

void DimPass::draw(gpu::CommandEncoder& encoder, const gpu::TextureView& target, float brightness) const
{
    // NaN is not below 1 either: it dims nothing.
    if (!(brightness < 1.0f))
        return;
    // Computed as a float and widened for the blend constant. Its alpha of 1 goes unused, because
    // the alpha blend never reads the constant.
    const double factor = dim_factor(brightness, m_is_srgb);
    auto pass = encoder.begin_render_pass({ "Dim Pass", { { target, gpu::LoadOp::Load, gpu::StoreOp::Store, {} } } });
    pass.set_pipeline(m_pipeline);
    pass.set_blend_constant({ factor, factor, factor, 1.0 });
    pass.draw(3);
    pass.end();
}

}
