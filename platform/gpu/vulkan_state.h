#pragma once

// The Vulkan objects behind the handles of gpu.h. Private to this module.
//
// Lifetimes: resources hold the DeviceState; the QueueState holds the work in
// flight together with every object it uses, and releases them when its fence
// has signalled. Images other than a surface's rest in the GENERAL layout.

#include <atomic>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <vulkan/vulkan.h>

#include "platform/gpu/gpu.h"

namespace horavanta::platform::gpu::detail {

using KeepAlive = std::shared_ptr<const void>;

// "VK_ERROR_DEVICE_LOST", or the number for codes this build does not name.
[[nodiscard]] std::string vk_result_name(VkResult result);
// "<what>: <result name>".
[[nodiscard]] std::string vk_failure(std::string_view what, VkResult result);
// " '<label>'" for messages that name an object; empty for an empty label.
[[nodiscard]] std::string describe_label(const std::string& label);

[[nodiscard]] VkFormat to_vk_format(TextureFormat format);
[[nodiscard]] TextureFormat from_vk_format(VkFormat format);

struct InstanceState {
    VkInstance instance { VK_NULL_HANDLE };
    std::string failure; // why there is no instance, when there is none
    bool has_xlib_surface { false };
    bool has_win32_surface { false };
    PFN_vkSetDebugUtilsObjectNameEXT set_object_name { nullptr };

    InstanceState() = default;
    InstanceState(const InstanceState&) = delete;
    InstanceState& operator=(const InstanceState&) = delete;
    ~InstanceState();
};

struct AdapterState {
    std::shared_ptr<InstanceState> instance;
    VkPhysicalDevice physical { VK_NULL_HANDLE };
    std::uint32_t queue_family { 0 };
    bool has_swapchain { false };
    AdapterInfo info;
    Limits limits;
};

struct DeviceState {
    std::shared_ptr<InstanceState> instance;
    VkPhysicalDevice physical { VK_NULL_HANDLE };
    VkDevice device { VK_NULL_HANDLE };
    std::uint32_t queue_family { 0 };
    bool has_swapchain { false };
    VkPhysicalDeviceMemoryProperties memory {};
    Limits limits;
    AdapterInfo info;
    // False makes buffers behave as on a GPU whose buffer memory the host
    // cannot map, so that tests on a software driver reach that path too.
    bool map_buffers { true };

    // One set layout per distinct description, so that layouts of equal
    // description are the same Vulkan object. Lives as long as the device.
    std::mutex layout_mutex;
    std::vector<std::pair<std::vector<BindGroupLayoutEntry>, VkDescriptorSetLayout>> layouts;

    DeviceState() = default;
    DeviceState(const DeviceState&) = delete;
    DeviceState& operator=(const DeviceState&) = delete;
    ~DeviceState();

    // Gives the driver the label as the object's debug name, when it can take one.
    void set_name(VkObjectType type, std::uint64_t handle, const std::string& label) const;
    // A memory type among `bits` with every `required` flag, preferring those
    // that also have the `preferred` ones.
    [[nodiscard]] std::optional<std::uint32_t> memory_type(
        std::uint32_t bits, VkMemoryPropertyFlags required, VkMemoryPropertyFlags preferred) const;
    // Allocates and binds memory for a buffer, mapped when it is host-visible
    // and coherent, unless `map` is false.
    [[nodiscard]] Result<std::pair<VkDeviceMemory, void*>> allocate_for(VkBuffer buffer, VkMemoryPropertyFlags required,
        VkMemoryPropertyFlags preferred, bool map = true) const;
};

struct SemaphoreState {
    std::shared_ptr<DeviceState> device;
    VkSemaphore semaphore { VK_NULL_HANDLE };
    bool consumed { false }; // a submit waited on it already

    SemaphoreState() = default;
    SemaphoreState(const SemaphoreState&) = delete;
    SemaphoreState& operator=(const SemaphoreState&) = delete;
    ~SemaphoreState();
};
[[nodiscard]] Result<std::shared_ptr<SemaphoreState>> create_semaphore(const std::shared_ptr<DeviceState>& device);

struct BufferState {
    std::shared_ptr<DeviceState> device;
    VkBuffer buffer { VK_NULL_HANDLE };
    VkDeviceMemory memory { VK_NULL_HANDLE };
    void* mapped { nullptr };
    std::uint64_t size { 0 };
    BufferUsage usage { BufferUsage::None };
    std::string label;

