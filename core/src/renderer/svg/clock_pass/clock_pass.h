#pragma once

// The render pass that draws one look of the clock: its still layers with
// the moving elements between them.

#include <optional>

#include "core/src/renderer/gpu/pipelines/pipelines.h"
#include "core/src/renderer/svg/element/mod/element.h"
#include "platform/gpu/gpu.h"

namespace horavanta::core {

// Records one "SvgClock Render Pass" onto `target`, cleared to `clear`:
// layer i (when it has a texture that shows, over its own quad when it has
// one) and then element i, for every element; layers beyond the elements
// are not drawn. `placement`, the fitted size and
// the window size of the quad, lets a layer that lands texel for pixel be
// drawn through its texel bind group.
void draw_clock(platform::gpu::CommandEncoder& encoder, const platform::gpu::TextureView& target,
    const ClockPipelines& pipelines, const platform::gpu::Color& clear, const LayerTextures& layers,
    const ElementRenderers& renderers, std::optional<QuadPlacement> placement = std::nullopt);

}
