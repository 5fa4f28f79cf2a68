#pragma once

// The GPU objects every image of the clock is drawn with: uploaded images
// (texture bindings), the shared quad, and the pipelines for still images,
// turning parts and the digit fade.
//
// Geometry: clip space has y up; texture coordinates run from (0, 0) at an
// image's top left to (1, 1) at its bottom right; window pixels count from
// the top left.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/src/renderer/gpu/pipelines/budget.h"
#include "platform/base/result.h"
#include "platform/gpu/gpu.h"
#include "platform/svg/svg.h"

namespace horavanta::core {

// A width and height in pixels.
struct PixelSize {
    std::uint32_t width { 0 };
    std::uint32_t height { 0 };
    bool operator==(const PixelSize&) const = default;
};

// A rectangle in window pixels; it may reach outside the window.
struct PixelRect {
    std::int32_t left { 0 };
    std::int32_t top { 0 };
    std::uint32_t width { 0 };
    std::uint32_t height { 0 };
    bool operator==(const PixelRect&) const = default;
};

// One uploaded image: an RGBA8 (not sRGB) texture, its default view and its
// bind group "texture_bind_group" (view at binding 0, a linear sampler of its
// own at binding 1) for the texture bind-group layout.
struct TextureBinding {
    platform::gpu::Texture texture;
    platform::gpu::TextureView view;
    platform::gpu::BindGroup bind_group;
    // The same view with a nearest sampler, for an image drawn texel for
    // pixel: the software driver samples that far faster, with equal
    // pixels. Empty unless made by add_texel_bind_group.
    platform::gpu::BindGroup texel_bind_group;
    // What the texture holds of its look's budget; given back with it.
    TextureShare share {};
};

// Which texels of an image its drawing needs, from a scan of its alpha.
struct ImageCoverage {
    // The smallest rectangle of texels holding every texel whose alpha is
    // above 0; 0 x 0 at (0, 0) when there is none.
    PixelRect visible;
    // Every texel has alpha 255, so the image hides whatever lies under it.
    bool opaque { false };
};

// The coverage of a premultiplied image. Reads every texel: call it where
// the image is made, off the drawing thread.
[[nodiscard]] ImageCoverage image_coverage(const platform::svg::Pixmap& image);

// How a layer is drawn.
enum class LayerDraw : std::uint8_t {
    Blended, // over what lies under it
    Opaque,  // replacing what lies under it, without blending
    Nothing, // no texel shows
};

// One uploaded layer image and how its drawing leaves out what cannot show.
struct LayerTexture {
    TextureBinding binding;
    LayerDraw draw { LayerDraw::Blended };
    // The quad over the visible texels, placed as write_fitted_quad places
    // the shared quad; empty: the shared quad over the whole image.
    platform::gpu::Buffer vertices;
};

// The layer textures of a look, one per layer; an absent one is a layer
// without an image.
using LayerTextures = std::vector<std::optional<LayerTexture>>;

// Uploads the premultiplied pixmap unchanged into a new texture labelled
// `label`. Callable from any thread. Fails with the GPU layer's text (a side
// over the device's limit, out of memory).
[[nodiscard]] Result<TextureBinding> upload_texture(const platform::gpu::Device& device,
    const platform::gpu::Queue& queue, const platform::svg::Pixmap& image, const std::string& label);

// Gives the binding its texel bind group. Fails with the GPU layer's text.
[[nodiscard]] Status<> add_texel_bind_group(const platform::gpu::Device& device, TextureBinding& binding);

// Where write_fitted_quad put the shared quad.
struct QuadPlacement {
    PixelSize fitted;
    PixelSize window;
};

// Whether an image of `image` size on the placed quad lands one texel on
// one pixel: the fitted size, with whole-pixel margins.
[[nodiscard]] bool is_texel_exact(PixelSize image, QuadPlacement placement);

// The description of the texture bind-group layout
// "texture_bind_group_layout": a filterable float texture at binding 0 and a
// filtering sampler at binding 1, fragment stage only. Layouts made from it
// are interchangeable.
[[nodiscard]] platform::gpu::BindGroupLayoutDescriptor texture_bind_group_layout_descriptor();

// The quad's vertex layout: position (3 floats, location 0) and texture
// coordinates (2 floats, location 1), 20 bytes a vertex.
[[nodiscard]] platform::gpu::VertexBufferLayout quad_vertex_layout();

// Four quad vertices, five floats each (x, y, z, u, v): 80 bytes.
using QuadVertices = std::array<float, 20>;

// The quad as created: all of clip space.
inline constexpr QuadVertices full_quad_vertices = {
    -1, -1, 0, 0, 1, //
    1, -1, 0, 1, 1,  //
    1, 1, 0, 1, 0,   //
    -1, 1, 0, 0, 0,  //
};
// The quad's six 16-bit indices: two counter-clockwise triangles.
inline constexpr std::array<std::uint16_t, 6> quad_indices = { 0, 1, 2, 0, 2, 3 };
inline constexpr std::uint32_t quad_index_count = 6;

// The quad centred in the window spanning the fitted size: positions scaled
// by fitted / window (a window side of 0 counts as 1).
[[nodiscard]] QuadVertices fitted_quad_vertices(PixelSize fitted, PixelSize window);

// The part of the fitted quad (as fitted_quad_vertices) over the texels
// `texels` of an image of `image` size, with their texture coordinates;
// all of it for the whole image.
[[nodiscard]] QuadVertices cropped_quad_vertices(PixelSize fitted, PixelSize window, PixelRect texels, PixelSize image);

// The same place as cropped_quad_vertices, for a texture that holds the
// texels `texels` alone: its texture coordinates run over the whole texture.
[[nodiscard]] QuadVertices part_quad_vertices(PixelSize fitted, PixelSize window, PixelRect texels, PixelSize image);

// The quad over the texels `region` of an image of `image` size placed as
// the fitted quad (as cropped_quad_vertices), with the texture coordinates
// of a texture that holds the texels `texels` alone: outside `texels` they
// run past 0 to 1. part_quad_vertices is the case region == texels.
[[nodiscard]] QuadVertices region_quad_vertices(
    PixelSize fitted, PixelSize window, PixelRect region, PixelRect texels, PixelSize image);

// The quad of a rectangle of window pixels: vertices (left, bottom),
// (right, bottom), (right, top), (left, top) with texture coordinates
// (0, 1), (1, 1), (1, 0), (0, 0). A window side of 0 counts as 1.
[[nodiscard]] QuadVertices pixel_rect_vertices(PixelRect rect, PixelSize window);

// The quad of a rectangle of window pixels for the texel pipeline: the
// positions of pixel_rect_vertices, and the rectangle's left and top (in
// window pixels) as the texture coordinates of every vertex.
[[nodiscard]] QuadVertices texel_rect_vertices(PixelRect rect, PixelSize window);

// A new vertex buffer (usage Vertex) holding the vertices.
[[nodiscard]] Result<platform::gpu::Buffer> create_quad_buffer(
    const platform::gpu::Device& device, const QuadVertices& vertices, const std::string& label);

// The fade pipeline of the glyph element with its two bind-group layouts and
// its nearest sampler.
struct FadePipeline {
    platform::gpu::RenderPipeline pipeline;        // "Fade Pipeline"
    platform::gpu::BindGroupLayout digits_layout;  // "Fade Digits Layout": from, to, sampler
    platform::gpu::BindGroupLayout uniform_layout; // "Fade Uniform Layout": the Fade uniform, dynamic offset
    platform::gpu::Sampler sampler;                // "Fade Sampler"
};

// "Fade Pipeline" for colour targets of `format`. Fails with the GPU layer's text.
[[nodiscard]] Result<FadePipeline> create_fade_pipeline(
    const platform::gpu::Device& device, platform::gpu::TextureFormat format);

// Built once per surface format and window size; immutable, and shared by
// reference count with the preparation threads and the element renderers.
struct ClockPipelines {
    // Index 0 the "Static Pipeline", 1 the "Dynamic Pipeline" (texture
    // plus the Transform uniform at group 1).
    std::array<platform::gpu::RenderPipeline, 2> pipelines;
    FadePipeline fade;
    platform::gpu::Buffer vertex_buffer; // "Vertex Buffer", the quad; rewritten by write_fitted_quad
    platform::gpu::Buffer index_buffer;  // "Index Buffer"
    platform::gpu::BindGroupLayout transform_layout; // "transform_bind_group_layout"
    // "Opaque Pipeline": the static shader without blending, for layers
    // whose every texel is opaque; the same pixels, without reading the target.
    platform::gpu::RenderPipeline opaque_pipeline;
    // "Texel Pipeline": for an image drawn on a rectangle of whole pixels at
    // its own size (texel_rect_vertices), blended as the static pipeline
    // draws it; each pixel loads its texel, which the software driver does
    // far faster than it samples, with the same pixels.
    platform::gpu::RenderPipeline texel_pipeline;

    [[nodiscard]] const platform::gpu::RenderPipeline& static_pipeline() const { return pipelines[0]; }
    [[nodiscard]] const platform::gpu::RenderPipeline& dynamic_pipeline() const { return pipelines[1]; }
    // The pipeline an element renderer draws with.
    [[nodiscard]] const platform::gpu::RenderPipeline& pipeline_for(bool uses_rotation) const
    {
        return pipelines[uses_rotation ? 1 : 0];
    }
};

// Bytes of the dynamic shader's Transform uniform: a column-major 4 x 4
// matrix, then the pivot (u, v), the image's aspect and one unused float.
inline constexpr std::uint64_t transform_uniform_size = 80;

// The pipelines and the quad for colour targets of `format`. Fails with the
// GPU layer's text.
[[nodiscard]] Result<ClockPipelines> create_pipelines(
    const platform::gpu::Device& device, platform::gpu::TextureFormat format);

// Places the shared quad on the fitted drawing centred in the window; the
// next frame of everything drawn with it uses the new rectangle. Fails with
// the GPU layer's text.
[[nodiscard]] Status<> write_fitted_quad(
    const platform::gpu::Queue& queue, const ClockPipelines& pipelines, PixelSize fitted, PixelSize window);

}
