#pragma once

// A thin GPU interface in the shape of the WebGPU model, with one back end over
// Vulkan. Objects are reference-counted handles: copying one shares the object,
// and an object lives while a handle, another object or work in flight on the
// queue still uses it. Everything that can fail returns a Result with a text.
//
// Conventions of the model that callers rely on:
// - clip space has y pointing up, depth 0 to 1; texture coordinates (0, 0)
//   are the top-left texel; fragment positions count from the top left;
// - bind-group layouts of equal description are interchangeable;
// - queue writes take effect before any later submit;
// - the device and the queue may be used from several threads at once.
// Every object's label() is the debug name it was created with; the driver
// gets it too, for its tools. A call on an empty handle fails with a text
// that names the call; getters of an empty handle give default values.

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>
#include <vector>

#include "platform/base/result.h"

namespace horavanta::platform::gpu {

namespace detail {
struct InstanceState;
struct AdapterState;
struct DeviceState;
struct QueueState;
struct SurfaceState;
struct TextureState;
struct TextureViewState;
struct SamplerState;
struct BufferState;
struct BindGroupLayoutState;
struct BindGroupState;
struct PipelineLayoutState;
struct ShaderModuleState;
struct RenderPipelineState;
struct EncoderState;
struct CommandBufferState;
struct Access;
}

// ---- Enumerations and flags ---------------------------------------------

enum class Backend : std::uint8_t { Vulkan, Dx12, Gl };
enum class DeviceType : std::uint8_t { Other, IntegratedGpu, DiscreteGpu, VirtualGpu, Cpu };

// "Vulkan", "Dx12", "Gl".
[[nodiscard]] std::string_view backend_name(Backend backend);
// "Other", "IntegratedGpu", "DiscreteGpu", "VirtualGpu", "Cpu".
[[nodiscard]] std::string_view device_type_name(DeviceType type);

enum class TextureFormat : std::uint8_t {
    Undefined,
    Rgba8Unorm,
    Rgba8UnormSrgb,
    Bgra8Unorm,
    Bgra8UnormSrgb,
    Rgb10a2Unorm,
    Rgba16Float,
};

// True for the formats whose colours are stored sRGB-encoded.
[[nodiscard]] bool is_srgb(TextureFormat format);
// "Rgba8Unorm", "Bgra8UnormSrgb", ...
[[nodiscard]] std::string_view format_name(TextureFormat format);
// Bytes of one texel (4 for every format above except Rgba16Float's 8); 0 for Undefined.
[[nodiscard]] std::uint32_t bytes_per_texel(TextureFormat format);

enum class PresentMode : std::uint8_t { Fifo, FifoRelaxed, Immediate, Mailbox };
enum class CompositeAlphaMode : std::uint8_t { Opaque, PreMultiplied, PostMultiplied, Inherit };

enum class BufferUsage : std::uint32_t {
    None = 0,
    MapRead = 1u << 0,
    CopySrc = 1u << 2,
    CopyDst = 1u << 3,
    Index = 1u << 4,
    Vertex = 1u << 5,
    Uniform = 1u << 6,
};
enum class TextureUsage : std::uint32_t {
    None = 0,
    CopySrc = 1u << 0,
    CopyDst = 1u << 1,
    TextureBinding = 1u << 2,
    RenderAttachment = 1u << 4,
};
enum class ShaderStage : std::uint32_t {
    None = 0,
    Vertex = 1u << 0,
    Fragment = 1u << 1,
};
enum class ColorWrite : std::uint32_t {
    None = 0,
    Red = 1u << 0,
    Green = 1u << 1,
    Blue = 1u << 2,
    Alpha = 1u << 3,
    Color = 0b0111,
    All = 0b1111,
};

template<typename Flags>
concept GpuFlags = std::is_same_v<Flags, BufferUsage> || std::is_same_v<Flags, TextureUsage>
    || std::is_same_v<Flags, ShaderStage> || std::is_same_v<Flags, ColorWrite>;

template<GpuFlags Flags>
constexpr Flags operator|(Flags a, Flags b)
{
    return static_cast<Flags>(static_cast<std::uint32_t>(a) | static_cast<std::uint32_t>(b));
}
// True when `flags` holds every bit of `wanted`.
template<GpuFlags Flags>
[[nodiscard]] constexpr bool has_all(Flags flags, Flags wanted)
{
    return (static_cast<std::uint32_t>(flags) & static_cast<std::uint32_t>(wanted))
        == static_cast<std::uint32_t>(wanted);
}

enum class FilterMode : std::uint8_t { Nearest, Linear };
enum class AddressMode : std::uint8_t { ClampToEdge, Repeat, MirrorRepeat };
enum class IndexFormat : std::uint8_t { Uint16, Uint32 };
enum class VertexFormat : std::uint8_t { Float32, Float32x2, Float32x3, Float32x4 };
enum class VertexStepMode : std::uint8_t { Vertex, Instance };
enum class PrimitiveTopology : std::uint8_t { TriangleList, TriangleStrip, LineList, PointList };
enum class FrontFace : std::uint8_t { Ccw, Cw };
enum class CullMode : std::uint8_t { None, Front, Back };
enum class LoadOp : std::uint8_t { Clear, Load };
enum class StoreOp : std::uint8_t { Store, Discard };
enum class BlendOperation : std::uint8_t { Add, Subtract, ReverseSubtract, Min, Max };
enum class BlendFactor : std::uint8_t {
    Zero,
    One,
    Src,
    OneMinusSrc,
    SrcAlpha,
    OneMinusSrcAlpha,
    Dst,
    OneMinusDst,
    DstAlpha,
    OneMinusDstAlpha,
    Constant,
    OneMinusConstant,
};

// Passed as a size: the rest of the buffer from the offset on.
inline constexpr std::uint64_t whole_size = ~std::uint64_t { 0 };

struct Color {
    double r { 0.0 };
    double g { 0.0 };
    double b { 0.0 };
    double a { 0.0 };
};

// ---- Instance, adapter, device ------------------------------------------

// The limits of the WebGPU model's default tier; devices are created with them.
struct Limits {
    std::uint32_t max_texture_dimension_2d { 8192 };
    std::uint32_t max_bind_groups { 4 };
    std::uint32_t max_vertex_buffers { 8 };
    std::uint32_t max_uniform_buffer_binding_size { 65536 };
    std::uint32_t min_uniform_buffer_offset_alignment { 256 };
    std::uint64_t max_buffer_size { 256ull * 1024 * 1024 };
};

struct AdapterInfo {
    std::string name;   // the driver's device name, such as "llvmpipe (LLVM 15.0.6, 256 bits)"
    std::string driver; // driver name and version, when the driver tells
    Backend backend { Backend::Vulkan };
    DeviceType device_type { DeviceType::Other };
};

enum class PowerPreference : std::uint8_t { None, LowPower, HighPerformance };

class Surface;
class Adapter;
class Device;
class Queue;
class Texture;

struct RequestAdapterOptions {
    PowerPreference power_preference { PowerPreference::None };
    bool force_fallback_adapter { false };
    const Surface* compatible_surface { nullptr }; // null: any adapter
};

// A native window, passed as opaque values. X11: the Display* and the Window id.
struct XlibWindow {
    void* display { nullptr };
    unsigned long window { 0 };
};
// Win32: the HINSTANCE and the HWND.
struct Win32Window {
    void* hinstance { nullptr };
    void* hwnd { nullptr };
};
using WindowHandle = std::variant<XlibWindow, Win32Window>;

struct InstanceDescriptor {
    bool debug_labels { true }; // give the driver the objects' labels, when it can take them
};

class Instance {
public:
    // An empty handle, false in a test.
    Instance() = default;
    // Creates an instance over every back end of this build. Succeeds also on a
    // machine without a GPU driver; the adapter request then fails.
    [[nodiscard]] static Result<Instance> create(const InstanceDescriptor& descriptor = {});

