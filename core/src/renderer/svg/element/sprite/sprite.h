#pragma once

// The two simple element renderers: a group turned about a point by an angle
// formula, and a group that shows one of its numbered full-size frames.

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <optional>
#include <vector>

#include "core/src/metadata/parser/metadata.h"
#include "core/src/renderer/svg/element/mod/element.h"

namespace horavanta::core {

// The 80 bytes of the dynamic shader's Transform uniform that turn an image
// clockwise on the screen by `degrees` about `pivot` (texture coordinates);
// `aspect` is the image's width / height.
[[nodiscard]] std::array<float, 20> rotation_uniform(float degrees, DrawingPoint pivot, float aspect);

class RotateRenderer final : public ElementRenderer {
public:
    // Unprepared: draws and writes nothing. Fails for an element that is
    // not a Rotate ("RotateRenderer requires Rotate transform, got {}").
    [[nodiscard]] static Result<std::unique_ptr<RotateRenderer>> create(ClockElement element);

    // Renders the group fitted into the scaled size and makes its transform
    // buffer. Fails with the texts of render_element and of the GPU layer.
    [[nodiscard]] Status<> prepare(const ElementContext& context) override;
    void update(const platform::gpu::Queue& queue, const ClockTime& time) override;
    void draw(platform::gpu::RenderPass& pass) const override;
    // Whether the angle formula reads the milliseconds.
    [[nodiscard]] bool is_animating() const override;
    [[nodiscard]] bool uses_rotation() const override { return true; }

    // Turning point in texture coordinates: the centre over the drawing
    // size, (0.5, 0.5) without one.
    [[nodiscard]] DrawingPoint pivot() const { return m_pivot; }

private:
    RotateRenderer(ClockElement element, ValueExpression angle, std::optional<DrawingPoint> center);

    ClockElement m_element;
    ValueExpression m_angle;
    std::optional<DrawingPoint> m_center;
    std::optional<TextureBinding> m_texture;
    platform::gpu::BindGroup m_transform_bind_group;
    platform::gpu::Buffer m_transform_buffer;
    DrawingPoint m_pivot { 0.5f, 0.5f };
    float m_aspect { 1.0f };
};

// The frame a value shows among `frame_count` frames: the value truncated
// with saturation (NaN and negatives 0), at most the last frame; 0 without frames.
[[nodiscard]] std::uint32_t frame_index(float value, std::size_t frame_count);

class SpriteRenderer final : public ElementRenderer {
public:
    // Unprepared: draws nothing. Fails for an element that is not a Sprite
    // ("SpriteRenderer requires Sprite transform, got {}").
    [[nodiscard]] static Result<std::unique_ptr<SpriteRenderer>> create(ClockElement element);

    // Renders every frame fitted into the scaled size. A failure keeps the
    // complete set of an earlier preparation. Fails with the texts of
    // find_frames or "Failed to create sprite texture for digit {}: {}".
    [[nodiscard]] Status<> prepare(const ElementContext& context) override;
    void update(const platform::gpu::Queue& queue, const ClockTime& time) override;
    void draw(platform::gpu::RenderPass& pass) const override;
    [[nodiscard]] bool is_animating() const override { return false; }
    [[nodiscard]] bool uses_rotation() const override { return false; }

    [[nodiscard]] std::size_t frame_count() const { return m_frame_textures.size(); }
    // The frame the last update picked.
    [[nodiscard]] std::uint32_t index() const { return m_index; }

private:
    SpriteRenderer(ClockElement element, ValueExpression value, std::string frames);

    ClockElement m_element;
    ValueExpression m_value;
    std::string m_frames;
    std::vector<TextureBinding> m_frame_textures;
    std::uint32_t m_index { 0 };
};

}
