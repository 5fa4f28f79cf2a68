// Offscreen tests on whatever Vulkan driver the machine has (Mesa's software
// driver in CI): drawing, blending, binding, uploads from several threads and
// the errors of the interface.

#include "platform/gpu/gpu.h"

#include <array>
#include <atomic>
#include <cstdlib>
#include <functional>
#include <limits>
#include <memory>
#include <mutex>
#include <thread>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/base/result_testing.h"
#include "platform/gpu/testdata/dim.glsl.h"
#include "platform/gpu/testdata/overlay.glsl.h"
#include "platform/gpu/testdata/textured.glsl.h"
#include "platform/gpu/testdata/uniform_color.glsl.h"
#include "platform/gpu/vulkan_state.h"

namespace horavanta::platform::gpu {
namespace {

using Rgba = std::array<int, 4>;

// Views a vector's elements as raw bytes for the upload calls without copying them. The span
// points into the vector, so the vector must outlive the call that takes it. For ccw_quad's 20
// floats the span is 80 bytes; for quad_indices it is 12.
template<typename T>
std::span<const std::byte> bytes_of(const std::vector<T>& values)
{
    return std::as_bytes(std::span(values));
}

// The quad the clock draws with: counter-clockwise, covering clip space, with
// (0, 0) texture coordinates at the top left.
const std::vector<float> ccw_quad = {
    -1, -1, 0, 0, 1, //
    1, -1, 0, 1, 1,  //
    1, 1, 0, 1, 0,   //
    -1, 1, 0, 0, 0,  //
};
// The same corners in the opposite order.
const std::vector<float> cw_quad = {
    -1, -1, 0, 0, 1, //
    -1, 1, 0, 0, 0,  //
    1, 1, 0, 1, 0,   //
    1, -1, 0, 1, 1,  //
};
// Two counter-clockwise triangles, 0-1-2 and 0-2-3, share the diagonal from corner 0 to corner 2.
// Six 16-bit indices make 12 bytes, the figure the index-range cases of
// MisusedPassesFailTheEncoderWithAText work from.
const std::vector<std::uint16_t> quad_indices = { 0, 1, 2, 0, 2, 3 };

// Each vertex is five floats, so the stride is 20 bytes. A three-float position sits at offset 0
// for location 0, and a two-float texture coordinate at offset 12 for location 1. The four quad
// vertices fill 80 bytes, the size quoted by the vertex-range error messages.
const VertexBufferLayout quad_layout { 20, VertexStepMode::Vertex,
    { { VertexFormat::Float32x3, 0, 0 }, { VertexFormat::Float32x2, 12, 1 } } };

// The texture at binding 0 and the sampler at binding 1 that textured_pipeline and texture_group
// both build on. Two layouts made from this same list are interchangeable. A list that differs
// only in the flags inside the bindings is refused at finish; two tests below show both cases.
const std::vector<BindGroupLayoutEntry> texture_entries = {
    { 0, ShaderStage::Fragment, TextureBinding { true } },
    { 1, ShaderStage::Fragment, SamplerBinding { true } },
};

// Lets a target be drawn into, read back and sampled. read_texture refuses a texture that lacks
// CopySrc, as ReadBackNeedsTheCopySourceUsage shows.
constexpr TextureUsage target_usage = TextureUsage::RenderAttachment | TextureUsage::CopySrc | TextureUsage::TextureBinding;

// Passes only when every one of the four channels lies within tolerance of the expected value. A
// tolerance of 0 demands exact bytes. A tolerance of 1 absorbs rounding: 0.5 × 255 = 127.5 may be
// stored as 127 or 128.
MATCHER_P2(NearRgba, expected, tolerance, "")
{
    for (std::size_t i = 0; i < 4; ++i)
        if (std::abs(arg[i] - expected[i]) > tolerance)
            return false;
    return true;
}

// The loader unloads the driver with the last instance, and with it the
// driver's own caches, which leak checking would then count as lost. One
// instance kept for the whole run keeps the driver loaded.
[[gnu::used]] Instance* kept_instance = nullptr;
// Registered as a global environment, so SetUp runs before the first test of each run. The null
// check stops a repeated run from creating a second instance. The instance is reached only through
// the global pointer and is never deleted, so it lasts until the process exits. gnu::used keeps
// the compiler from dropping the variable, although nothing in this file reads it.
class KeepDriverLoaded : public ::testing::Environment {
public:
    void SetUp() override
    {
        if (kept_instance != nullptr)
            return;
        // Without an instance here, each test's own set-up reports why.
        if (auto instance = Instance::create(); instance.has_value())
            kept_instance = new Instance(std::move(instance).value());
    }
};
// The call runs in a namespace-scope initialiser, before main starts the tests, and googletest
// takes ownership of the environment object. The returned pointer is kept only to give the call
// somewhere to go.
const auto* const keep_driver_loaded = ::testing::AddGlobalTestEnvironment(new KeepDriverLoaded);

// Each GpuTest test gets its own instance, adapter and device, so objects made in one test are
// never seen by another. m_queue is the device's queue, taken once in SetUp. Most helpers below
// report a failure with EXPECT and then return an empty handle, so the test goes on. Later calls
// on that handle then fail with the empty-handle texts that CallsOnEmptyHandlesFailWithTheirName
// checks.
class GpuTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Each ASSERT here ends SetUp at the first failing step and prints that step's error text.
        // googletest then skips the test body.
        auto instance = Instance::create();
        ASSERT_TRUE(instance.has_value()) << instance.error();
        auto adapter = instance->request_adapter();
        ASSERT_TRUE(adapter.has_value()) << adapter.error();
        auto device = adapter->request_device();
        ASSERT_TRUE(device.has_value()) << device.error();
        m_device = std::move(*device);
        // Taken after the move, so the queue comes from the device the fixture keeps.
        m_queue = m_device.queue();
    }

    // The default Rgba8Unorm matches textured_pipeline's target. Tests whose pipelines draw into
    // Bgra8Unorm pass that format instead.
    Texture make_target(Extent size, TextureFormat format = TextureFormat::Rgba8Unorm)
    {
        auto texture = m_device.create_texture({ "Target", size, format, target_usage });
        EXPECT_TRUE(texture.has_value()) << texture.error();
        return texture.has_value() ? *texture : Texture();
    }

    // An RGBA8 texture filled with the given texels, row by row.
    Texture make_image(Extent size, const std::vector<std::uint8_t>& texels, std::string label = "Image")
    {
        auto texture = m_device.create_texture({ std::move(label), size, TextureFormat::Rgba8Unorm,
            TextureUsage::CopyDst | TextureUsage::TextureBinding | TextureUsage::CopySrc });
        EXPECT_TRUE(texture.has_value()) << texture.error();
        if (texture.is_error())
            return Texture();
        // Rows are tightly packed at width × 4 bytes, for example 8 bytes a row for a 2×2 image.
        // texels must therefore hold width × height × 4 bytes, or the queue refuses the write as
        // too few.
        auto written = m_queue.write_texture(*texture, {}, bytes_of(texels), { 0, size.width * 4, size.height }, size);
        EXPECT_TRUE(written.has_value()) << written.error();
        // After a failed write the texture is still returned, so the EXPECT failure is recorded
        // and later checks read whatever the texture holds.
        return *texture;
    }

    // Binds a fresh view at binding 0 and a sampler at binding 1, matching texture_entries. The
    // layout passed in must fit the pipeline it is drawn with, or finish refuses the commands.
    BindGroup texture_group(const Texture& texture, const BindGroupLayout& layout)
    {
        auto view = texture.create_view();
        auto sampler = m_device.create_sampler({ "Nearest" });
        EXPECT_TRUE(view.has_value() && sampler.has_value());
        if (view.is_error() || sampler.is_error())
            return BindGroup();
        auto group = m_device.create_bind_group({ "texture_bind_group", layout, { { 0, *view }, { 1, *sampler } } });
        EXPECT_TRUE(group.has_value()) << group.error();
        return group.has_value() ? *group : BindGroup();
    }

    BindGroupLayout texture_layout(std::string label = "texture_bind_group_layout")
    {
        auto layout = m_device.create_bind_group_layout({ std::move(label), texture_entries });
        EXPECT_TRUE(layout.has_value()) << layout.error();
        return layout.has_value() ? *layout : BindGroupLayout();
    }

    // The pipeline blends premultiplied alpha into an Rgba8Unorm target, so it can be set only in
    // passes that draw into Rgba8Unorm. Cull mode defaults to Back, under which cw_quad is
    // dropped.
    RenderPipeline textured_pipeline(const BindGroupLayout& layout, CullMode cull = CullMode::Back)
    {
        auto module = m_device.create_shader_module({ "Textured Shader", shaders::textured_shader });
        EXPECT_TRUE(module.has_value()) << module.error();
        auto pipeline_layout = m_device.create_pipeline_layout({ "Textured Layout", { layout } });
        EXPECT_TRUE(pipeline_layout.has_value()) << pipeline_layout.error();
        if (module.is_error() || pipeline_layout.is_error())
            return RenderPipeline();
        RenderPipelineDescriptor descriptor;
        descriptor.label = "Textured Pipeline";
        descriptor.layout = *pipeline_layout;
        descriptor.vertex = { *module, "vs_main", { quad_layout } };
        descriptor.primitive.cull_mode = cull;
        descriptor.fragment = FragmentState { *module, "fs_main",
            { { TextureFormat::Rgba8Unorm, BlendState::premultiplied_alpha(), ColorWrite::All } } };
        auto pipeline = m_device.create_render_pipeline(descriptor);
        EXPECT_TRUE(pipeline.has_value()) << pipeline.error();
        return pipeline.has_value() ? *pipeline : RenderPipeline();
    }

