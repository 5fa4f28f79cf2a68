#pragma once

// The two simple element renderers: a group turned about a point by an angle
// formula, and a group that shows one of its numbered frames. Each image
// holds the group's inked part of the whole drawing fitted into the scaled
// size, and is drawn where the whole drawing would show those pixels.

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

// The texels of an image of `image` size that the texels `part` reach when
// turned clockwise on the screen by `degrees` about `pivot` (texels), as
// the dynamic shader turns them, within the image; all 0 when they leave
// it. An angle that is not finite counts as 0.
[[nodiscard]] PixelRect turned_texels(PixelRect part, DrawingPoint pivot, float degrees, PixelSize image);

class RotateRenderer final : public ElementRenderer {
public:
    // Unprepared: draws and writes nothing. Fails for an element that is
    // not a Rotate ("RotateRenderer requires Rotate transform, got {}").
    [[nodiscard]] static Result<std::unique_ptr<RotateRenderer>> create(ClockElement element);

    // Renders the group's inked part of the drawing fitted into the scaled
    // size and makes its transform and vertex buffers. Fails with the texts
    // of render_element_part, of the context's budget and of the GPU layer.
    [[nodiscard]] Status<> prepare(const ElementContext& context) override;
    void release() override;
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
    // Where the texture lies in the whole fitted image, and where that
    // image lies in the window.
    PixelRect m_part;
    PixelSize m_image;
    QuadPlacement m_placement;
    // The pivot in the texture's own coordinates, and its width / height.
    DrawingPoint m_part_pivot { 0.5f, 0.5f };
    float m_aspect { 1.0f };
    // The quad over the texels the turned part reaches, rewritten when they
    // change; none before the first update.
    platform::gpu::Buffer m_vertices;
    std::optional<PixelRect> m_reach;
};

// The frame a value shows among `frame_count` frames: the value truncated
// with saturation (NaN and negatives 0), at most the last frame; 0 without frames.
[[nodiscard]] std::uint32_t frame_index(float value, std::size_t frame_count);

class SpriteRenderer final : public ElementRenderer {
public:
    // Unprepared: draws nothing. Fails for an element that is not a Sprite
    // ("SpriteRenderer requires Sprite transform, got {}").
    [[nodiscard]] static Result<std::unique_ptr<SpriteRenderer>> create(ClockElement element);

    // Renders every frame's inked part of the drawing fitted into the scaled
    // size, each drawn over its own quad. A failure keeps the complete set
    // of an earlier preparation. Fails with the texts of find_frames or
    // "Failed to create sprite texture for digit {}: {}".
    [[nodiscard]] Status<> prepare(const ElementContext& context) override;
    void release() override;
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
    struct Frame {
        TextureBinding texture;
        platform::gpu::Buffer vertices; // the part's place in the fitted quad
    };
    std::vector<Frame> m_frame_textures;
    std::uint32_t m_index { 0 };
};

}
