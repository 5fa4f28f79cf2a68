#pragma once

// Turning the visible clock elements of one look into prepared renderers.

#include <memory>
#include <string_view>
#include <vector>

#include "core/src/metadata/parser/metadata.h"
#include "core/src/renderer/gpu/pipelines/pipelines.h"
#include "core/src/renderer/svg/element/mod/element.h"
#include "platform/gpu/gpu.h"

namespace horavanta::core {

// The unprepared renderer of the element's kind: a Rotate turns, a Sprite
// shows frames, a Sprite with glyphs draws a glyph set. Fails with the
// glyph renderer's texts.
[[nodiscard]] Result<std::unique_ptr<ElementRenderer>> create_element_renderer(ClockElement element);

// One prepared renderer per element in their order, then the badge. Runs on
// a preparation thread. Fails with "Failed to parse SVG: {}" or the first
// element's (or the badge's) error text; nothing partial is returned.
[[nodiscard]] Result<ElementRenderers> create_element_renderers(const platform::gpu::Device& device,
    const platform::gpu::Queue& queue, const ClockPipelines& pipelines, std::string_view drawing,
    std::vector<ClockElement> elements, PixelSize window_size, PixelSize scaled_size, PixelSize fitted_size);

}
