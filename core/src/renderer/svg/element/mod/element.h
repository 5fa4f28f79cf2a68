#pragma once

// The moving parts of a face: each clock element is drawn every frame by an
// element renderer over the layer below it.

#include <memory>
#include <string_view>
#include <vector>

#include "core/src/metadata/formula/formula.h"
#include "core/src/renderer/gpu/pipelines/budget.h"
#include "core/src/renderer/gpu/pipelines/pipelines.h"
#include "core/src/svg/raster/raster.h"
#include "platform/base/result.h"
#include "platform/gpu/gpu.h"

namespace horavanta::core {

class FrameIndex;
class GlyphSetCache;
class GlyphFramesAhead;

// What ElementRenderer::prepare works from; borrowed for the call.
struct ElementContext {
    const platform::gpu::Device& device;
    const platform::gpu::Queue& queue;
    const ClockPipelines& pipelines;
    // The whole drawing as recoloured for the current style.
    std::string_view drawing;
    // `drawing` parsed once; its size is the drawing size.
    const SvgTree& tree;
    // Glyph sets shared by the glyph renderers of this context (glyph.h).
    GlyphSetCache& glyph_sets;
    PixelSize window_size;
    // The box the drawing fills: the window size times the size fraction.
    PixelSize scaled_size;
    // The drawing fitted into scaled_size with its aspect kept.
    PixelSize fitted_size;
    // Glyph frames rendered before this preparation (glyph.h); null when none were.
    GlyphFramesAhead* glyph_frames { nullptr };
    // The budget of the look the textures belong to; null: no bound.
    LookBudget budget {};
    // The frames of `drawing`; null: each lookup parses the drawing.
    const FrameIndex* frames { nullptr };
};

// One drawn clock element. Created on a preparation thread and then used on
// the main thread only; never shared.
class ElementRenderer {
public:
    ElementRenderer() = default;
    ElementRenderer(const ElementRenderer&) = delete;
    ElementRenderer& operator=(const ElementRenderer&) = delete;
    virtual ~ElementRenderer() = default;

    // Creates the element's textures and buffers for the context's sizes;
    // again after a resize, then replacing what it made before. On failure
    // the error text; what the renderer had stays in use.
    [[nodiscard]] virtual Status<> prepare(const ElementContext& context) = 0;
    // Lets go of its textures and buffers, so that a new preparation does
    // not count them beside its own; it draws nothing until prepared again.
    virtual void release() = 0;
    // Evaluates the element for the moment and writes its GPU state. Never fails.
    virtual void update(const platform::gpu::Queue& queue, const ClockTime& time) = 0;
    // Records the element's draws into the open clock pass, whose pipeline
    // (pipeline_for(uses_rotation())), quad vertex buffer and index buffer
    // the caller has set.
    virtual void draw(platform::gpu::RenderPass& pass) const = 0;
    // Whether it needs a frame every 16 ms.
    [[nodiscard]] virtual bool is_animating() const = 0;
    // True: drawn with the dynamic pipeline, else the static one.
    [[nodiscard]] virtual bool uses_rotation() const = 0;
};

using ElementRenderers = std::vector<std::unique_ptr<ElementRenderer>>;

}
