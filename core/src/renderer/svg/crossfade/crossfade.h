#pragma once

// Drawn after the clock in the same frame: the crossfade that lays the old
// look over the new one while it fades out, and the dim pass that darkens
// the whole frame at night.

#include <chrono>
#include <cstdint>
#include <functional>

#include "core/src/renderer/gpu/pipelines/pipelines.h"
#include "core/src/renderer/svg/element/mod/element.h"
#include "platform/base/result.h"
#include "platform/gpu/gpu.h"

namespace horavanta::core {

// Made at a renderer's first crossfade and kept.
struct CrossfadePipeline {
    platform::gpu::RenderPipeline pipeline; // "Crossfade Pipeline"
    platform::gpu::BindGroupLayout layout;  // "Crossfade Layout": old frame, opacity
};

// For colour targets of `format`. Fails with the GPU layer's text.
[[nodiscard]] Result<CrossfadePipeline> create_crossfade_pipeline(
    const platform::gpu::Device& device, platform::gpu::TextureFormat format);

// Records one clock drawing (its own render pass, cleared) of `layers` and
// `elements` into the encoder, onto `target`.
using DrawClock = std::function<void(platform::gpu::CommandEncoder& encoder, const platform::gpu::TextureView& target,
    const LayerTextures& layers, const ElementRenderers& elements)>;

// The old look of a style change while it fades out: its layers and element
// renderers stay alive, are drawn into a frame of the window's size and laid
// over the new look with an opacity falling from 1 to 0.
class Crossfade {
public:
    using Clock = std::chrono::steady_clock;

    // `width` x `height`: the window size in pixels. A `fade` longer than
    // the clock can count lasts as long as it can. Fails with the GPU
    // layer's text.
    [[nodiscard]] static Result<Crossfade> create(const platform::gpu::Device& device,
        const CrossfadePipeline& pipeline, LayerTextures old_layers, ElementRenderers old_elements,
        std::chrono::milliseconds fade, std::uint32_t width, std::uint32_t height,
        platform::gpu::TextureFormat format, Clock::time_point start = Clock::now());

    // Draws the old look with `draw_clock` into the old frame, then lays it
    // over `target` at the opacity of `now`. Fails with the GPU layer's text.
    [[nodiscard]] Status<> draw(platform::gpu::CommandEncoder& encoder, const platform::gpu::Queue& queue,
        const platform::gpu::TextureView& target, const CrossfadePipeline& pipeline, const DrawClock& draw_clock,
        Clock::time_point now = Clock::now()) const;

    // 1 at the start, falling linearly to 0 at the end of the duration; 0
    // for a duration of 0.
    [[nodiscard]] float opacity(Clock::time_point now) const;
    // Whether the fade time has passed: the crossfade is to be dropped.
    [[nodiscard]] bool finished(Clock::time_point now) const { return now - m_start >= m_duration; }

    [[nodiscard]] const LayerTextures& old_layers() const { return m_old_layers; }
    // Updated every frame, so the old clock keeps running while it fades.
    [[nodiscard]] ElementRenderers& old_elements() { return m_old_elements; }
    [[nodiscard]] const ElementRenderers& old_elements() const { return m_old_elements; }
    [[nodiscard]] Clock::time_point start() const { return m_start; }
    [[nodiscard]] std::chrono::nanoseconds duration() const { return m_duration; }

private:
    Crossfade() = default;

    LayerTextures m_old_layers;
    ElementRenderers m_old_elements;
    platform::gpu::Texture m_old_frame;
    platform::gpu::TextureView m_old_frame_view;
    Clock::time_point m_start;
    std::chrono::nanoseconds m_duration { 0 };
    platform::gpu::Buffer m_opacity_buffer;
    platform::gpu::BindGroup m_bind_group;
};

// Darkens the frame by a brightness factor: one full-window triangle whose
// blending multiplies red, green and blue by a constant and keeps alpha.
class DimPass {
public:
    // For colour targets of `format`. Fails with the GPU layer's text.
    [[nodiscard]] static Result<DimPass> create(const platform::gpu::Device& device, platform::gpu::TextureFormat format);

    // Multiplies the target's colours by the brightness (at least 0; on an
    // sRGB target by its 2.2th power, since the blend works on linear
    // values). A brightness of 1 or more begins no pass.
    void draw(platform::gpu::CommandEncoder& encoder, const platform::gpu::TextureView& target, float brightness) const;

    [[nodiscard]] bool is_srgb() const { return m_is_srgb; }

private:
    DimPass() = default;

    platform::gpu::RenderPipeline m_pipeline; // "Dim Pipeline"
    bool m_is_srgb { false };
};

// The factor DimPass multiplies colours by.
[[nodiscard]] float dim_factor(float brightness, bool is_srgb);

}