    BufferState() = default;
    BufferState(const BufferState&) = delete;
    BufferState& operator=(const BufferState&) = delete;
    ~BufferState();
};
// A mapped, host-coherent buffer for copies to and from the GPU.
[[nodiscard]] Result<std::shared_ptr<BufferState>> create_staging_buffer(
    const std::shared_ptr<DeviceState>& device, std::uint64_t size, VkBufferUsageFlags usage);

struct TextureState {
    std::shared_ptr<DeviceState> device;
    VkImage image { VK_NULL_HANDLE };
    VkDeviceMemory memory { VK_NULL_HANDLE }; // none for a surface's images
    VkFormat vk_format { VK_FORMAT_UNDEFINED };
    TextureFormat format { TextureFormat::Undefined };
    Extent size {};
    TextureUsage usage { TextureUsage::None };
    std::string label;

    // A surface's image: rests in PRESENT_SRC; `fresh` after an acquisition
    // until a submit draws into it; `acquired` is the semaphore the first
    // submit that uses it must wait on. `expired` once the surface was
    // configured anew.
    bool swapchain { false };
    bool fresh { false };
    std::shared_ptr<SemaphoreState> acquired;
    std::atomic<bool> expired { false };

    TextureState() = default;
    TextureState(const TextureState&) = delete;
    TextureState& operator=(const TextureState&) = delete;
    ~TextureState();

    [[nodiscard]] VkImageLayout resting_layout() const
    {
        return swapchain ? VK_IMAGE_LAYOUT_PRESENT_SRC_KHR : VK_IMAGE_LAYOUT_GENERAL;
    }
};

struct TextureViewState {
    std::shared_ptr<TextureState> texture;
    VkImageView view { VK_NULL_HANDLE };
    std::string label;

    TextureViewState() = default;
    TextureViewState(const TextureViewState&) = delete;
    TextureViewState& operator=(const TextureViewState&) = delete;
    ~TextureViewState();
};

struct SamplerState {
    std::shared_ptr<DeviceState> device;
    VkSampler sampler { VK_NULL_HANDLE };
    std::string label;

    SamplerState() = default;
    SamplerState(const SamplerState&) = delete;
    SamplerState& operator=(const SamplerState&) = delete;
    ~SamplerState();
};

struct BindGroupLayoutState {
    std::shared_ptr<DeviceState> device;
    VkDescriptorSetLayout layout { VK_NULL_HANDLE }; // owned by the device's cache
    std::vector<BindGroupLayoutEntry> entries;      // sorted by binding
    std::string label;
};

struct BindGroupState {
    std::shared_ptr<DeviceState> device;
    std::shared_ptr<BindGroupLayoutState> layout;
    VkDescriptorPool pool { VK_NULL_HANDLE };
    VkDescriptorSet set { VK_NULL_HANDLE };
    std::vector<KeepAlive> resources;
    // For each dynamic binding in binding order: the bound range's end without
    // the dynamic offset, and the buffer's size.
    std::vector<std::pair<std::uint64_t, std::uint64_t>> dynamic_ranges;
    std::string label;

    BindGroupState() = default;
    BindGroupState(const BindGroupState&) = delete;
    BindGroupState& operator=(const BindGroupState&) = delete;
    ~BindGroupState();
};

struct PipelineLayoutState {
    std::shared_ptr<DeviceState> device;
    VkPipelineLayout layout { VK_NULL_HANDLE };
    std::vector<std::shared_ptr<BindGroupLayoutState>> groups;
    std::string label;

    PipelineLayoutState() = default;
    PipelineLayoutState(const PipelineLayoutState&) = delete;
    PipelineLayoutState& operator=(const PipelineLayoutState&) = delete;
    ~PipelineLayoutState();
};

struct ShaderModuleState {
    std::shared_ptr<DeviceState> device;
    VkShaderModule vertex { VK_NULL_HANDLE };
    VkShaderModule fragment { VK_NULL_HANDLE };
    std::vector<std::string> vertex_entry_points;
    std::vector<std::string> fragment_entry_points;
    std::string label;