    // The first adapter that fits the options (discrete GPUs before integrated,
    // virtual and software ones). Fails with "No GPU adapter found: {}" and the reason.
    [[nodiscard]] Result<Adapter> request_adapter(const RequestAdapterOptions& options = {}) const;

    // A surface on the window. `window_owner` (may be null) is held until the
    // surface is gone, and released only after the driver's surface, so that
    // sharing the window with the surface keeps the window alive long enough.
    // Fails with the driver's text, or for a window kind this build cannot
    // present to.
    [[nodiscard]] Result<Surface> create_surface(
        const WindowHandle& window, std::shared_ptr<const void> window_owner = {}) const;

    explicit operator bool() const { return m_state != nullptr; }

private:
    explicit Instance(std::shared_ptr<detail::InstanceState> state)
        : m_state(std::move(state))
    {
    }
    std::shared_ptr<detail::InstanceState> m_state;
};

struct DeviceDescriptor {
    std::string label;
    Limits required_limits {};
};

class Adapter {
public:
    // An empty handle, false in a test.
    Adapter() = default;
    [[nodiscard]] const AdapterInfo& info() const;
    // What the adapter could give; a device gets the limits it requires (the
    // default Limits unless it asks for others), not these.
    [[nodiscard]] Limits limits() const;
    // A device with default features and the required limits, and its queue.
    // Fails with "the driver cannot create the device: {}" or, when the adapter cannot
    // give the limits, "The adapter does not support {}".
    [[nodiscard]] Result<Device> request_device(const DeviceDescriptor& descriptor = {}) const;