    // create_buffer_init fills the buffer when it is created.
    // BuffersInMemoryTheHostCannotMapGetTheirFirstContents checks that this still works when the
    // device does not map buffers.
    Buffer make_buffer(std::span<const std::byte> contents, BufferUsage usage)
    {
        auto buffer = m_device.create_buffer_init({ "Buffer", contents, usage });
        EXPECT_TRUE(buffer.has_value()) << buffer.error();
        return buffer.has_value() ? *buffer : Buffer();
    }

    // Draws the quad with `pipeline` and `group` into `target` cleared to `background`.
    void draw_quad(const Texture& target, const RenderPipeline& pipeline, const BindGroup& group, Color background,
        const std::vector<float>& quad = ccw_quad)
    {
        // New vertex and index buffers are made on every call, so draws never share them.
        Buffer vertices = make_buffer(bytes_of(quad), BufferUsage::Vertex);
        Buffer indices = make_buffer(bytes_of(quad_indices), BufferUsage::Index);
        auto view = target.create_view();
        ASSERT_TRUE(view.has_value());
        auto encoder = m_device.create_command_encoder("Quad Encoder");
        ASSERT_TRUE(encoder.has_value());
        {
            // The pass lives in its own block so that it is gone before encoder->finish(). Its
            // only attachment clears to background and stores the result, which read_pixels then
            // sees.
            RenderPass pass = encoder->begin_render_pass({ "Quad Pass", { { *view, LoadOp::Clear, StoreOp::Store, background } } });
            pass.set_pipeline(pipeline);
            pass.set_vertex_buffer(0, vertices);
            pass.set_index_buffer(indices, IndexFormat::Uint16);
            pass.set_bind_group(0, group);
            // Six indices draw both triangles of the quad, covering the whole target.
            pass.draw_indexed(6);
            pass.end();
        }
        auto commands = encoder->finish();
        // These ASSERTs return only from draw_quad, not from the calling test. After a failure
        // here the test goes on to check a target that was never drawn.
        ASSERT_TRUE(commands.has_value()) << commands.error();
        auto submitted = m_queue.submit(*commands);
        ASSERT_TRUE(submitted.has_value()) << submitted.error();
    }

    // Groups the read-back bytes four at a time in the texture's own byte order, so a Bgra8Unorm
    // texture gives blue first. Trailing bytes short of a full texel are dropped. A failed read
    // gives an empty vector after the EXPECT failure. ::testing::Each passes on an empty vector,
    // so in those tests the EXPECT is what reports the failure.
    std::vector<Rgba> read_pixels(const Texture& texture)
    {
        auto bytes = read_texture(m_device, texture);
        EXPECT_TRUE(bytes.has_value()) << bytes.error();
        std::vector<Rgba> pixels;
        if (!bytes.has_value())
            return pixels;
        for (std::size_t i = 0; i + 3 < bytes->size(); i += 4)
            pixels.push_back({ (*bytes)[i], (*bytes)[i + 1], (*bytes)[i + 2], (*bytes)[i + 3] });
        return pixels;
    }

    Device m_device;
    Queue m_queue;
};

// Each format is checked both for its sRGB flag and for the exact name format_name returns. A
// format added to the list needs its expected name spelled exactly.
TEST(TextureFormats, SrgbFormatsAreTheOnesThatEncodeTheirColours)
{
    struct Case {
        TextureFormat format;
        bool srgb;
        const char* name;
    };
    // Only the two formats with the Srgb suffix report true.
    const Case cases[] = {
        { TextureFormat::Bgra8UnormSrgb, true, "Bgra8UnormSrgb" },
        { TextureFormat::Rgba8UnormSrgb, true, "Rgba8UnormSrgb" },
        { TextureFormat::Bgra8Unorm, false, "Bgra8Unorm" },
        { TextureFormat::Rgba8Unorm, false, "Rgba8Unorm" },
        { TextureFormat::Rgb10a2Unorm, false, "Rgb10a2Unorm" },
        { TextureFormat::Rgba16Float, false, "Rgba16Float" },
    };
    for (const Case& c : cases) {
        EXPECT_EQ(is_srgb(c.format), c.srgb) << c.name;
        EXPECT_EQ(format_name(c.format), c.name);
    }
}

// Whatever driver runs the test, the backend must be Vulkan and the device type one of the five
// names. The 2D texture limit must be exactly 8192, the figure TexturesOverTheLimitAreRefused and
// the empty-handle test also expect.
TEST_F(GpuTest, AdapterNamesItsBackendAndDeviceType)
{
    const AdapterInfo& info = m_device.adapter_info();
    EXPECT_FALSE(info.name.empty());
    EXPECT_EQ(backend_name(info.backend), "Vulkan");
    EXPECT_THAT(std::string(device_type_name(info.device_type)),
        ::testing::AnyOf("Other", "IntegratedGpu", "DiscreteGpu", "VirtualGpu", "Cpu"));
    EXPECT_EQ(m_device.limits().max_texture_dimension_2d, 8192u);
}

TEST_F(GpuTest, ClearColourIsReadBack)
{
    struct Case {
        Color clear;
        Rgba expected;
    };
    // Each channel is scaled by 255 and rounded. 0.5 gives 127.5 and 0.25 gives 63.75, which the
    // tolerance of 1 accepts as 128 and 64.
    const Case cases[] = {
        { { 1.0, 0.0, 0.0, 1.0 }, { 255, 0, 0, 255 } },
        { { 0.0, 0.5, 1.0, 0.25 }, { 0, 128, 255, 64 } },
        { { 0.0, 0.0, 0.0, 0.0 }, { 0, 0, 0, 0 } },
    };
    for (const Case& c : cases) {
        // A new 3×2 target per case, so no case can see a colour left by another.
        Texture target = make_target({ 3, 2 });
        auto view = target.create_view();
        ASSERT_TRUE(view.has_value());
        auto encoder = m_device.create_command_encoder();
        ASSERT_TRUE(encoder.has_value());
        // A pass with nothing recorded between begin and end still clears, because its attachment
        // loads with Clear and stores with Store.
        encoder->begin_render_pass({ "Clear", { { *view, LoadOp::Clear, StoreOp::Store, c.clear } } }).end();
        auto commands = encoder->finish();
        ASSERT_TRUE(commands.has_value()) << commands.error();
        ASSERT_TRUE(m_queue.submit(*commands).has_value());
        for (const Rgba& pixel : read_pixels(target))
            EXPECT_THAT(pixel, NearRgba(c.expected, 1));
    }
}

TEST_F(GpuTest, TexturedQuadBlendsPremultipliedOverTheBackground)
{
    // Premultiplied texels: opaque red, transparent, half-covering yellow, a quarter of green.
    Texture image = make_image({ 2, 2 }, { 255, 0, 0, 255, 0, 0, 0, 0, 128, 128, 0, 128, 0, 64, 0, 64 });
    BindGroupLayout layout = texture_layout();
    Texture target = make_target({ 2, 2 });
    // Opaque blue background: every texel is blended over (0, 0, 255, 255).
    draw_quad(target, textured_pipeline(layout), texture_group(image, layout), { 0.0, 0.0, 1.0, 1.0 });

    // source + destination × (1 − source alpha), over opaque blue; the top-left texel lands top left.
    const std::vector<Rgba> pixels = read_pixels(target);
    // Row-major order: pixels 0 and 1 are the top row, 2 and 3 the bottom row, matching the texel
    // order given to make_image.
    ASSERT_EQ(pixels.size(), 4u);
    // Opaque red has alpha 1, so the background is weighted by 1 − 1 = 0 and vanishes.
    EXPECT_THAT(pixels[0], NearRgba(Rgba { 255, 0, 0, 255 }, 1));
    // The transparent texel adds nothing and keeps the whole background, leaving opaque blue.
    EXPECT_THAT(pixels[1], NearRgba(Rgba { 0, 0, 255, 255 }, 1));
    // Half-covering yellow (128, 128, 0, 128): red and green stay 128 because blue adds nothing to
    // them. Blue becomes 255 × (1 − 128/255) = 127, and alpha becomes 128 + 255 × 127/255 = 255.
    EXPECT_THAT(pixels[2], NearRgba(Rgba { 128, 128, 127, 255 }, 1));
    // Quarter green (0, 64, 0, 64): green stays 64, blue becomes 255 × 191/255 = 191, and alpha
    // becomes 64 + 191 = 255.
    EXPECT_THAT(pixels[3], NearRgba(Rgba { 0, 64, 191, 255 }, 1));
}