    ShaderModuleState() = default;
    ShaderModuleState(const ShaderModuleState&) = delete;
    ShaderModuleState& operator=(const ShaderModuleState&) = delete;
    ~ShaderModuleState();
};

struct RenderPipelineState {
    std::shared_ptr<DeviceState> device;
    std::shared_ptr<PipelineLayoutState> layout;
    VkPipeline pipeline { VK_NULL_HANDLE };
    std::uint32_t vertex_buffer_count { 0 };
    // Per vertex buffer slot: what a draw reads of it.
    struct Slot {
        std::uint64_t stride { 0 };
        std::uint64_t last_end { 0 }; // bytes of the last element that attributes read
        VertexStepMode step_mode { VertexStepMode::Vertex };
    };
    std::vector<Slot> slots;
    std::vector<TextureFormat> target_formats;
    std::string label;

    RenderPipelineState() = default;
    RenderPipelineState(const RenderPipelineState&) = delete;
    RenderPipelineState& operator=(const RenderPipelineState&) = delete;
    ~RenderPipelineState();
};

struct CommandPoolState {
    std::shared_ptr<DeviceState> device;
    VkCommandPool pool { VK_NULL_HANDLE };

    CommandPoolState() = default;
    CommandPoolState(const CommandPoolState&) = delete;
    CommandPoolState& operator=(const CommandPoolState&) = delete;
    ~CommandPoolState();
};

struct EncoderState {
    std::shared_ptr<DeviceState> device;
    std::shared_ptr<CommandPoolState> pool;
    VkCommandBuffer commands { VK_NULL_HANDLE };
    std::vector<KeepAlive> keep;
    std::vector<std::shared_ptr<TextureState>> surface_textures;
    std::optional<std::string> error;
    bool finished { false };
    std::string label;

    // The open render pass, when one is.
    struct BoundGroup {
        std::shared_ptr<BindGroupState> group;
        std::vector<std::uint32_t> offsets;
        bool dirty { false };
    };
    std::uint64_t pass_id { 0 }; // 0: no pass open
    std::uint64_t last_pass_id { 0 };
    std::string pass_label;
    std::vector<std::shared_ptr<TextureState>> attachments;
    std::shared_ptr<RenderPipelineState> pipeline;
    std::vector<BoundGroup> groups;
    std::uint32_t vertex_slots { 0 }; // bit i: slot i has a buffer
    std::vector<std::uint64_t> vertex_bytes; // per slot: the bytes bound
    bool index_buffer { false };
    std::uint64_t index_count { 0 }; // indices the bound index buffer holds

    // Remembers the first misuse; finish() reports it.
    void fail(std::string message)
    {
        if (!error)
            error = std::move(message);
    }
    // True when `id` names the open pass; records a misuse otherwise.
    bool in_pass(std::uint64_t id, std::string_view operation);
    void end_pass();
};

struct CommandBufferState {
    std::shared_ptr<DeviceState> device;
    std::shared_ptr<CommandPoolState> pool;
    VkCommandBuffer commands { VK_NULL_HANDLE };
    std::vector<KeepAlive> keep;
    std::vector<std::shared_ptr<TextureState>> surface_textures;
    bool submitted { false };
};

struct QueueState {
    std::shared_ptr<DeviceState> device;
    VkQueue queue { VK_NULL_HANDLE };

    // Guards the Vulkan queue, the upload pool and everything below.
    std::mutex mutex;
    VkCommandPool upload_pool { VK_NULL_HANDLE };
    // Queue writes recorded since the last submit; they run first in the next one.
    VkCommandBuffer pending { VK_NULL_HANDLE };
    std::vector<KeepAlive> pending_keep;

    struct Submission {
        std::uint64_t serial { 0 };
        VkFence fence { VK_NULL_HANDLE };
        std::vector<VkCommandBuffer> upload_commands;
        std::vector<KeepAlive> keep;
    };
    // Small queue writes share one staging buffer per batch.
    std::shared_ptr<BufferState> arena;
    std::uint64_t arena_used { 0 };
    // Staged bytes of the pending batch.
    std::uint64_t pending_bytes { 0 };

    std::deque<Submission> in_flight;
    std::vector<VkFence> free_fences;
    std::uint64_t next_serial { 1 };
    std::string lost; // set when the device was lost

    QueueState() = default;
    QueueState(const QueueState&) = delete;
    QueueState& operator=(const QueueState&) = delete;
    ~QueueState();