    explicit operator bool() const { return m_state != nullptr; }

private:
    friend class Instance;
    friend class Surface;
    explicit Adapter(std::shared_ptr<detail::AdapterState> state)
        : m_state(std::move(state))
    {
    }
    std::shared_ptr<detail::AdapterState> m_state;
};

// ---- Resources -----------------------------------------------------------

struct Extent {
    std::uint32_t width { 0 };
    std::uint32_t height { 0 };
};

struct TextureDescriptor {
    std::string label;
    Extent size {};
    TextureFormat format { TextureFormat::Rgba8Unorm };
    TextureUsage usage { TextureUsage::None };
    std::uint32_t mip_level_count { 1 };
    std::uint32_t sample_count { 1 };
};

struct TextureViewDescriptor {
    std::string label;
};

class TextureView {
public:
    // An empty handle, false in a test.
    TextureView() = default;
    [[nodiscard]] const std::string& label() const;
    explicit operator bool() const { return m_state != nullptr; }

private:
    friend class Texture;
    friend class CommandEncoder;
    friend class Device;
    explicit TextureView(std::shared_ptr<detail::TextureViewState> state)
        : m_state(std::move(state))
    {
    }
    std::shared_ptr<detail::TextureViewState> m_state;
};

class Texture {
public:
    // An empty handle, false in a test.
    Texture() = default;
    // The default view: the whole texture in its own format. Fails only when the
    // driver runs out of memory or the texture belongs to an outdated surface.
    [[nodiscard]] Result<TextureView> create_view(const TextureViewDescriptor& descriptor = {}) const;

