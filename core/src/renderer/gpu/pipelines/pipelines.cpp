/*
 * Builds the GPU objects that draw the clock's textured quads and computes the vertices of those
 * quads. create_pipelines makes the quad pipelines, a shared vertex buffer and index buffer, and
 * the fade pipeline. upload_texture turns a pixmap into a texture with a bind group for them. The
 * vertex helpers produce four corners of five floats each, x, y, z then u, v, ordered bottom-left,
 * bottom-right, top-right, top-left in clip space. write_fitted_quad later overwrites the shared
 * vertex buffer that create_pipelines filled.
 */
#include "core/src/renderer/gpu/pipelines/pipelines.h"

#include <algorithm>
#include <cstddef>
#include <span>

#include "core/src/renderer/gpu/pipelines/dynamic_quad.glsl.h"
#include "core/src/renderer/gpu/pipelines/fade.glsl.h"
#include "core/src/renderer/gpu/pipelines/static_quad.glsl.h"
#include "core/src/renderer/gpu/pipelines/texel_quad.glsl.h"

namespace horavanta::core {

namespace gpu = platform::gpu;

namespace {

gpu::SamplerDescriptor texture_sampler()
{
    // Linear filtering blends neighbouring texels when an image is drawn at another size, and mip
    // levels use the nearest one.
    gpu::SamplerDescriptor sampler;
    sampler.mag_filter = gpu::FilterMode::Linear;
    sampler.min_filter = gpu::FilterMode::Linear;
    sampler.mipmap_filter = gpu::FilterMode::Nearest;
    return sampler;
}

// The texture and its bind group for the image's pixels, before they are written.
Result<TextureBinding> create_binding(const gpu::Device& device, gpu::Extent size, const std::string& label)
{
    TextureBinding binding;
    // The texture is only copied into and sampled. It uses Rgba8Unorm to match the four bytes per
    // pixel the upload sends.
    binding.texture = HV_TRY(device.create_texture(
        { label, size, gpu::TextureFormat::Rgba8Unorm, gpu::TextureUsage::CopyDst | gpu::TextureUsage::TextureBinding }));
    binding.view = HV_TRY(binding.texture.create_view());
    const auto sampler = HV_TRY(device.create_sampler(texture_sampler()));
    // The layout is made anew from the same descriptor that create_pipelines uses, so the bind
    // group fits the texture group of those pipelines.
    const auto layout = HV_TRY(device.create_bind_group_layout(texture_bind_group_layout_descriptor()));
    binding.bind_group
        = HV_TRY(device.create_bind_group({ "texture_bind_group", layout, { { 0, binding.view }, { 1, sampler } } }));
    return binding;
}

float clip_x(float pixel, std::uint32_t window_width)
{
    // Maps a pixel column to clip space: 0 goes to -1 and the window width to +1, so pixel 200 of
    // 800 gives -0.5. A zero width is treated as 1 so there is never a division by zero.
    return 2.0f * pixel / static_cast<float>(window_width == 0 ? 1 : window_width) - 1.0f;
}

float clip_y(float pixel, std::uint32_t window_height)
{
    // Clip y grows upward while pixel rows grow downward, so row 0 goes to +1 and the window
    // height to -1.
    return 1.0f - 2.0f * pixel / static_cast<float>(window_height == 0 ? 1 : window_height);
}

// The pipeline of the quad shaders: texture bind groups, premultiplied
// alpha (or no blending), back faces culled.
Result<gpu::RenderPipeline> create_quad_pipeline(const gpu::Device& device, gpu::TextureFormat format,
    const std::string& name, const gpu::ShaderCode& code, std::vector<gpu::BindGroupLayout> layouts,
    std::optional<gpu::BlendState> blend = gpu::BlendState::premultiplied_alpha())
{
    // vs_main and fs_main of one module are the entry points. Every label derives from name, such
    // as Static Shader and Static Pipeline.
    const auto module = HV_TRY(device.create_shader_module({ name + " Shader", code }));
    const auto layout = HV_TRY(device.create_pipeline_layout({ name + " Pipeline Layout", std::move(layouts) }));
    gpu::RenderPipelineDescriptor descriptor;
    descriptor.label = name + " Pipeline";
    descriptor.layout = layout;
    descriptor.vertex = { module, "vs_main", { quad_vertex_layout() } };
    descriptor.primitive = { gpu::PrimitiveTopology::TriangleList, gpu::FrontFace::Ccw, gpu::CullMode::Back };
    // The single color target writes all channels. The opaque pipeline in create_pipelines is the
    // only caller that passes no blend.
    descriptor.fragment
        = gpu::FragmentState { module, "fs_main", { { format, blend, gpu::ColorWrite::All } } };
    return device.create_render_pipeline(descriptor);
}

}

gpu::BindGroupLayoutDescriptor texture_bind_group_layout_descriptor()
{
    return { "texture_bind_group_layout",
        { { 0, gpu::ShaderStage::Fragment, gpu::TextureBinding { true } },
            { 1, gpu::ShaderStage::Fragment, gpu::SamplerBinding { true } } } };
}

gpu::VertexBufferLayout quad_vertex_layout()
{
    // Each vertex is 20 bytes: a Float32x3 position at offset 0 for location 0, then a Float32x2
    // texture coordinate at offset 12 for location 1. This matches the five floats per corner
    // below.
    return { 20, gpu::VertexStepMode::Vertex,
        { { gpu::VertexFormat::Float32x3, 0, 0 }, { gpu::VertexFormat::Float32x2, 12, 1 } } };
}

Result<TextureBinding> upload_texture(
    const gpu::Device& device, const gpu::Queue& queue, const platform::svg::Pixmap& image, const std::string& label)
{
    const gpu::Extent size { image.width(), image.height() };
    auto binding = HV_TRY(create_binding(device, size, label));
    // Rows are taken as tightly packed, width times 4 bytes each, height rows from offset 0. This
    // assumes the pixmap stores its rows without padding.
    HV_TRY(queue.write_texture(binding.texture, {}, std::as_bytes(image.bytes()),
        { 0, image.width() * 4, image.height() }, size));
    return binding;
}

Status<> add_texel_bind_group(const gpu::Device& device, TextureBinding& binding)
{
    // The second bind group pairs the same view with a sampler built from a default descriptor,
    // unlike the linear sampler of bind_group.
    const auto sampler = HV_TRY(device.create_sampler({}));
    const auto layout = HV_TRY(device.create_bind_group_layout(texture_bind_group_layout_descriptor()));
    binding.texel_bind_group
        = HV_TRY(device.create_bind_group({ "texture_bind_group", layout, { { 0, binding.view }, { 1, sampler } } }));
    return Ok {};
}

bool is_texel_exact(PixelSize image, QuadPlacement placement)
{
    const auto [fitted, window] = placement;
    // Exact when the image is the fitted size, fits in the window and leaves an even margin on
    // each axis, so the centred quad starts on a whole pixel. For example, 1000 wide in 1920
    // leaves 460 per side, while 1001 would leave 459.5. The size checks come first so the
    // unsigned subtractions never wrap.
    return image == fitted && fitted.width <= window.width && fitted.height <= window.height
        && (window.width - fitted.width) % 2 == 0 && (window.height - fitted.height) % 2 == 0;
}

QuadVertices fitted_quad_vertices(PixelSize fitted, PixelSize window)
{
    // The quad is centred and spans fitted/window of clip space each way: 960 pixels in a 1920
    // window give sx 0.5, so x runs from -0.5 to 0.5, which is 960 pixels. v is 1 at the bottom
    // because image rows run top down.
    const float sx = static_cast<float>(fitted.width) / static_cast<float>(window.width == 0 ? 1 : window.width);
    const float sy = static_cast<float>(fitted.height) / static_cast<float>(window.height == 0 ? 1 : window.height);
    return {
        -sx, -sy, 0, 0, 1, //
        sx, -sy, 0, 1, 1,  //
        sx, sy, 0, 1, 0,   //
        -sx, sy, 0, 0, 0,  //
    };
}

QuadVertices cropped_quad_vertices(PixelSize fitted, PixelSize window, PixelRect texels, PixelSize image)
{
    const float sx = static_cast<float>(fitted.width) / static_cast<float>(window.width == 0 ? 1 : window.width);
    const float sy = static_cast<float>(fitted.height) / static_cast<float>(window.height == 0 ? 1 : window.height);
    auto share = [](std::int64_t texel, std::uint32_t side) {
        // A zero side counts as 1, and the ends are summed in 64 bits so left plus width never
        // overflows 32 bits.
        return static_cast<float>(texel) / static_cast<float>(side == 0 ? 1 : side);
    };
    // The ends become fractions of the image. Texels 25 to 75 of a 100-wide image give u 0.25 and
    // 0.75, and so x from -0.5 sx to 0.5 sx, the middle half of the fitted quad.
    const float u0 = share(texels.left, image.width);
    const float u1 = share(std::int64_t { texels.left } + texels.width, image.width);
    const float v0 = share(texels.top, image.height);
    const float v1 = share(std::int64_t { texels.top } + texels.height, image.height);
    // x = sx (2u - 1) and y = sy (1 - 2v): the ends 0 and 1 give exactly the
    // fitted quad's corners.
    const float x0 = sx * (2.0f * u0 - 1.0f);
    const float x1 = sx * (2.0f * u1 - 1.0f);
    const float y0 = sy * (1.0f - 2.0f * v0);
    const float y1 = sy * (1.0f - 2.0f * v1);
    return {
        x0, y1, 0, u0, v1, //
        x1, y1, 0, u1, v1, //
        x1, y0, 0, u1, v0, //
        x0, y0, 0, u0, v0, //
    };
}

QuadVertices part_quad_vertices(PixelSize fitted, PixelSize window, PixelRect texels, PixelSize image)
{
    return region_quad_vertices(fitted, window, texels, texels, image);
}

QuadVertices region_quad_vertices(
    PixelSize fitted, PixelSize window, PixelRect region, PixelRect texels, PixelSize image)
{
    // Positions come from region placed within the whole image, but the texture coordinates are
    // measured within texels, for a texture that holds only that rectangle. With texels starting
    // at 20 and 40 wide, and region starting at 30 and 10 wide, u runs from 0.25 to 0.5.
    QuadVertices vertices = cropped_quad_vertices(fitted, window, region, image);
    auto share = [](std::int64_t texel, std::int32_t start, std::uint32_t side) {
        return static_cast<float>(texel - start) / static_cast<float>(side == 0 ? 1 : side);
    };
    const float u0 = share(region.left, texels.left, texels.width);
    const float u1 = share(std::int64_t { region.left } + region.width, texels.left, texels.width);
    const float v0 = share(region.top, texels.top, texels.height);
    const float v1 = share(std::int64_t { region.top } + region.height, texels.top, texels.height);
    // Texture coordinates of the corners, in the vertex order of the quad.
    const std::array<std::array<float, 2>, 4> corners { { { u0, v1 }, { u1, v1 }, { u1, v0 }, { u0, v0 } } };
    for (std::size_t i = 0; i < corners.size(); ++i) {
        // Floats 3 and 4 of each five are the texture coordinates, so the positions stay as
        // computed.
        vertices[i * 5 + 3] = corners[i][0];
        vertices[i * 5 + 4] = corners[i][1];
    }
    return vertices;
}

ImageCoverage image_coverage(const platform::svg::Pixmap& image)
{
    const std::uint32_t width = image.width();
    const std::uint32_t height = image.height();
    const auto bytes = image.bytes();
    // The box starts empty, with left past right, so a fully transparent image keeps left >= right
    // and returns the empty coverage.
    std::uint32_t left = width;
    std::uint32_t right = 0;
    std::uint32_t top = height;
    std::uint32_t bottom = 0;
    bool opaque = true;
    for (std::uint32_t y = 0; y < height; ++y) {
        const std::uint8_t* row = bytes.data() + std::size_t { y } * width * 4;
        std::uint32_t first = width;
        std::uint32_t last = 0;
        for (std::uint32_t x = 0; x < width; ++x) {
            const std::uint8_t alpha = row[std::size_t { x } * 4 + 3];
            // Opaque requires every pixel to have alpha 255, including those outside the box.
            opaque = opaque && alpha == 255;
            if (alpha != 0) {
                first = std::min(first, x);
                last = x;
            }
        }
        if (first == width)
            continue;
        left = std::min(left, first);
        // Right and bottom are exclusive: a 4 x 3 image whose only visible pixel is at (1, 2)
        // gives left 1, top 2, width 1, height 1. Rows are scanned in order, so the last visible
        // row sets bottom.
        right = std::max(right, last + 1);
        top = std::min(top, y);
        bottom = y + 1;
    }
    if (left >= right)
        return {};
    return { { static_cast<std::int32_t>(left), static_cast<std::int32_t>(top), right - left, bottom - top },
        opaque && width > 0 && height > 0 };
}

QuadVertices pixel_rect_vertices(PixelRect rect, PixelSize window)
{
    // rect is in window pixels and is converted with clip_x and clip_y. The texture coordinates
    // span the whole texture from 0 to 1.
    const float left = static_cast<float>(rect.left);
    const float top = static_cast<float>(rect.top);
    const float right = left + static_cast<float>(rect.width);
    const float bottom = top + static_cast<float>(rect.height);
    const float x0 = clip_x(left, window.width);
    const float x1 = clip_x(right, window.width);
    const float y0 = clip_y(top, window.height);
    const float y1 = clip_y(bottom, window.height);
    return {
        x0, y1, 0, 0, 1, //
        x1, y1, 0, 1, 1, //
        x1, y0, 0, 1, 0, //
        x0, y0, 0, 0, 0, //
    };
}

QuadVertices texel_rect_vertices(PixelRect rect, PixelSize window)
{
    QuadVertices vertices = pixel_rect_vertices(rect, window);
    for (std::size_t vertex = 0; vertex < 4; ++vertex) {
        // All four corners carry the rect's top-left as their texture coordinates, in texels
        // rather than 0 to 1.
        vertices[vertex * 5 + 3] = static_cast<float>(rect.left);
        vertices[vertex * 5 + 4] = static_cast<float>(rect.top);
    }
    return vertices;
}

Result<gpu::Buffer> create_quad_buffer(const gpu::Device& device, const QuadVertices& vertices, const std::string& label)
{
    // A vertex-only buffer that, unlike the shared vertex buffer, is not made with CopyDst.
    return device.create_buffer_init({ label, std::as_bytes(std::span(vertices)), gpu::BufferUsage::Vertex });
}

Result<FadePipeline> create_fade_pipeline(const gpu::Device& device, gpu::TextureFormat format)
{
    FadePipeline fade;
    // Group 0 of the fade shader holds two textures and a sampler, and group 1 holds a uniform
    // buffer, both for the fragment stage and in the order the pipeline layout lists them.
    fade.digits_layout = HV_TRY(device.create_bind_group_layout({ "Fade Digits Layout",
        { { 0, gpu::ShaderStage::Fragment, gpu::TextureBinding { true } },
            { 1, gpu::ShaderStage::Fragment, gpu::TextureBinding { true } },
            { 2, gpu::ShaderStage::Fragment, gpu::SamplerBinding { true } } } }));
    fade.uniform_layout = HV_TRY(device.create_bind_group_layout(
        { "Fade Uniform Layout", { { 0, gpu::ShaderStage::Fragment, gpu::UniformBufferBinding { true, 0 } } } }));
    fade.pipeline = HV_TRY(
        create_quad_pipeline(device, format, "Fade", shaders::fade_shader, { fade.digits_layout, fade.uniform_layout }));
    // The fade sampler is a default descriptor with only a label, unlike the linear
    // texture_sampler.
    gpu::SamplerDescriptor sampler;
    sampler.label = "Fade Sampler";
    fade.sampler = HV_TRY(device.create_sampler(sampler));
    return fade;
}

Result<ClockPipelines> create_pipelines(const gpu::Device& device, gpu::TextureFormat format)
{
    ClockPipelines pipelines;
    const auto texture_layout = HV_TRY(device.create_bind_group_layout(texture_bind_group_layout_descriptor()));
    pipelines.transform_layout = HV_TRY(device.create_bind_group_layout({ "transform_bind_group_layout",
        { { 0, gpu::ShaderStage::Vertex, gpu::UniformBufferBinding { true, 0 } } } }));
    // Index 0 is the static pipeline with only the texture group. Index 1 is the dynamic one,
    // which adds the transform uniform as group 1, read in the vertex stage.
    pipelines.pipelines[0]
        = HV_TRY(create_quad_pipeline(device, format, "Static", shaders::static_quad_shader, { texture_layout }));
    pipelines.pipelines[1] = HV_TRY(create_quad_pipeline(
        device, format, "Dynamic", shaders::dynamic_quad_shader, { texture_layout, pipelines.transform_layout }));
    // Uses the static shader, drawn without blending.
    pipelines.opaque_pipeline = HV_TRY(create_quad_pipeline(
        device, format, "Opaque", shaders::static_quad_shader, { texture_layout }, std::nullopt));
    pipelines.texel_pipeline
        = HV_TRY(create_quad_pipeline(device, format, "Texel", shaders::texel_quad_shader, { texture_layout }));
    // CopyDst lets write_fitted_quad replace full_quad_vertices later.
    pipelines.vertex_buffer = HV_TRY(device.create_buffer_init({ "Vertex Buffer",
        std::as_bytes(std::span(full_quad_vertices)), gpu::BufferUsage::Vertex | gpu::BufferUsage::CopyDst }));
    pipelines.index_buffer = HV_TRY(
        device.create_buffer_init({ "Index Buffer", std::as_bytes(std::span(quad_indices)), gpu::BufferUsage::Index }));
    pipelines.fade = HV_TRY(create_fade_pipeline(device, format));
    return pipelines;
}

Status<> write_fitted_quad(const gpu::Queue& queue, const ClockPipelines& pipelines, PixelSize fitted, PixelSize window)
{
    const auto vertices = fitted_quad_vertices(fitted, window);
    // Writes at offset 0 of the one shared vertex buffer, so every draw that uses it afterwards
    // gets the fitted quad instead of full_quad_vertices.
    return queue.write_buffer(pipelines.vertex_buffer, 0, std::as_bytes(std::span(vertices)));
}

}