    // The open upload command buffer, begun when there was none. Lock held.
    [[nodiscard]] Result<VkCommandBuffer> pending_locked();
    // A command buffer of the upload pool for one submit. Lock held.
    [[nodiscard]] Result<VkCommandBuffer> one_shot_locked();
    // Writes larger than this get staging buffers of their own, filled
    // before the lock is taken.
    static constexpr std::uint64_t arena_size = 1 << 20;
    static constexpr std::uint64_t large_write = arena_size / 4;
    struct Staged {
        VkBuffer buffer { VK_NULL_HANDLE };
        VkDeviceSize offset { 0 };
    };
    // Staging memory of the pending batch holding `data`: `prepared` when the
    // caller filled a buffer of its own, a slice of the arena otherwise. Lock held.
    [[nodiscard]] Result<Staged> stage_locked(std::span<const std::byte> data, std::shared_ptr<BufferState> prepared);
    // A batch holding more staged bytes than this is submitted at once, so
    // that a thread uploading many textures without drawing (a preparation)
    // does not keep a second copy of all of them until the next frame.
    static constexpr std::uint64_t pending_budget = 1 << 20;
    // Submits the pending batch when it holds more than pending_budget. Lock held.
    [[nodiscard]] Status<> submit_if_over_budget_locked();
    // Submits the pending uploads and `commands` with one fence; `uploads` are
    // one-shot buffers of the upload pool, freed when done. Lock held.
    struct SubmitWork {
        std::vector<VkCommandBuffer> commands;
        std::vector<VkCommandBuffer> uploads;
        std::vector<KeepAlive> keep;
        std::vector<VkSemaphore> waits;
        std::vector<VkSemaphore> signals;
    };
    [[nodiscard]] Result<std::uint64_t> submit_locked(SubmitWork work);
    // Releases what finished submissions held. Lock held.
    void retire_locked();
    // Blocks until the submission `serial` (and all before it) has run. Lock held.
    [[nodiscard]] Status<> wait_locked(std::uint64_t serial);
    [[nodiscard]] Status<> wait_idle_locked();
};

struct SurfaceState {
    // Declared first so that it goes last, after the driver's surface.
    std::shared_ptr<const void> window_owner;
    std::shared_ptr<InstanceState> instance;
    VkSurfaceKHR surface { VK_NULL_HANDLE };

    std::shared_ptr<DeviceState> device; // of the configuration
    std::shared_ptr<QueueState> queue;
    VkSwapchainKHR swapchain { VK_NULL_HANDLE };
    SurfaceConfiguration configuration;
    std::vector<std::shared_ptr<TextureState>> images;
    std::vector<std::shared_ptr<SemaphoreState>> rendered; // one per image
    std::optional<std::uint32_t> acquired;
    std::deque<std::uint64_t> presented; // serials of the last presents' submits

    SurfaceState() = default;
    SurfaceState(const SurfaceState&) = delete;
    SurfaceState& operator=(const SurfaceState&) = delete;
    ~SurfaceState();

    void release_swapchain();
};

// Records a copy of `data` to `offset` of the buffer, to run before the next
// submit. The caller has checked the range; the usage is not asked, so that
// buffers are filled at creation whatever their usage.
[[nodiscard]] Status<> record_buffer_write(QueueState& queue, const std::shared_ptr<BufferState>& target,
    std::uint64_t offset, std::span<const std::byte> data);

// The label of an empty handle.
[[nodiscard]] inline const std::string& no_label()
{
    static const std::string empty;
    return empty;
}

// Reaches the state behind public handles, for this module's tests.
struct Access {
    [[nodiscard]] static const std::shared_ptr<DeviceState>& state(const Device& device) { return device.m_state; }
    [[nodiscard]] static const std::shared_ptr<TextureState>& state(const Texture& texture) { return texture.m_state; }
    [[nodiscard]] static const std::shared_ptr<QueueState>& state(const Queue& queue) { return queue.m_state; }
};

// Records a barrier that orders everything before it against everything after.
void full_barrier(VkCommandBuffer commands);
// Records a layout change of the whole colour image, ordered against all other work.
void image_barrier(VkCommandBuffer commands, VkImage image, VkImageLayout from, VkImageLayout to);

}