    [[nodiscard]] Extent size() const;
    [[nodiscard]] TextureFormat format() const;
    [[nodiscard]] TextureUsage usage() const;
    [[nodiscard]] const std::string& label() const;
    explicit operator bool() const { return m_state != nullptr; }

private:
    friend class Device;
    friend class Queue;
    friend class Surface;
    friend struct detail::Access;
    friend Result<std::vector<std::uint8_t>> read_texture(const Device&, const Texture&);
    explicit Texture(std::shared_ptr<detail::TextureState> state)
        : m_state(std::move(state))
    {
    }
    std::shared_ptr<detail::TextureState> m_state;
};

struct SamplerDescriptor {
    std::string label;
    AddressMode address_mode_u { AddressMode::ClampToEdge };
    AddressMode address_mode_v { AddressMode::ClampToEdge };
    AddressMode address_mode_w { AddressMode::ClampToEdge };
    FilterMode mag_filter { FilterMode::Nearest };
    FilterMode min_filter { FilterMode::Nearest };
    FilterMode mipmap_filter { FilterMode::Nearest };
    float lod_min_clamp { 0.0f };
    float lod_max_clamp { 32.0f };
    std::uint16_t max_anisotropy { 1 }; // FIXME: higher values filter as 1 for now
};

class Sampler {
public:
    // An empty handle, false in a test.
    Sampler() = default;
    [[nodiscard]] const std::string& label() const;
    explicit operator bool() const { return m_state != nullptr; }

private:
    friend class Device;
    explicit Sampler(std::shared_ptr<detail::SamplerState> state)
        : m_state(std::move(state))
    {
    }
    std::shared_ptr<detail::SamplerState> m_state;
};

struct BufferDescriptor {
    std::string label;
    std::uint64_t size { 0 }; // bytes
    BufferUsage usage { BufferUsage::None };
};

struct BufferInitDescriptor {
    std::string label;
    std::span<const std::byte> contents; // the buffer's size and first contents
    BufferUsage usage { BufferUsage::None };
};

class Buffer {
public:
    // An empty handle, false in a test.
    Buffer() = default;
    [[nodiscard]] std::uint64_t size() const;
    [[nodiscard]] BufferUsage usage() const;
    [[nodiscard]] const std::string& label() const;
    explicit operator bool() const { return m_state != nullptr; }

private:
    friend class Device;
    friend class Queue;
    friend class RenderPass;
    explicit Buffer(std::shared_ptr<detail::BufferState> state)
        : m_state(std::move(state))
    {
    }
    std::shared_ptr<detail::BufferState> m_state;
};

// ---- Binding -------------------------------------------------------------

struct UniformBufferBinding {
    bool has_dynamic_offset { false };
    std::uint64_t min_binding_size { 0 }; // 0: no minimum
    bool operator==(const UniformBufferBinding&) const = default;
};
struct SamplerBinding {
    bool filtering { true };
    bool operator==(const SamplerBinding&) const = default;
};
// A two-dimensional float texture, not multisampled.
struct TextureBinding {
    bool filterable { true };
    bool operator==(const TextureBinding&) const = default;
};
using BindingType = std::variant<UniformBufferBinding, SamplerBinding, TextureBinding>;

struct BindGroupLayoutEntry {
    std::uint32_t binding { 0 };
    ShaderStage visibility { ShaderStage::None };
    BindingType type { UniformBufferBinding {} };
    bool operator==(const BindGroupLayoutEntry&) const = default;
};

struct BindGroupLayoutDescriptor {
    std::string label;
    std::vector<BindGroupLayoutEntry> entries;
};

class BindGroupLayout {
public:
    // An empty handle, false in a test.
    BindGroupLayout() = default;
    [[nodiscard]] const std::string& label() const;
    explicit operator bool() const { return m_state != nullptr; }

private:
    friend class Device;
    explicit BindGroupLayout(std::shared_ptr<detail::BindGroupLayoutState> state)
        : m_state(std::move(state))
    {
    }
    std::shared_ptr<detail::BindGroupLayoutState> m_state;
};

struct BufferBinding {
    Buffer buffer;
    std::uint64_t offset { 0 };
    std::uint64_t size { whole_size };
};
using BindingResource = std::variant<BufferBinding, Sampler, TextureView>;

struct BindGroupEntry {
    std::uint32_t binding { 0 };
    BindingResource resource;
};

struct BindGroupDescriptor {
    std::string label;
    BindGroupLayout layout;
    std::vector<BindGroupEntry> entries;
};

class BindGroup {
public:
    // An empty handle, false in a test.
    BindGroup() = default;
    [[nodiscard]] const std::string& label() const;
    explicit operator bool() const { return m_state != nullptr; }

private:
    friend class Device;
    friend class RenderPass;
    explicit BindGroup(std::shared_ptr<detail::BindGroupState> state)
        : m_state(std::move(state))
    {
    }
    std::shared_ptr<detail::BindGroupState> m_state;
};

struct PipelineLayoutDescriptor {
    std::string label;
    std::vector<BindGroupLayout> bind_group_layouts;
};

class PipelineLayout {
public:
    // An empty handle, false in a test.
    PipelineLayout() = default;
    [[nodiscard]] const std::string& label() const;
    explicit operator bool() const { return m_state != nullptr; }

private:
    friend class Device;
    explicit PipelineLayout(std::shared_ptr<detail::PipelineLayoutState> state)
        : m_state(std::move(state))
    {
    }
    std::shared_ptr<detail::PipelineLayoutState> m_state;
};

// ---- Shaders and pipelines -----------------------------------------------

// SPIR-V of a shader's stages, as hv_add_shaders embeds it. A stage may be empty.
struct ShaderCode {
    std::span<const std::uint32_t> vertex;
    std::span<const std::uint32_t> fragment;
};

struct ShaderModuleDescriptor {
    std::string label;
    ShaderCode code;
};

class ShaderModule {
public:
    // An empty handle, false in a test.
    ShaderModule() = default;
    [[nodiscard]] const std::string& label() const;
    explicit operator bool() const { return m_state != nullptr; }

private:
    friend class Device;
    explicit ShaderModule(std::shared_ptr<detail::ShaderModuleState> state)
        : m_state(std::move(state))
    {
    }
    std::shared_ptr<detail::ShaderModuleState> m_state;
};

struct VertexAttribute {
    VertexFormat format { VertexFormat::Float32x4 };
    std::uint64_t offset { 0 };
    std::uint32_t shader_location { 0 };
};

struct VertexBufferLayout {
    std::uint64_t array_stride { 0 };
    VertexStepMode step_mode { VertexStepMode::Vertex };
    std::vector<VertexAttribute> attributes;
};

struct VertexState {
    ShaderModule module;
    std::string entry_point { "vs_main" };
    std::vector<VertexBufferLayout> buffers;
};

struct BlendComponent {
    BlendFactor src_factor { BlendFactor::One };
    BlendFactor dst_factor { BlendFactor::Zero };
    BlendOperation operation { BlendOperation::Add };
};

struct BlendState {
    BlendComponent color {};
    BlendComponent alpha {};
    // Source plus destination times one minus source alpha, for colour and alpha.
    [[nodiscard]] static constexpr BlendState premultiplied_alpha()
    {
        constexpr BlendComponent over { BlendFactor::One, BlendFactor::OneMinusSrcAlpha, BlendOperation::Add };
        return BlendState { over, over };
    }
};

struct ColorTargetState {
    TextureFormat format { TextureFormat::Rgba8Unorm };
    std::optional<BlendState> blend; // absent: the output replaces the target
    ColorWrite write_mask { ColorWrite::All };
};

struct FragmentState {
    ShaderModule module;
    std::string entry_point { "fs_main" };
    std::vector<ColorTargetState> targets;
};

struct PrimitiveState {
    PrimitiveTopology topology { PrimitiveTopology::TriangleList };
    FrontFace front_face { FrontFace::Ccw };
    CullMode cull_mode { CullMode::None };
};

struct RenderPipelineDescriptor {
    std::string label;
    PipelineLayout layout;
    VertexState vertex;
    PrimitiveState primitive {};
    std::uint32_t sample_count { 1 };
    std::optional<FragmentState> fragment;
};

class RenderPipeline {
public:
    // An empty handle, false in a test.
    RenderPipeline() = default;
    [[nodiscard]] const std::string& label() const;
    explicit operator bool() const { return m_state != nullptr; }

private:
    friend class Device;
    friend class RenderPass;
    explicit RenderPipeline(std::shared_ptr<detail::RenderPipelineState> state)
        : m_state(std::move(state))
    {
    }
    std::shared_ptr<detail::RenderPipelineState> m_state;
};

// ---- Commands ------------------------------------------------------------

struct RenderPassColorAttachment {
    TextureView view;
    LoadOp load_op { LoadOp::Clear };
    StoreOp store_op { StoreOp::Store };
    Color clear_value {};
};

struct RenderPassDescriptor {
    std::string label;
    std::vector<RenderPassColorAttachment> color_attachments;
};

class CommandBuffer {
public:
    // An empty handle, false in a test.
    CommandBuffer() = default;
    explicit operator bool() const { return m_state != nullptr; }

private:
    friend class CommandEncoder;
    friend class Queue;
    explicit CommandBuffer(std::shared_ptr<detail::CommandBufferState> state)
        : m_state(std::move(state))
    {
    }
    std::shared_ptr<detail::CommandBufferState> m_state;
};

// Records draws into one render pass of its encoder. Misuse (a draw without a
// pipeline, wrong dynamic offsets, a second pass open at once) is remembered
// by the encoder, whose finish() then fails with the text.
class RenderPass {
public:
    RenderPass(RenderPass&& other) noexcept;
    RenderPass& operator=(RenderPass&& other) noexcept;
    RenderPass(const RenderPass&) = delete;
    RenderPass& operator=(const RenderPass&) = delete;
    // Ends the pass when end() was not called.
    ~RenderPass();

