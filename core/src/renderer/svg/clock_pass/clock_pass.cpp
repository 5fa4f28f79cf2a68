/*
 * Records the clock's single render pass. It clears the target, then walks the element list by
 * index: first the still layer of that index, if one shows, then the element itself, so each
 * moving element lands above the layers before it and below those after it. Each layer chooses its
 * own vertices, pipeline and bind group. The shared quad buffer and a pipeline chosen by the
 * element's rotation use are bound again before every element.
 */
#include "core/src/renderer/svg/clock_pass/clock_pass.h"

namespace horavanta::core {

namespace gpu = platform::gpu;

void draw_clock(gpu::CommandEncoder& encoder, const gpu::TextureView& view, const ClockPipelines& pipelines,
    const gpu::Color& clear, const LayerTextures& layers, const ElementRenderers& renderers, std::optional<QuadPlacement> placement)
{
    // Uses the texel bind group only when all three hold: a placement is given, the layer has a
    // texel bind group, and the texture's size maps texel for pixel onto the placed quad.
    // Otherwise it uses the layer's ordinary bind group.
    auto layer_bind_group = [&](const TextureBinding& layer) -> const gpu::BindGroup& {
        const gpu::Extent size = layer.texture.size();
        if (placement && layer.texel_bind_group
            && is_texel_exact({ size.width, size.height }, *placement))
            return layer.texel_bind_group;
        return layer.bind_group;
    };
    gpu::RenderPass pass = encoder.begin_render_pass(
        { "SvgClock Render Pass", { { view, gpu::LoadOp::Clear, gpu::StoreOp::Store, clear } } });
    pass.set_vertex_buffer(0, pipelines.vertex_buffer);
    pass.set_index_buffer(pipelines.index_buffer, gpu::IndexFormat::Uint16);
    for (std::size_t i = 0; i < renderers.size(); ++i) {
        // Indices past the end of the layer list, null entries and layers marked Nothing draw no
        // layer, but the element of that index is still drawn below.
        if (i < layers.size() && layers[i] && layers[i]->draw != LayerDraw::Nothing) {
            const LayerTexture& layer = *layers[i];
            pass.set_vertex_buffer(0, layer.vertices ? layer.vertices : pipelines.vertex_buffer);
            pass.set_pipeline(layer.draw == LayerDraw::Opaque ? pipelines.opaque_pipeline : pipelines.static_pipeline());
            pass.set_bind_group(0, layer_bind_group(layer.binding));
            pass.draw_indexed(quad_index_count);
        }
        // A layer or an element may have bound vertices of its own.
        pass.set_vertex_buffer(0, pipelines.vertex_buffer);
        // The pipeline depends on whether this element uses rotation, so it is chosen again for
        // every element.
        pass.set_pipeline(pipelines.pipeline_for(renderers[i]->uses_rotation()));
        renderers[i]->draw(pass);
    }
    pass.end();
}

}