TEST_F(GpuTest, SamplersFilterAsTheirDescriptionAsks)
{
    // A black and a white texel stretched over four pixels: pixel centres fall
    // at texel positions -0.25, 0.25, 0.75 and 1.25, clamped at the edges.
    struct Case {
        FilterMode filter;
        std::array<int, 4> expected;
    };
    // Nearest takes the texel under each pixel centre: −0.25 and 0.25 fall on black, 0.75 and 1.25
    // on white. Linear weighs white by the position clamped to [0, 1], giving 0, 0.25, 0.75 and 1.
    // So 0.25 × 255 = 63.75 gives 64 and 0.75 × 255 = 191.25 gives 191.
    const Case cases[] = {
        { FilterMode::Nearest, { 0, 0, 255, 255 } },
        { FilterMode::Linear, { 0, 64, 191, 255 } },
    };
    // A 2×1 image, black then white, both opaque. Premultiplied blending over the background
    // therefore leaves only the sampled grey.
    Texture image = make_image({ 2, 1 }, { 0, 0, 0, 255, 255, 255, 255, 255 });
    auto view = image.create_view();
    ASSERT_TRUE(view.has_value());
    BindGroupLayout layout = texture_layout();
    RenderPipeline pipeline = textured_pipeline(layout);
    for (const Case& c : cases) {
        // Only the two filters change between cases; the sampler's other fields keep the
        // descriptor's defaults.
        SamplerDescriptor descriptor;
        descriptor.mag_filter = c.filter;
        descriptor.min_filter = c.filter;
        auto sampler = m_device.create_sampler(descriptor);
        ASSERT_TRUE(sampler.has_value()) << sampler.error();
        auto group = m_device.create_bind_group({ "texture_bind_group", layout, { { 0, *view }, { 1, *sampler } } });
        ASSERT_TRUE(group.has_value()) << group.error();
        Texture target = make_target({ 4, 1 });
        // The background is red, so any pixel the quad failed to cover would fail the grey check.
        draw_quad(target, pipeline, *group, { 1, 0, 0, 1 });
        const std::vector<Rgba> pixels = read_pixels(target);
        ASSERT_EQ(pixels.size(), 4u);
        for (std::size_t x = 0; x < 4; ++x) {
            const int grey = c.expected[x];
            EXPECT_THAT(pixels[x], NearRgba(Rgba { grey, grey, grey, 255 }, 1)) << "pixel " << x;
        }
    }
}

TEST_F(GpuTest, BackFaceCullingDropsClockwiseQuadsOnly)
{
    struct Case {
        const std::vector<float>* quad;
        CullMode cull;
        Rgba expected;
    };
    // Only a clockwise quad under Back culling leaves the black background. The same quad with
    // culling off, and the counter-clockwise quad under Back, paint white. The tolerance is 0
    // because the white texel and the clear colour are exact bytes.
    const Case cases[] = {
        { &ccw_quad, CullMode::Back, { 255, 255, 255, 255 } },
        { &cw_quad, CullMode::Back, { 0, 0, 0, 255 } },
        { &cw_quad, CullMode::None, { 255, 255, 255, 255 } },
    };
    Texture white = make_image({ 1, 1 }, { 255, 255, 255, 255 });
    BindGroupLayout layout = texture_layout();
    for (const Case& c : cases) {
        Texture target = make_target({ 2, 2 });
        // A new pipeline is built for each case because the cull mode is part of the pipeline, not
        // of the pass.
        draw_quad(target, textured_pipeline(layout, c.cull), texture_group(white, layout), { 0, 0, 0, 1 }, *c.quad);
        for (const Rgba& pixel : read_pixels(target))
            EXPECT_THAT(pixel, NearRgba(c.expected, 0));
    }
}

TEST_F(GpuTest, ConstantBlendingScalesTheColourThroughTheWriteMask)
{
    struct Case {
        BlendFactor alpha_destination;
        ColorWrite mask;
        Rgba expected;
    };
    // The dim pass: colour = destination × constant, alpha = destination, alpha not written.
    const Case cases[] = {
        { BlendFactor::One, ColorWrite::Color, { 100, 50, 25, 128 } },
        { BlendFactor::Zero, ColorWrite::Color, { 100, 50, 25, 128 } },
        { BlendFactor::Zero, ColorWrite::All, { 100, 50, 25, 0 } },
    };
    auto module = m_device.create_shader_module({ "Dim Shader", shaders::dim_shader });
    ASSERT_TRUE(module.has_value()) << module.error();
    auto layout = m_device.create_pipeline_layout({ "Dim Pipeline Layout", {} });
    ASSERT_TRUE(layout.has_value());
    for (const Case& c : cases) {
        RenderPipelineDescriptor descriptor;
        descriptor.label = "Dim Pipeline";
        descriptor.layout = *layout;
        descriptor.vertex = { *module, "vs_main", {} };
        // The source factor is Zero in both halves, so the fragment shader's output never reaches
        // the target. Only the destination, scaled by its factor, is written.
        const BlendState blend { { BlendFactor::Zero, BlendFactor::Constant, BlendOperation::Add },
            { BlendFactor::Zero, c.alpha_destination, BlendOperation::Add } };
        descriptor.fragment = FragmentState { *module, "fs_main", { { TextureFormat::Rgba8Unorm, blend, c.mask } } };
        auto pipeline = m_device.create_render_pipeline(descriptor);
        ASSERT_TRUE(pipeline.has_value()) << pipeline.error();

        Texture target = make_target({ 4, 4 });
        auto view = target.create_view();
        auto encoder = m_device.create_command_encoder("Dim Encoder");
        ASSERT_TRUE(view.has_value() && encoder.has_value());
        // The first pass clears to the bytes 200, 100, 50, 128. The dim pass in the same encoder
        // loads rather than clears, so its blend reads those values as the destination; the clear
        // must be recorded first.
        encoder->begin_render_pass({ "Clear", { { *view, LoadOp::Clear, StoreOp::Store,
                                                    { 200 / 255.0, 100 / 255.0, 50 / 255.0, 128 / 255.0 } } } })
            .end();
        {
            RenderPass pass = encoder->begin_render_pass({ "Dim Pass", { { *view, LoadOp::Load } } });
            pass.set_pipeline(*pipeline);
            // Set after the pipeline, on the pass. Its alpha of 1 plays no part here, because the
            // alpha destination factor is One or Zero, never Constant.
            pass.set_blend_constant({ 0.5, 0.5, 0.5, 1.0 });
            // Three vertices with no vertex buffer bound. Every pixel of the 4×4 target is
            // checked, so the shader's triangle must cover all of it.
            pass.draw(3);
        }
        auto commands = encoder->finish();
        ASSERT_TRUE(commands.has_value()) << commands.error();
        ASSERT_TRUE(m_queue.submit(*commands).has_value());
        for (const Rgba& pixel : read_pixels(target))
            EXPECT_THAT(pixel, NearRgba(c.expected, 1));
    }
}

// The uniform block of uniform_color.glsl: a colour and a rectangle in clip space.
struct ColorBlock {
    // Colour as red, green, blue and alpha, filled with values from 0 to 1.
    float color[4];
    // As filled below, {−1, −1, 0, 1} and {0, −1, 1, 1} split the target into a left and a right
    // half, as the expected pixels show. The whole block is 32 bytes, the range the bind groups
    // below bind.
    float rect[4];
};

TEST_F(GpuTest, DynamicOffsetsSelectTheUniformData)
{
    // 512 bytes hold two blocks, one at offset 0 and one at 256.
    auto buffer = m_device.create_buffer({ "Transform Buffer", 512, BufferUsage::Uniform | BufferUsage::CopyDst });
    ASSERT_TRUE(buffer.has_value()) << buffer.error();
    const std::vector<ColorBlock> left = { { { 1, 0, 0, 1 }, { -1, -1, 0, 1 } } };
    const std::vector<ColorBlock> right = { { { 0, 1, 0, 1 }, { 0, -1, 1, 1 } } };
    ASSERT_TRUE(m_queue.write_buffer(*buffer, 0, bytes_of(left)).has_value());
    ASSERT_TRUE(m_queue.write_buffer(*buffer, 256, bytes_of(right)).has_value());

    auto layout = m_device.create_bind_group_layout({ "transform_bind_group_layout",
        { { 0, ShaderStage::Vertex | ShaderStage::Fragment, UniformBufferBinding { true } } } });
    ASSERT_TRUE(layout.has_value()) << layout.error();
    // The binding's range is 32 bytes, one ColorBlock. The dynamic offset given to set_bind_group
    // moves this window, so offset 256 reads the green block.
    auto group = m_device.create_bind_group({ "Transform Bind Group", *layout, { { 0, BufferBinding { *buffer, 0, 32 } } } });
    ASSERT_TRUE(group.has_value()) << group.error();
    auto module = m_device.create_shader_module({ "Uniform Shader", shaders::uniform_color_shader });
    auto pipeline_layout = m_device.create_pipeline_layout({ "Uniform Layout", { *layout } });
    ASSERT_TRUE(module.has_value() && pipeline_layout.has_value());
    RenderPipelineDescriptor descriptor;
    descriptor.label = "Uniform Pipeline";
    descriptor.layout = *pipeline_layout;
    descriptor.vertex = { *module, "vs_main", {} };
    descriptor.fragment = FragmentState { *module, "fs_main", { { TextureFormat::Rgba8Unorm, std::nullopt, ColorWrite::All } } };
    auto pipeline = m_device.create_render_pipeline(descriptor);
    ASSERT_TRUE(pipeline.has_value()) << pipeline.error();

    Texture target = make_target({ 4, 2 });
    auto view = target.create_view();
    auto encoder = m_device.create_command_encoder();
    ASSERT_TRUE(view.has_value() && encoder.has_value());
    {
        RenderPass pass = encoder->begin_render_pass({ "Uniform Pass", { { *view, LoadOp::Clear, StoreOp::Store, { 0, 0, 0, 1 } } } });
        pass.set_pipeline(*pipeline);
        const std::uint32_t first[] = { 0 };
        pass.set_bind_group(0, *group, first);
        // Six vertices draw the rectangle as two triangles produced by the shader alone.
        pass.draw(6);
        const std::uint32_t second[] = { 256 };
        // Rebinding the same group with offset 256 switches the data for the second draw without a
        // second group.
        pass.set_bind_group(0, *group, second);
        pass.draw(6);
    }
    auto commands = encoder->finish();
    ASSERT_TRUE(commands.has_value()) << commands.error();
    ASSERT_TRUE(m_queue.submit(*commands).has_value());

    const std::vector<Rgba> pixels = read_pixels(target);
    ASSERT_EQ(pixels.size(), 8u);
    // Columns 0 and 1 are red from the first draw and columns 2 and 3 green from the second, on
    // both rows. The tolerance is 0 because the colours are exact, and the black clear never
    // shows.
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 4; ++x)
            EXPECT_THAT(pixels[y * 4 + x], NearRgba(x < 2 ? Rgba { 255, 0, 0, 255 } : Rgba { 0, 255, 0, 255 }, 0))
                << x << "," << y;
}