    // The pipeline of the following draws; bound groups stay bound. The
    // pipeline's colour targets must have the formats of the pass's attachments.
    void set_pipeline(const RenderPipeline& pipeline);
    // Binds `group` as group `index` of the following draws. `dynamic_offsets`:
    // one per dynamic binding of the group, in binding order, each a multiple
    // of 256 bytes that keeps the bound range inside its buffer.
    void set_bind_group(std::uint32_t index, const BindGroup& group, std::span<const std::uint32_t> dynamic_offsets = {});
    // Vertices of slot `slot` from `buffer` (usage Vertex), from `offset` bytes on.
    void set_vertex_buffer(std::uint32_t slot, const Buffer& buffer, std::uint64_t offset = 0, std::uint64_t size = whole_size);
    // Indices of draw_indexed from `buffer` (usage Index), from `offset` bytes on.
    void set_index_buffer(const Buffer& buffer, IndexFormat format, std::uint64_t offset = 0, std::uint64_t size = whole_size);
    // The constant of the Constant blend factors; (0, 0, 0, 0) when a pass begins.
    void set_blend_constant(const Color& color);
    // Draws vertices without an index buffer. Every draw must stay inside the
    // vertex buffers bound (draw_indexed: inside the index buffer).
    void draw(std::uint32_t vertex_count, std::uint32_t instance_count = 1, std::uint32_t first_vertex = 0, std::uint32_t first_instance = 0);
    // Draws the indices of the index buffer, each plus `base_vertex`.
    void draw_indexed(std::uint32_t index_count, std::uint32_t instance_count = 1, std::uint32_t first_index = 0,
        std::int32_t base_vertex = 0, std::uint32_t first_instance = 0);
    // Ends the pass; later calls on it are misuse. Ending twice does nothing.
    void end();

private:
    friend class CommandEncoder;
    RenderPass(std::shared_ptr<detail::EncoderState> encoder, std::uint64_t id)
        : m_encoder(std::move(encoder))
        , m_id(id)
    {
    }
    std::shared_ptr<detail::EncoderState> m_encoder;
    std::uint64_t m_id { 0 };
};

class CommandEncoder {
public:
    // An empty handle, false in a test.
    CommandEncoder() = default;
    // Begins a render pass on the colour attachments (one or more, all of one size).
    [[nodiscard]] RenderPass begin_render_pass(const RenderPassDescriptor& descriptor);
    // The recorded commands, or the first misuse seen while recording. An
    // encoder can be finished once.
    [[nodiscard]] Result<CommandBuffer> finish();

