#pragma once

// The badge every SVG clock draws as its last element: the built-in badge
// image, small, centred horizontally in the band below the drawing.

#include <optional>

#include "core/src/renderer/svg/element/mod/element.h"
#include "platform/svg/svg.h"

namespace horavanta::core {

// The badge image, 804 x 112 pixels, premultiplied; made once per process.
// Fails with the rasteriser's text.
[[nodiscard]] Result<platform::svg::Pixmap> badge_image();

// Where the badge lies in a window whose drawing box is `scaled` high:
// min(window) x 0.019 high (at least 1 pixel), the image's aspect kept,
// centred horizontally and in the band below the drawing box.
[[nodiscard]] PixelRect badge_rect(PixelSize window, PixelSize scaled, PixelSize image);

class BadgeRenderer final : public ElementRenderer {
public:
    // Fails with "Badge does not load: {}" or "Badge has no size", and with
    // the GPU layer's text; a failure keeps an earlier preparation's badge.
    [[nodiscard]] Status<> prepare(const ElementContext& context) override;
    void release() override;
    void update(const platform::gpu::Queue&, const ClockTime&) override { }
    void draw(platform::gpu::RenderPass& pass) const override;
    [[nodiscard]] bool is_animating() const override { return false; }
    [[nodiscard]] bool uses_rotation() const override { return false; }

private:
    platform::gpu::Buffer m_vertices;
    std::optional<TextureBinding> m_texture;
    platform::gpu::RenderPipeline m_pipeline; // the texel pipeline
};

}