TEST_F(GpuTest, AFrameRenderedInTheSurfaceFormatIsReadByAShader)
{
    // The old frame: a Bgra texture rendered into, half of it red, half of it blue.
    auto old_frame = m_device.create_texture({ "Crossfade Old Frame", { 4, 2 }, TextureFormat::Bgra8Unorm,
        TextureUsage::RenderAttachment | TextureUsage::TextureBinding | TextureUsage::CopySrc });
    ASSERT_TRUE(old_frame.has_value()) << old_frame.error();
    auto old_view = old_frame->create_view();
    ASSERT_TRUE(old_view.has_value());

    auto uniforms = m_device.create_buffer({ "Block", 512, BufferUsage::Uniform | BufferUsage::CopyDst });
    ASSERT_TRUE(uniforms.has_value());
    const std::vector<ColorBlock> blocks = { { { 1, 0, 0, 1 }, { -1, -1, 0, 1 } } };
    ASSERT_TRUE(m_queue.write_buffer(*uniforms, 0, bytes_of(blocks)).has_value());
    const std::vector<ColorBlock> right = { { { 0, 0, 1, 1 }, { 0, -1, 1, 1 } } };
    ASSERT_TRUE(m_queue.write_buffer(*uniforms, 256, bytes_of(right)).has_value());
    auto color_layout = m_device.create_bind_group_layout(
        { "block", { { 0, ShaderStage::Vertex | ShaderStage::Fragment, UniformBufferBinding { true } } } });
    ASSERT_TRUE(color_layout.has_value());
    auto color_group = m_device.create_bind_group({ "Block", *color_layout, { { 0, BufferBinding { *uniforms, 0, 32 } } } });
    auto color_module = m_device.create_shader_module({ "Uniform Shader", shaders::uniform_color_shader });
    auto color_pipeline_layout = m_device.create_pipeline_layout({ "Uniform Layout", { *color_layout } });
    ASSERT_TRUE(color_group.has_value() && color_module.has_value() && color_pipeline_layout.has_value());
    RenderPipelineDescriptor color_descriptor;
    color_descriptor.layout = *color_pipeline_layout;
    color_descriptor.vertex = { *color_module, "vs_main", {} };
    // The colour pipeline draws into Bgra8Unorm to match the old frame.
    // MisusedPassesFailTheEncoderWithAText shows that a pipeline of another format is refused in a
    // pass.
    color_descriptor.fragment = FragmentState { *color_module, "fs_main", { { TextureFormat::Bgra8Unorm, std::nullopt, ColorWrite::All } } };
    auto color_pipeline = m_device.create_render_pipeline(color_descriptor);
    ASSERT_TRUE(color_pipeline.has_value()) << color_pipeline.error();

    // The overlay: the old frame at opacity one half, premultiplied over opaque green.
    auto opacity = m_device.create_buffer_init({ "Crossfade Opacity", bytes_of(std::vector<float> { 0.5f, 0.5f, 0.5f, 0.5f }),
        BufferUsage::Uniform | BufferUsage::CopyDst });
    // The overlay reads the old frame through a texture binding and its opacity through a uniform
    // buffer. There is no sampler binding.
    auto overlay_layout = m_device.create_bind_group_layout({ "Crossfade Layout",
        { { 0, ShaderStage::Fragment, TextureBinding { false } }, { 1, ShaderStage::Fragment, UniformBufferBinding { false } } } });
    ASSERT_TRUE(opacity.has_value() && overlay_layout.has_value());
    auto overlay_group = m_device.create_bind_group(
        { "Crossfade Bind Group", *overlay_layout, { { 0, *old_view }, { 1, BufferBinding { *opacity } } } });
    auto overlay_module = m_device.create_shader_module({ "Crossfade Shader", shaders::overlay_shader });
    auto overlay_pipeline_layout = m_device.create_pipeline_layout({ "Crossfade Pipeline Layout", { *overlay_layout } });
    ASSERT_TRUE(overlay_group.has_value()) << overlay_group.error();
    ASSERT_TRUE(overlay_module.has_value() && overlay_pipeline_layout.has_value());
    RenderPipelineDescriptor overlay_descriptor;
    overlay_descriptor.label = "Crossfade Pipeline";
    overlay_descriptor.layout = *overlay_pipeline_layout;
    overlay_descriptor.vertex = { *overlay_module, "vs_main", {} };
    overlay_descriptor.fragment = FragmentState { *overlay_module, "fs_main",
        { { TextureFormat::Bgra8Unorm, BlendState::premultiplied_alpha(), ColorWrite::All } } };
    auto overlay_pipeline = m_device.create_render_pipeline(overlay_descriptor);
    ASSERT_TRUE(overlay_pipeline.has_value()) << overlay_pipeline.error();

    Texture target = make_target({ 4, 2 }, TextureFormat::Bgra8Unorm);
    auto target_view = target.create_view();
    auto encoder = m_device.create_command_encoder("Crossfade Encoder");
    ASSERT_TRUE(target_view.has_value() && encoder.has_value());
    {
        // The old frame is drawn first in the same encoder. The overlay pass that samples it is
        // recorded after, so it reads the finished halves.
        RenderPass pass = encoder->begin_render_pass({ "Old Frame", { { *old_view, LoadOp::Clear, StoreOp::Store, { 0, 0, 0, 1 } } } });
        pass.set_pipeline(*color_pipeline);
        const std::uint32_t left_offset[] = { 0 };
        const std::uint32_t right_offset[] = { 256 };
        pass.set_bind_group(0, *color_group, left_offset);
        pass.draw(6);
        pass.set_bind_group(0, *color_group, right_offset);
        pass.draw(6);
    }
    // An empty pass clears the new frame to opaque green.
    encoder->begin_render_pass({ "New Frame", { { *target_view, LoadOp::Clear, StoreOp::Store, { 0, 1, 0, 1 } } } }).end();
    {
        // Load keeps the green clear, so the overlay blends over it.
        RenderPass pass = encoder->begin_render_pass({ "Crossfade Render Pass", { { *target_view, LoadOp::Load } } });
        pass.set_pipeline(*overlay_pipeline);
        pass.set_bind_group(0, *overlay_group);
        pass.draw(3);
    }
    auto commands = encoder->finish();
    ASSERT_TRUE(commands.has_value()) << commands.error();
    ASSERT_TRUE(m_queue.submit(*commands).has_value());

    // Read back in the texture's own byte order: blue, green, red, alpha.
    const std::vector<Rgba> pixels = read_pixels(target);
    ASSERT_EQ(pixels.size(), 8u);
    // Left half: red × 0.5 = (0.5, 0, 0, 0.5), plus green × (1 − 0.5), gives (0.5, 0.5, 0, 1),
    // stored as blue 0, green 128, red 128, alpha 255. Right half: blue gives red 0, green 128,
    // blue 128, read back as 128, 128, 0, 255.
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 4; ++x)
            EXPECT_THAT(pixels[y * 4 + x], NearRgba(x < 2 ? Rgba { 0, 128, 128, 255 } : Rgba { 128, 128, 0, 255 }, 1))
                << x << "," << y;
}