    explicit operator bool() const { return m_state != nullptr; }

private:
    friend class Device;
    explicit CommandEncoder(std::shared_ptr<detail::EncoderState> state)
        : m_state(std::move(state))
    {
    }
    std::shared_ptr<detail::EncoderState> m_state;
};

// ---- Device and queue ----------------------------------------------------

struct Origin {
    std::uint32_t x { 0 };
    std::uint32_t y { 0 };
};

struct TexelCopyBufferLayout {
    std::uint64_t offset { 0 };
    std::uint32_t bytes_per_row { 0 };  // a multiple of the texel size
    std::uint32_t rows_per_image { 0 }; // 0: the copy's height
};

class Queue {
public:
    // An empty handle, false in a test.
    Queue() = default;
    // Runs the command buffers in order, after every earlier write and submit.
    // Fails when one was submitted before, draws into a surface texture of an
    // earlier configuration of its surface, or the device is lost.
    [[nodiscard]] Status<> submit(std::span<const CommandBuffer> command_buffers) const;
    [[nodiscard]] Status<> submit(const CommandBuffer& command_buffer) const;

    // Copies `data` into the buffer at `offset` (bytes, both multiples of 4);
    // the buffer needs CopyDst. Fails for a range outside the buffer.
    [[nodiscard]] Status<> write_buffer(const Buffer& buffer, std::uint64_t offset, std::span<const std::byte> data) const;

    // Copies texel rows from `data` into the region of mip level 0 at `origin`
    // of `size`; the texture needs CopyDst. Fails for a region outside the
    // texture or data too short for the layout.
    [[nodiscard]] Status<> write_texture(const Texture& texture, Origin origin, std::span<const std::byte> data,
        const TexelCopyBufferLayout& layout, Extent size) const;

    // Blocks until everything submitted so far has run. Fails when the device is lost.
    [[nodiscard]] Status<> wait_idle() const;

    explicit operator bool() const { return m_state != nullptr; }

private:
    friend class Device;
    friend struct detail::Access;
    explicit Queue(std::shared_ptr<detail::QueueState> state)
        : m_state(std::move(state))
    {
    }
    std::shared_ptr<detail::QueueState> m_state;
};

class Device {
public:
    // An empty handle, false in a test.
    Device() = default;
    // The device's one queue, shared by every thread.
    [[nodiscard]] Queue queue() const;
    [[nodiscard]] const Limits& limits() const;
    [[nodiscard]] const AdapterInfo& adapter_info() const;

    // Textures start out zero. Fails with "Texture size {}x{} exceeds the limit
    // of {} pixels a side" (or a zero size, an unknown format, a missing usage).
    [[nodiscard]] Result<Texture> create_texture(const TextureDescriptor& descriptor) const;
    [[nodiscard]] Result<Sampler> create_sampler(const SamplerDescriptor& descriptor = {}) const;
    // Buffers start out zero. Fails for a size of 0 or over the limit.
    [[nodiscard]] Result<Buffer> create_buffer(const BufferDescriptor& descriptor) const;
    [[nodiscard]] Result<Buffer> create_buffer_init(const BufferInitDescriptor& descriptor) const;
    // Layouts of equal entries are interchangeable. Fails for duplicate bindings.
    [[nodiscard]] Result<BindGroupLayout> create_bind_group_layout(const BindGroupLayoutDescriptor& descriptor) const;
    // Fails when the entries do not match the layout's bindings one to one.
    [[nodiscard]] Result<BindGroup> create_bind_group(const BindGroupDescriptor& descriptor) const;
    [[nodiscard]] Result<PipelineLayout> create_pipeline_layout(const PipelineLayoutDescriptor& descriptor) const;
    // Fails for words that are not SPIR-V ("Shader '{}' is not valid SPIR-V: {}").
    [[nodiscard]] Result<ShaderModule> create_shader_module(const ShaderModuleDescriptor& descriptor) const;
    // Fails when a stage's entry point is missing from its module, for
    // attributes outside their buffer, or when the driver refuses the pipeline.
    [[nodiscard]] Result<RenderPipeline> create_render_pipeline(const RenderPipelineDescriptor& descriptor) const;
    [[nodiscard]] Result<CommandEncoder> create_command_encoder(std::string label = {}) const;