TEST_F(GpuTest, BindGroupLayoutsOfEqualDescriptionAreInterchangeable)
{
    Texture image = make_image({ 1, 1 }, { 0, 0, 255, 255 });
    BindGroupLayout for_upload = texture_layout("texture_bind_group_layout");
    // Two separate layouts with the same description. The group is built on one and the pipeline
    // on the other, yet the draw still replaces the red clear with the blue texel everywhere.
    BindGroupLayout for_pipeline = texture_layout("texture_bind_group_layout");
    Texture target = make_target({ 2, 2 });
    draw_quad(target, textured_pipeline(for_pipeline), texture_group(image, for_upload), { 1, 0, 0, 1 });
    for (const Rgba& pixel : read_pixels(target))
        EXPECT_THAT(pixel, NearRgba(Rgba { 0, 0, 255, 255 }, 0));
}

TEST_F(GpuTest, BindGroupOfAnotherDescriptionIsRefusedAtFinish)
{
    // Differs from texture_entries only in the false inside TextureBinding and SamplerBinding.
    auto other = m_device.create_bind_group_layout({ "other",
        { { 0, ShaderStage::Fragment, TextureBinding { false } }, { 1, ShaderStage::Fragment, SamplerBinding { false } } } });
    ASSERT_TRUE(other.has_value());
    Texture image = make_image({ 1, 1 }, { 0, 0, 255, 255 });
    RenderPipeline pipeline = textured_pipeline(texture_layout());
    BindGroup group = texture_group(image, *other);
    Buffer vertices = make_buffer(bytes_of(ccw_quad), BufferUsage::Vertex);
    Texture target = make_target({ 2, 2 });
    auto view = target.create_view();
    auto encoder = m_device.create_command_encoder("Mismatch");
    ASSERT_TRUE(view.has_value() && encoder.has_value());
    {
        // The attachment is given only its view; everything else keeps its default.
        RenderPass pass = encoder->begin_render_pass({ "Pass", { { *view } } });
        pass.set_pipeline(pipeline);
        pass.set_vertex_buffer(0, vertices);
        // set_bind_group takes the group without complaint. The mismatch with the pipeline's
        // layout is reported only by finish, with the group's index in the text.
        pass.set_bind_group(0, group);
        pass.draw(3);
    }
    auto commands = encoder->finish();
    ASSERT_TRUE(commands.is_error());
    EXPECT_THAT(commands.error(), ::testing::HasSubstr("does not fit group 0"));
}

TEST_F(GpuTest, MisusedPassesFailTheEncoderWithAText)
{
    // The buffer has no copy usage. Its contents are never read, because no case's commands get
    // past finish.
    auto buffer = m_device.create_buffer({ "Uniforms", 512, BufferUsage::Uniform });
    auto layout = m_device.create_bind_group_layout(
        { "dynamic", { { 0, ShaderStage::Vertex | ShaderStage::Fragment, UniformBufferBinding { true } } } });
    ASSERT_TRUE(buffer.has_value() && layout.has_value());
    // A 32-byte range in a layout with one dynamic binding, so every set_bind_group needs exactly
    // one offset.
    auto group = m_device.create_bind_group({ "Uniform Group", *layout, { { 0, BufferBinding { *buffer, 0, 32 } } } });
    auto module = m_device.create_shader_module({ "Uniform Shader", shaders::uniform_color_shader });
    auto pipeline_layout = m_device.create_pipeline_layout({ "Uniform Layout", { *layout } });
    ASSERT_TRUE(group.has_value() && module.has_value() && pipeline_layout.has_value());
    RenderPipelineDescriptor descriptor;
    descriptor.layout = *pipeline_layout;
    descriptor.vertex = { *module, "vs_main", {} };
    descriptor.fragment = FragmentState { *module, "fs_main", { { TextureFormat::Rgba8Unorm, std::nullopt, ColorWrite::All } } };
    auto pipeline = m_device.create_render_pipeline(descriptor);
    ASSERT_TRUE(pipeline.has_value()) << pipeline.error();

    struct Case {
        const char* name;
        std::function<void(RenderPass&)> record;
        const char* message;
    };
    // 256 is an offset these tests accept. 100 is refused as misaligned. 512 plus the 32-byte
    // range ends at 544, past the 512-byte buffer.
    const std::uint32_t aligned[] = { 256 };
    const std::uint32_t misaligned[] = { 100 };
    const std::uint32_t outside[] = { 512 };
    // A copy of the valid descriptor with only the target format changed, so the format check is
    // the only thing that can fail.
    RenderPipelineDescriptor bgra_descriptor = descriptor;
    bgra_descriptor.label = "Bgra Pipeline";
    bgra_descriptor.fragment->targets[0].format = TextureFormat::Bgra8Unorm;
    auto bgra_pipeline = m_device.create_render_pipeline(bgra_descriptor);
    ASSERT_TRUE(bgra_pipeline.has_value()) << bgra_pipeline.error();
    RenderPipeline quad_pipeline = textured_pipeline(texture_layout());
    Buffer quad_vertices = make_buffer(bytes_of(ccw_quad), BufferUsage::Vertex);
    Buffer indices = make_buffer(bytes_of(quad_indices), BufferUsage::Index);
    // The pass reports nothing itself: each misuse fails the encoder, and its text comes back from
    // finish. In the two 64-bit cases, offset 4 plus 2^64 − 2 would wrap round to 2, which seems
    // to fit the 80-byte vertex buffer and the 12-byte index buffer.
    const Case cases[] = {
        { "no pipeline", [](RenderPass& pass) { pass.draw(3); }, "draw without a pipeline" },
        { "no bind group", [&](RenderPass& pass) { pass.set_pipeline(*pipeline); pass.draw(6); }, "without bind group 0" },
        { "no offsets", [&](RenderPass& pass) { pass.set_bind_group(0, *group); }, "needs 1 dynamic offsets, got 0" },
        { "misaligned", [&](RenderPass& pass) { pass.set_bind_group(0, *group, misaligned); }, "Dynamic offset 100" },
        { "outside", [&](RenderPass& pass) { pass.set_bind_group(0, *group, outside); }, "Dynamic offset 512" },
        { "indexed without indices",
            [&](RenderPass& pass) { pass.set_pipeline(*pipeline); pass.set_bind_group(0, *group, aligned); pass.draw_indexed(6); },
            "draw_indexed without an index buffer" },
        { "pipeline of another format", [&](RenderPass& pass) { pass.set_pipeline(*bgra_pipeline); },
            "Pipeline 'Bgra Pipeline' draws into Bgra8Unorm, render pass 'Pass' into Rgba8Unorm" },
        { "indices past the end",
            [&](RenderPass& pass) {
                pass.set_pipeline(*pipeline);
                pass.set_bind_group(0, *group, aligned);
                pass.set_index_buffer(indices, IndexFormat::Uint16);
                // The third argument starts drawing at index 1, so six indices run to 7 while the
                // buffer holds 6.
                pass.draw_indexed(6, 1, 1);
            },
            "draw_indexed of indices 1 to 7 reads past the 6 indices bound" },
        { "indices past a bound range",
            [&](RenderPass& pass) {
                pass.set_pipeline(*pipeline);
                pass.set_bind_group(0, *group, aligned);
                // Offset 4 into the 12-byte index buffer leaves 8 bytes, four 16-bit indices, so
                // drawing six overruns.
                pass.set_index_buffer(indices, IndexFormat::Uint16, 4);
                pass.draw_indexed(6);
            },
            "draw_indexed of indices 0 to 6 reads past the 4 indices bound" },
        { "vertices past the end",
            [&](RenderPass& pass) {
                pass.set_pipeline(quad_pipeline);
                pass.set_vertex_buffer(0, quad_vertices);
                // Five vertices of 20 bytes read 100 bytes, but the buffer holds four vertices, 80
                // bytes.
                pass.draw(5);
            },
            "draw reads 100 bytes of vertex buffer slot 0, which holds 80" },
        { "vertices past a bound offset",
            [&](RenderPass& pass) {
                pass.set_pipeline(quad_pipeline);
                // From byte 60 only 20 bytes, one vertex, remain, while two vertices need 40.
                pass.set_vertex_buffer(0, quad_vertices, 60);
                pass.draw(2);
            },
            "draw reads 40 bytes of vertex buffer slot 0, which holds 20" },
        // Ranges whose end does not fit 64 bits must not wrap round into the buffer.
        { "vertex range past 64 bits", [&](RenderPass& pass) { pass.set_vertex_buffer(0, quad_vertices, 4, ~0ull - 1); },
            "set_vertex_buffer 0: the range lies outside the buffer" },
        { "index range past 64 bits",
            [&](RenderPass& pass) { pass.set_index_buffer(indices, IndexFormat::Uint16, 4, ~0ull - 1); },
            "set_index_buffer with a buffer that cannot be used so" },
    };
    // A fresh target and encoder per case, so each message comes from that case's misuse alone.
    for (const Case& c : cases) {
        Texture target = make_target({ 2, 2 });
        auto view = target.create_view();
        auto encoder = m_device.create_command_encoder();
        ASSERT_TRUE(view.has_value() && encoder.has_value());
        {
            RenderPass pass = encoder->begin_render_pass({ "Pass", { { *view } } });
            // record runs while the pass is open; the block then closes the pass before finish.
            c.record(pass);
        }
        auto commands = encoder->finish();
        ASSERT_TRUE(commands.is_error()) << c.name;
        EXPECT_THAT(commands.error(), ::testing::HasSubstr(c.message)) << c.name;
    }
}

TEST_F(GpuTest, BuffersInMemoryTheHostCannotMapGetTheirFirstContents)
{
    // As on a discrete GPU: vertex and index buffers without the copy-destination
    // usage are filled through the queue.
    detail::Access::state(m_device)->map_buffers = false;
    Texture white = make_image({ 1, 1 }, { 255, 255, 255, 255 });
    BindGroupLayout layout = texture_layout();
    Texture target = make_target({ 2, 2 });
    draw_quad(target, textured_pipeline(layout), texture_group(white, layout), { 0, 0, 0, 1 });
    // All four pixels must be exactly white. Vertex or index bytes that never landed would leave
    // the black background.
    EXPECT_THAT(read_pixels(target), ::testing::Each(NearRgba(Rgba { 255, 255, 255, 255 }, 0)));
}

TEST_F(GpuTest, CallsOnEmptyHandlesFailWithTheirName)
{
    // Default-constructed handles, empty, unlike m_device and m_queue.
    const Device device;
    const Queue queue;
    // A real buffer, so that write_buffer fails because of the empty queue and not because of its
    // arguments.
    auto buffer = m_device.create_buffer({ "Uniform", 16, BufferUsage::Uniform | BufferUsage::CopyDst });
    ASSERT_TRUE(buffer.has_value());
    const std::vector<std::byte> sixteen(16);
    struct Case {
        std::string error;
        const char* message;
    };
    // error_of reduces each result to its error text. The text names the call and the kind of
    // handle. create_buffer_init reports itself as create_buffer.
    const Case cases[] = {
        { error_of(Instance().request_adapter()), "request_adapter on an empty instance handle" },
        { error_of(Instance().create_surface(XlibWindow {})), "create_surface on an empty instance handle" },
        { error_of(Adapter().request_device()), "request_device on an empty adapter handle" },
        { error_of(device.create_texture({ "Layer", { 1, 1 }, TextureFormat::Rgba8Unorm, TextureUsage::CopyDst })),
            "create_texture on an empty device handle" },
        { error_of(device.create_sampler()), "create_sampler on an empty device handle" },
        { error_of(device.create_buffer({ "Vertex Buffer", 80, BufferUsage::Vertex })),
            "create_buffer on an empty device handle" },
        { error_of(device.create_buffer_init({ "Index Buffer", sixteen, BufferUsage::Index })),
            "create_buffer on an empty device handle" },
        { error_of(device.create_bind_group_layout({ "texture_bind_group_layout", texture_entries })),
            "create_bind_group_layout on an empty device handle" },
        { error_of(device.create_bind_group({})), "create_bind_group on an empty device handle" },
        { error_of(device.create_pipeline_layout({})), "create_pipeline_layout on an empty device handle" },
        { error_of(device.create_shader_module({ "Static Shader", shaders::textured_shader })),
            "create_shader_module on an empty device handle" },
        { error_of(device.create_render_pipeline({})), "create_render_pipeline on an empty device handle" },
        { error_of(device.create_command_encoder()), "create_command_encoder on an empty device handle" },
        { error_of(Texture().create_view()), "create_view on an empty texture handle" },
        { error_of(CommandEncoder().finish()), "finish on an empty command encoder handle" },
        { error_of(queue.submit(CommandBuffer())), "submit on an empty queue handle" },
        { error_of(queue.write_buffer(*buffer, 0, sixteen)), "write_buffer on an empty queue handle" },
        { error_of(queue.write_texture(Texture(), {}, sixteen, { 0, 4, 1 }, { 1, 1 })),
            "write_texture on an empty queue handle" },
        { error_of(queue.wait_idle()), "wait_idle on an empty queue handle" },
        { error_of(Surface().configure(m_device, {})), "configure on an empty surface handle" },
        { error_of(Surface().present()), "present on an empty surface handle" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.error, c.message);

    // current_texture's error is compared through its message field rather than as a plain string.
    auto texture = Surface().current_texture();
    ASSERT_TRUE(texture.is_error());
    EXPECT_EQ(texture.error().message, "current_texture on an empty surface handle");
    // An empty surface returns capabilities with no formats rather than an error.
    EXPECT_TRUE(Surface().capabilities(Adapter()).formats.empty());
    // A pass of an empty encoder records nothing and does not crash.
    CommandEncoder().begin_render_pass({ "Pass", {} }).draw(3);
    // Getters give defaults.
    EXPECT_EQ(Texture().size().width, 0u);
    EXPECT_EQ(Texture().format(), TextureFormat::Undefined);
    EXPECT_EQ(Buffer().size(), 0u);
    EXPECT_EQ(Buffer().label(), "");
    EXPECT_EQ(Adapter().info().name, "");
    // An empty device still reports a 2D texture limit of 8192.
    EXPECT_EQ(device.limits().max_texture_dimension_2d, 8192u);
}

TEST_F(GpuTest, DescriptionsOutsideTheirLimitsAreRefused)
{
    auto buffer = m_device.create_buffer({ "Transform Buffer", 512, BufferUsage::Uniform | BufferUsage::CopyDst });
    auto layout = m_device.create_bind_group_layout(
        { "transform_bind_group_layout", { { 0, ShaderStage::Vertex, UniformBufferBinding { true } } } });
    auto module = m_device.create_shader_module({ "Static Shader", shaders::textured_shader });
    auto pipeline_layout = m_device.create_pipeline_layout({ "Static Pipeline Layout", { texture_layout() } });
    ASSERT_TRUE(buffer.has_value() && layout.has_value() && module.has_value() && pipeline_layout.has_value());
    // Builds a pipeline from the textured shader with one vertex buffer layout, so each case
    // changes only the vertex description.
    auto pipeline_with = [&](VertexBufferLayout vertices) {
        RenderPipelineDescriptor descriptor;
        descriptor.label = "Static Pipeline";
        descriptor.layout = *pipeline_layout;
        descriptor.vertex = { *module, "vs_main", { std::move(vertices) } };
        descriptor.fragment = FragmentState { *module, "fs_main", { { TextureFormat::Rgba8Unorm, std::nullopt, ColorWrite::All } } };
        return m_device.create_render_pipeline(descriptor);
    };
    // A NaN minimum, a minimum above the maximum, and a negative minimum all give the same text.
    SamplerDescriptor nan_lod;
    nan_lod.lod_min_clamp = std::numeric_limits<float>::quiet_NaN();
    SamplerDescriptor reversed_lod;
    reversed_lod.lod_min_clamp = 4.0f;
    reversed_lod.lod_max_clamp = 2.0f;
    SamplerDescriptor negative_lod;
    negative_lod.lod_min_clamp = -1.0f;
    struct Case {
        std::string error;
        const char* message;
    };
    // 256 + 18446744073709551415 wraps past 2^64 to 55, which looks inside the 512-byte buffer,
    // and must still be refused. An attribute at 2040 needs 2052 bytes, past the 2048 limit. An
    // offset of 2^64 − 5 plus 12 wraps to 7, which looks inside a 20-byte stride.
    const Case cases[] = {
        { error_of(m_device.create_bind_group({ "Transform Bind Group", *layout, { { 0, BufferBinding { *buffer, 256, ~0ull - 200 } } } })),
            "Bind group 'Transform Bind Group': the range at 256 of 18446744073709551415 bytes does not fit buffer 'Transform Buffer'" },
        { error_of(m_device.create_sampler(nan_lod)), "Sampler has a bad level-of-detail range" },
        { error_of(m_device.create_sampler(reversed_lod)), "Sampler has a bad level-of-detail range" },
        { error_of(m_device.create_sampler(negative_lod)), "Sampler has a bad level-of-detail range" },
        { error_of(pipeline_with({ 4096, VertexStepMode::Vertex, { { VertexFormat::Float32x3, 0, 0 } } })),
            "Render pipeline 'Static Pipeline': a vertex stride of 4096 bytes exceeds the limit of 2048" },
        { error_of(pipeline_with({ 0, VertexStepMode::Vertex, { { VertexFormat::Float32x3, 2040, 0 } } })),
            "Render pipeline 'Static Pipeline': the attribute at location 0 lies outside its vertex" },
        { error_of(pipeline_with({ 20, VertexStepMode::Vertex, { { VertexFormat::Float32x3, ~0ull - 4, 0 } } })),
            "Render pipeline 'Static Pipeline': the attribute at location 0 lies outside its vertex" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.error, c.message);
    // The valid quad_layout and a sampler with only a label are accepted. The refusals above
    // therefore come from the bad fields, not from the shader, the layout or the sampler defaults.
    EXPECT_TRUE(pipeline_with(quad_layout).has_value());
    EXPECT_TRUE(m_device.create_sampler({ "Fade Sampler" }).has_value());
}

TEST_F(GpuTest, CommandBufferIsSubmittedOnce)
{
    auto encoder = m_device.create_command_encoder();
    ASSERT_TRUE(encoder.has_value());
    auto commands = encoder->finish();
    ASSERT_TRUE(commands.has_value());
    EXPECT_TRUE(m_queue.submit(*commands).has_value());
    // A command buffer can be submitted once; the second submit is refused with its own text.
    auto again = m_queue.submit(*commands);
    ASSERT_TRUE(again.is_error());
    EXPECT_EQ(again.error(), "A command buffer was submitted twice");
    // An encoder cannot be finished twice either.
    EXPECT_TRUE(encoder->finish().is_error());
}

TEST_F(GpuTest, TexturesWrittenOnWorkerThreadsWhileTheMainThreadDraws)
{
    constexpr int thread_count = 4;
    constexpr int textures_per_thread = 6;
    constexpr Extent size { 16, 8 };
    BindGroupLayout layout = texture_layout();
    RenderPipeline pipeline = textured_pipeline(layout);
    Buffer vertices = make_buffer(bytes_of(ccw_quad), BufferUsage::Vertex);
    Buffer indices = make_buffer(bytes_of(quad_indices), BufferUsage::Index);
    Texture background = make_image({ 1, 1 }, { 10, 20, 30, 255 });
    BindGroup background_group = texture_group(background, layout);

    struct Upload {
        Texture texture;
        BindGroup group;
        Rgba color;
    };
    // The outer vectors are sized before any thread starts, and each thread writes only its own
    // element, so they are not locked.
    std::vector<std::vector<Upload>> uploads(thread_count);
    std::vector<std::string> failures(thread_count);
    // Counts workers that reached the end, whether they finished or broke off. The main loop reads
    // it to know when to stop drawing.
    std::atomic<int> finished { 0 };
    // Joined also when a failed check ends the test early: a thread left
    // running would end the whole binary.
    std::vector<std::jthread> workers;
    for (int t = 0; t < thread_count; ++t) {
        // Captures everything by reference except t, which each thread needs by value.
        workers.emplace_back([&, t] {
            for (int i = 0; i < textures_per_thread; ++i) {
                // Channels stay within a byte: for thread 3 and texture 5, 40 × 3 = 120, 40 × 5 =
                // 200 and 255 − 30 = 225.
                const Rgba color { 40 * t, 40 * i, 255 - 10 * t, 255 };
                std::vector<std::uint8_t> texels;
                for (std::uint32_t p = 0; p < size.width * size.height; ++p)
                    texels.insert(texels.end(), color.begin(), color.end());
                auto texture = m_device.create_texture({ "Layer", size, TextureFormat::Rgba8Unorm,
                    TextureUsage::CopyDst | TextureUsage::TextureBinding | TextureUsage::CopySrc });
                if (texture.is_error()) {
                    failures[t] = texture.error();
                    break;
                }
                // Rows are 16 × 4 = 64 bytes.
                if (auto written = m_queue.write_texture(*texture, {}, bytes_of(texels), { 0, size.width * 4, 0 }, size);
                    written.is_error()) {
                    failures[t] = written.error();
                    break;
                }
                auto view = texture->create_view();
                auto sampler = m_device.create_sampler();
                // Each texture gets its own layout with the same entries.
                // BindGroupLayoutsOfEqualDescriptionAreInterchangeable is what lets the main
                // thread's pipeline draw with groups built on these layouts.
                auto own_layout = m_device.create_bind_group_layout({ "texture_bind_group_layout", texture_entries });
                if (view.is_error() || sampler.is_error() || own_layout.is_error()) {
                    failures[t] = "view, sampler or layout failed";
                    break;
                }
                auto group = m_device.create_bind_group({ "texture_bind_group", *own_layout, { { 0, *view }, { 1, *sampler } } });
                if (group.is_error()) {
                    failures[t] = group.error();
                    break;
                }
                // Appended only when every step succeeded. A break leaves the count short, and the
                // size check below reports it.
                uploads[t].push_back({ *texture, *group, color });
            }
            ++finished;
        });
    }

    Texture frame = make_target({ 8, 8 });
    auto frame_view = frame.create_view();
    ASSERT_TRUE(frame_view.has_value());
    int frames = 0;
    // Draws at least three frames and keeps drawing until every worker has finished, so the main
    // thread's submissions overlap the workers' uploads.
    while (finished < thread_count || frames < 3) {
        auto encoder = m_device.create_command_encoder("Frame Encoder");
        ASSERT_TRUE(encoder.has_value());
        {
            RenderPass pass = encoder->begin_render_pass({ "Frame", { { *frame_view, LoadOp::Clear, StoreOp::Store, { 0, 0, 0, 1 } } } });
            pass.set_pipeline(pipeline);
            pass.set_vertex_buffer(0, vertices);
            pass.set_index_buffer(indices, IndexFormat::Uint16);
            pass.set_bind_group(0, background_group);
            pass.draw_indexed(6);
        }
        auto commands = encoder->finish();
        ASSERT_TRUE(commands.has_value()) << commands.error();
        ASSERT_TRUE(m_queue.submit(*commands).has_value());
        ++frames;
    }
    // Joined before any result is read. The jthreads would also join on destruction, but by then
    // the checks would already have run.
    for (auto& worker : workers)
        worker.join();
    // Every frame draws only the background texel, so the frame must be exactly 10, 20, 30, 255.
    EXPECT_THAT(read_pixels(frame), ::testing::Each(NearRgba(Rgba { 10, 20, 30, 255 }, 0)));

    for (int t = 0; t < thread_count; ++t) {
        // A thread's failure text is checked before its uploads, so the reason is shown rather
        // than just a short count.
        ASSERT_EQ(failures[t], "") << "thread " << t;
        ASSERT_EQ(uploads[t].size(), static_cast<std::size_t>(textures_per_thread));
        for (const Upload& upload : uploads[t]) {
            // Checked twice: by reading the texture back, and by drawing with the group built on
            // the worker thread.
            EXPECT_THAT(read_pixels(upload.texture), ::testing::Each(NearRgba(upload.color, 0)));
            Texture target = make_target({ 2, 2 });
            draw_quad(target, pipeline, upload.group, { 0, 0, 0, 0 });
            EXPECT_THAT(read_pixels(target), ::testing::Each(NearRgba(upload.color, 0)));
        }
    }
}

TEST_F(GpuTest, TexturesOverTheLimitAreRefused)
{
    struct Case {
        Extent size;
        const char* message; // empty: accepted
    };
    // 8192 on a side is accepted, and 8193 on either side is refused. A zero side gives a
    // different text that names the label.
    const Case cases[] = {
        { { 8193, 1 }, "Texture size 8193x1 exceeds the limit of 8192 pixels a side" },
        { { 1, 8193 }, "Texture size 1x8193 exceeds the limit of 8192 pixels a side" },
        { { 9000, 9000 }, "Texture size 9000x9000 exceeds the limit of 8192 pixels a side" },
        { { 0, 16 }, "Texture 'Layer' has the empty size 0x16" },
        { { 8192, 1 }, "" },
    };
    for (const Case& c : cases) {
        auto texture = m_device.create_texture({ "Layer", c.size, TextureFormat::Rgba8Unorm,
            TextureUsage::CopyDst | TextureUsage::TextureBinding });
        // An empty message marks the size as one that must be accepted.
        if (std::string(c.message).empty()) {
            EXPECT_TRUE(texture.has_value()) << texture.error();
            continue;
        }
        ASSERT_TRUE(texture.is_error()) << c.size.width << "x" << c.size.height;
        EXPECT_EQ(texture.error(), c.message);
    }
}

TEST_F(GpuTest, QueueWritesOutsideTheirTargetAreRefused)
{
    auto buffer = m_device.create_buffer({ "Uniform", 64, BufferUsage::Uniform | BufferUsage::CopyDst });
    auto fixed = m_device.create_buffer({ "Fixed", 64, BufferUsage::Uniform });
    // A 4×4 image of 64 zero bytes, 16 bytes a row.
    Texture image = make_image({ 4, 4 }, std::vector<std::uint8_t>(64, 0));
    ASSERT_TRUE(buffer.has_value() && fixed.has_value());
    const std::vector<std::byte> sixteen(16);
    const std::vector<std::byte> texels(4 * 4 * 4);

    struct Case {
        const char* name;
        Status<> status;
        const char* message;
    };
    // Each status is computed while the array is built, in order. 56 + 16 = 72 passes the 64-byte
    // end. Offset 2 is not a multiple of 4. fixed lacks CopyDst. Origin x 2 plus width 4 = 6
    // passes width 4. 16 bytes is fewer than 4 rows of 16. Rows of 8 bytes hold 2 texels, not 4.
    const Case cases[] = {
        { "past the end", m_queue.write_buffer(*buffer, 56, sixteen), "lies outside buffer 'Uniform'" },
        { "unaligned", m_queue.write_buffer(*buffer, 2, sixteen), "must be multiples of 4" },
        { "no copy usage", m_queue.write_buffer(*fixed, 0, sixteen), "lacks the copy-destination usage" },
        { "region outside", m_queue.write_texture(image, { 2, 0 }, texels, { 0, 16, 0 }, { 4, 4 }), "lies outside texture" },
        { "too few bytes", m_queue.write_texture(image, {}, sixteen, { 0, 16, 0 }, { 4, 4 }), "are too few" },
        { "short rows", m_queue.write_texture(image, {}, texels, { 0, 8, 0 }, { 4, 4 }), "do not hold 4 texels" },
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(c.status.is_error()) << c.name;
        EXPECT_THAT(c.status.error(), ::testing::HasSubstr(c.message)) << c.name;
    }
    // 48 + 16 = 64 ends exactly at the buffer's end and is accepted.
    EXPECT_TRUE(m_queue.write_buffer(*buffer, 48, sixteen).has_value());
}

TEST_F(GpuTest, PartialTextureWritesLandAtTheirOrigin)
{
    Texture image = make_image({ 3, 2 }, std::vector<std::uint8_t>(3 * 2 * 4, 0));
    // One texel at (2, 1), given in a row padded to 8 bytes.
    const std::vector<std::uint8_t> texel = { 9, 8, 7, 6, 0, 0, 0, 0 };
    // Texel (2, 1) of a 3-wide image is pixel 1 × 3 + 2 = 5. Only the first 4 bytes of the padded
    // row are used, because the extent is one texel wide.
    ASSERT_TRUE(m_queue.write_texture(image, { 2, 1 }, bytes_of(texel), { 0, 8, 0 }, { 1, 1 }).has_value());
    const std::vector<Rgba> pixels = read_pixels(image);
    ASSERT_EQ(pixels.size(), 6u);
    for (std::size_t i = 0; i < 5; ++i)
        EXPECT_THAT(pixels[i], NearRgba(Rgba { 0, 0, 0, 0 }, 0));
    EXPECT_THAT(pixels[5], NearRgba(Rgba { 9, 8, 7, 6 }, 0));
}

TEST_F(GpuTest, LargeWritesAndBatchesOfSmallOnesAllLand)
{
    constexpr std::uint32_t side = 520;
    // One write larger than the shared staging memory...
    Texture image = make_image({ side, side }, std::vector<std::uint8_t>(side * side * 4, 7));
    EXPECT_THAT(read_pixels(image), ::testing::Each(NearRgba(Rgba { 7, 7, 7, 7 }, 0)));

    // ...then one write a row, more rows in one batch than that memory holds.
    for (std::uint32_t y = 0; y < side; ++y) {
        // y % 251 keeps every byte under 256 while neighbouring rows differ. Row 251 starts again
        // at 0.
        const std::vector<std::uint8_t> row(side * 4, static_cast<std::uint8_t>(y % 251));
        // 520 separate writes of 2080 bytes each, one for every row.
        ASSERT_TRUE(m_queue.write_texture(image, { 0, y }, bytes_of(row), { 0, side * 4, 1 }, { side, 1 }).has_value());
    }
    const std::vector<Rgba> pixels = read_pixels(image);
    ASSERT_EQ(pixels.size(), side * side);
    for (std::uint32_t y = 0; y < side; ++y) {
        const int expected = static_cast<int>(y % 251);
        // The first and last pixel of each row are checked. ASSERT stops at the first bad row, so
        // a failure prints one row rather than hundreds.
        ASSERT_THAT(pixels[y * side], NearRgba(Rgba { expected, expected, expected, expected }, 0)) << "row " << y;
        ASSERT_THAT(pixels[y * side + side - 1], NearRgba(Rgba { expected, expected, expected, expected }, 0)) << "row " << y;
    }
}

TEST_F(GpuTest, ALargeWriteFirstReleasesWhatFinishedWorkHeld)
{
    // More bytes than the shared staging memory takes, so each write has a
    // staging buffer of its own.
    const Extent size { 300, 300 };
    const std::vector<std::uint8_t> texels(300 * 300 * 4, 5);
    // Watches the first texture's state without keeping it alive.
    std::weak_ptr<detail::TextureState> uploaded;
    {
        const Texture first = make_image(size, texels, "First");
        // The handle is destroyed at the end of the block. The state survives only while something
        // else, such as the pending upload, still holds it.
        uploaded = detail::Access::state(first);
    }
    auto encoder = m_device.create_command_encoder();
    ASSERT_TRUE(encoder.has_value());
    auto commands = encoder->finish();
    ASSERT_TRUE(commands.has_value());
    // An empty submission. The checks below show it does not free what the finished upload held.
    ASSERT_TRUE(m_queue.submit(*commands).has_value());
    {
        // The work finishes; nothing has looked at it since.
        const auto& queue = detail::Access::state(m_queue);
        // Locked so that the wait does not run alongside the wrapper's own use of the queue;
        // Vulkan needs access to a queue to be externally synchronised.
        const std::lock_guard lock(queue->mutex);
        ASSERT_EQ(vkQueueWaitIdle(queue->queue), VK_SUCCESS);
    }
    // The work is done, but nothing has looked at it yet, so the first texture's state is still
    // held.
    EXPECT_FALSE(uploaded.expired());

    // The second large write frees what the finished work held, so the first texture's state
    // expires.
    const Texture second = make_image(size, texels, "Second");
    EXPECT_TRUE(uploaded.expired());
    EXPECT_THAT(read_pixels(second), ::testing::Each(NearRgba(Rgba { 5, 5, 5, 5 }, 0)));
}

TEST_F(GpuTest, UploadsWithoutDrawingAreSubmittedInBatchesAndLandInOrder)
{
    // A preparation uploads many textures and draws nothing: its staging
    // memory must not pile up until the next frame.
    const Extent size { 512, 512 };
    std::vector<Texture> images;
    // Each image is 512 × 512 × 4 = 1,048,576 bytes, six in all, and nothing is drawn in between.
    for (std::uint8_t value = 1; value <= 6; ++value) {
        images.push_back(make_image(size, std::vector<std::uint8_t>(512 * 512 * 4, value)));
        const auto& queue = detail::Access::state(m_queue);
        const std::lock_guard lock(queue->mutex);
        // After every upload the queue's pending bytes stay within pending_budget. Uploads are
        // therefore submitted before they pass it, rather than waiting for a frame.
        EXPECT_LE(queue->pending_bytes, detail::QueueState::pending_budget) << int { value };
    }
    // A small write after a large one that was submitted on its own lands over it.
    const std::vector<std::uint8_t> texel = { 9, 8, 7, 6 };
    // Writes 4 bytes at (0, 0) of the last image, over bytes that went out in an earlier large
    // write.
    ASSERT_TRUE(m_queue.write_texture(images.back(), { 0, 0 }, bytes_of(texel), { 0, 4, 1 }, { 1, 1 }).has_value());
    for (std::size_t i = 0; i < images.size(); ++i) {
        const std::vector<Rgba> pixels = read_pixels(images[i]);
        ASSERT_EQ(pixels.size(), 512u * 512u);
        const int value = static_cast<int>(i + 1);
        const bool last = i + 1 == images.size();
        // front is pixel (0, 0) and back the last pixel. Only the last image's front may change.
        EXPECT_THAT(pixels.front(), NearRgba(last ? Rgba { 9, 8, 7, 6 } : Rgba { value, value, value, value }, 0)) << i;
        EXPECT_THAT(pixels.back(), NearRgba(Rgba { value, value, value, value }, 0)) << i;
    }
}

TEST_F(GpuTest, BrokenShadersAreRefused)
{
    // Six words that are not a SPIR-V module; the first word is checked against the SPIR-V magic
    // number.
    const std::vector<std::uint32_t> garbage = { 1, 2, 3, 4, 5, 6 };
    auto broken = m_device.create_shader_module({ "Broken Shader", { garbage, {} } });
    ASSERT_TRUE(broken.is_error());
    EXPECT_EQ(broken.error(), "Shader 'Broken Shader' is not valid SPIR-V: wrong magic number");

    auto module = m_device.create_shader_module({ "Dim Shader", shaders::dim_shader });
    auto layout = m_device.create_pipeline_layout({ "Layout", {} });
    ASSERT_TRUE(module.has_value() && layout.has_value());
    RenderPipelineDescriptor descriptor;
    descriptor.layout = *layout;
    // The dim shader's vertex entry point is vs_main elsewhere, so the module is accepted and the
    // pipeline naming main is refused.
    descriptor.vertex = { *module, "main", {} };
    auto pipeline = m_device.create_render_pipeline(descriptor);
    ASSERT_TRUE(pipeline.is_error());
    EXPECT_EQ(pipeline.error(), "Shader 'Dim Shader' has no vertex entry point 'main'");
}

TEST_F(GpuTest, ObjectsCarryTheirLabels)
{
    Texture image = make_image({ 1, 1 }, { 0, 0, 0, 0 }, "Badge Texture");
    auto buffer = m_device.create_buffer({ "Badge Vertices", 80, BufferUsage::Vertex });
    ASSERT_TRUE(buffer.has_value());
    EXPECT_EQ(image.label(), "Badge Texture");
    EXPECT_EQ(buffer->label(), "Badge Vertices");
    // A layout's label is the one its description gave, including the default of texture_layout.
    EXPECT_EQ(texture_layout().label(), "texture_bind_group_layout");
}

TEST_F(GpuTest, ReadBackNeedsTheCopySourceUsage)
{
    // Only TextureBinding, without CopySrc, so read_texture refuses it with a text that names the
    // texture.
    auto texture = m_device.create_texture({ "Plain", { 2, 2 }, TextureFormat::Rgba8Unorm, TextureUsage::TextureBinding });
    ASSERT_TRUE(texture.has_value());
    auto bytes = read_texture(m_device, *texture);
    ASSERT_TRUE(bytes.is_error());
    EXPECT_EQ(bytes.error(), "Texture 'Plain' lacks the copy-source usage");
}

}
}