    explicit operator bool() const { return m_state != nullptr; }

private:
    friend class Adapter;
    friend class Surface;
    friend struct detail::Access;
    friend Result<std::vector<std::uint8_t>> read_texture(const Device&, const Texture&);
    Device(std::shared_ptr<detail::DeviceState> state, std::shared_ptr<detail::QueueState> queue)
        : m_state(std::move(state))
        , m_queue(std::move(queue))
    {
    }
    std::shared_ptr<detail::DeviceState> m_state;
    std::shared_ptr<detail::QueueState> m_queue;
};

// Copies the texture (mip level 0, usage CopySrc) to memory after everything
// submitted before, and waits for it: rows of width × texel-size bytes, top row
// first, in the texture's own channel order (BGRA for the Bgra formats).
[[nodiscard]] Result<std::vector<std::uint8_t>> read_texture(const Device& device, const Texture& texture);

// ---- Surfaces ------------------------------------------------------------

struct SurfaceCapabilities {
    std::vector<TextureFormat> formats; // in the driver's order
    std::vector<PresentMode> present_modes;
    std::vector<CompositeAlphaMode> alpha_modes;
    TextureUsage usages { TextureUsage::None };
};

struct SurfaceConfiguration {
    TextureUsage usage { TextureUsage::RenderAttachment };
    TextureFormat format { TextureFormat::Undefined };
    std::uint32_t width { 0 };
    std::uint32_t height { 0 };
    PresentMode present_mode { PresentMode::Fifo };
    CompositeAlphaMode alpha_mode { CompositeAlphaMode::Opaque };
    std::uint32_t desired_maximum_frame_latency { 2 };
};

// Why no texture came from the surface. Every kind is recovered from by
// configuring the surface again (Lost: by making a new surface when that fails).
enum class SurfaceErrorKind : std::uint8_t { Timeout, Outdated, Lost, OutOfMemory, NotConfigured };

struct SurfaceError {
    SurfaceErrorKind kind { SurfaceErrorKind::Lost };
    std::string message;
};

struct SurfaceTexture {
    Texture texture;
    bool suboptimal { false }; // usable, but configuring again would fit better
};

// A window's surface. Unlike the device and the queue, a surface is used from
// one thread at a time (the window's).
class Surface {
public:
    // An empty handle, false in a test.
    Surface() = default;
    // What the surface offers on this adapter; empty lists when the adapter cannot present to it.
    [[nodiscard]] SurfaceCapabilities capabilities(const Adapter& adapter) const;
    // (Re)creates the surface's textures; textures of the earlier configuration
    // can no longer be drawn into. Refuses, leaving the earlier configuration
    // in place, a size of 0, over the limits or other than the window's, a
    // format, mode or usage the surface does not offer, and a surface whose
    // window is gone ("The device cannot present to this surface"). Fails with
    // the driver's text when it cannot make the textures.
    [[nodiscard]] Status<> configure(const Device& device, const SurfaceConfiguration& configuration) const;
    // The texture to draw the next frame into. Fails with Outdated also when the
    // window's size no longer matches the configured one, and with Lost when
    // the window is gone.
    [[nodiscard]] Result<SurfaceTexture, SurfaceError> current_texture() const;
    // Shows the texture of current_texture(); what was not drawn is undefined.
    [[nodiscard]] Status<> present() const;

    explicit operator bool() const { return m_state != nullptr; }

private:
    friend class Instance;
    friend class Adapter;
    friend struct detail::AdapterState;
    explicit Surface(std::shared_ptr<detail::SurfaceState> state)
        : m_state(std::move(state))
    {
    }
    std::shared_ptr<detail::SurfaceState> m_state;
};

}
