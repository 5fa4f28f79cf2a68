/*
 * Holds the Vulkan state behind the gpu handles: result and format naming, destructors that
 * release each Vulkan object, memory selection and buffer allocation, and barriers. It also holds
 * the queue's submission machinery and the surface's swapchain teardown. Queue writes are copied
 * into a mapped staging arena and recorded into one pending command buffer. submit_locked puts
 * that buffer ahead of the caller's commands, fences the batch, and keeps its resources alive
 * until retire_locked finds the fence signaled. Serials grow with each submit, so wait_locked can
 * wait on one of them. The queue and surface destructors take queue->mutex before calling the
 * *_locked methods.
 */
#include "platform/gpu/vulkan_state.h"

#include <algorithm>
#include <cstring>

#include <fmt/format.h>

namespace horavanta::platform::gpu::detail {

// Listed codes come back as their enumerator names. Any other code is printed as "VkResult"
// followed by its integer value.
std::string vk_result_name(VkResult result)
{
    switch (result) {
    case VK_SUCCESS: return "VK_SUCCESS";
    case VK_NOT_READY: return "VK_NOT_READY";
    case VK_TIMEOUT: return "VK_TIMEOUT";
    case VK_INCOMPLETE: return "VK_INCOMPLETE";
    case VK_SUBOPTIMAL_KHR: return "VK_SUBOPTIMAL_KHR";
    case VK_ERROR_OUT_OF_HOST_MEMORY: return "VK_ERROR_OUT_OF_HOST_MEMORY";
    case VK_ERROR_OUT_OF_DEVICE_MEMORY: return "VK_ERROR_OUT_OF_DEVICE_MEMORY";
    case VK_ERROR_INITIALIZATION_FAILED: return "VK_ERROR_INITIALIZATION_FAILED";
    case VK_ERROR_DEVICE_LOST: return "VK_ERROR_DEVICE_LOST";
    case VK_ERROR_MEMORY_MAP_FAILED: return "VK_ERROR_MEMORY_MAP_FAILED";
    case VK_ERROR_LAYER_NOT_PRESENT: return "VK_ERROR_LAYER_NOT_PRESENT";
    case VK_ERROR_EXTENSION_NOT_PRESENT: return "VK_ERROR_EXTENSION_NOT_PRESENT";
    case VK_ERROR_FEATURE_NOT_PRESENT: return "VK_ERROR_FEATURE_NOT_PRESENT";
    case VK_ERROR_INCOMPATIBLE_DRIVER: return "VK_ERROR_INCOMPATIBLE_DRIVER";
    case VK_ERROR_TOO_MANY_OBJECTS: return "VK_ERROR_TOO_MANY_OBJECTS";
    case VK_ERROR_FORMAT_NOT_SUPPORTED: return "VK_ERROR_FORMAT_NOT_SUPPORTED";
    case VK_ERROR_OUT_OF_POOL_MEMORY: return "VK_ERROR_OUT_OF_POOL_MEMORY";
    case VK_ERROR_SURFACE_LOST_KHR: return "VK_ERROR_SURFACE_LOST_KHR";
    case VK_ERROR_NATIVE_WINDOW_IN_USE_KHR: return "VK_ERROR_NATIVE_WINDOW_IN_USE_KHR";
    case VK_ERROR_OUT_OF_DATE_KHR: return "VK_ERROR_OUT_OF_DATE_KHR";
    case VK_ERROR_INVALID_SHADER_NV: return "VK_ERROR_INVALID_SHADER_NV";
    default: return fmt::format("VkResult {}", static_cast<int>(result));
    }
}

// Example: ("Failed to create a fence", VK_ERROR_OUT_OF_HOST_MEMORY) gives "Failed to create a
// fence: VK_ERROR_OUT_OF_HOST_MEMORY".
std::string vk_failure(std::string_view what, VkResult result)
{
    return fmt::format("{}: {}", what, vk_result_name(result));
}

std::string describe_label(const std::string& label)
{
    // An empty label gives an empty string. "Pass" gives " 'Pass'" with a leading space, ready to
    // splice into a message.
    return label.empty() ? std::string() : fmt::format(" '{}'", label);
}

VkFormat to_vk_format(TextureFormat format)
{
    switch (format) {
    case TextureFormat::Undefined: return VK_FORMAT_UNDEFINED;
    case TextureFormat::Rgba8Unorm: return VK_FORMAT_R8G8B8A8_UNORM;
    case TextureFormat::Rgba8UnormSrgb: return VK_FORMAT_R8G8B8A8_SRGB;
    case TextureFormat::Bgra8Unorm: return VK_FORMAT_B8G8R8A8_UNORM;
    case TextureFormat::Bgra8UnormSrgb: return VK_FORMAT_B8G8R8A8_SRGB;
    case TextureFormat::Rgb10a2Unorm: return VK_FORMAT_A2B10G10R10_UNORM_PACK32;
    case TextureFormat::Rgba16Float: return VK_FORMAT_R16G16B16A16_SFLOAT;
    }
    // Reached only for a value outside the enumerators, which no case covers.
    return VK_FORMAT_UNDEFINED;
}

// Any VkFormat not listed, including surface formats the enum lacks, reads as Undefined.
TextureFormat from_vk_format(VkFormat format)
{
    switch (format) {
    case VK_FORMAT_R8G8B8A8_UNORM: return TextureFormat::Rgba8Unorm;
    case VK_FORMAT_R8G8B8A8_SRGB: return TextureFormat::Rgba8UnormSrgb;
    case VK_FORMAT_B8G8R8A8_UNORM: return TextureFormat::Bgra8Unorm;
    case VK_FORMAT_B8G8R8A8_SRGB: return TextureFormat::Bgra8UnormSrgb;
    case VK_FORMAT_A2B10G10R10_UNORM_PACK32: return TextureFormat::Rgb10a2Unorm;
    case VK_FORMAT_R16G16B16A16_SFLOAT: return TextureFormat::Rgba16Float;
    default: return TextureFormat::Undefined;
    }
}

InstanceState::~InstanceState()
{
    if (instance != VK_NULL_HANDLE)
        vkDestroyInstance(instance, nullptr);
}

DeviceState::~DeviceState()
{
    // Each cached descriptor set layout is destroyed before the device that owns it, as Vulkan
    // requires for child objects.
    for (auto& [entries, layout] : layouts)
        vkDestroyDescriptorSetLayout(device, layout, nullptr);
    if (device != VK_NULL_HANDLE)
        vkDestroyDevice(device, nullptr);
}

void DeviceState::set_name(VkObjectType type, std::uint64_t handle, const std::string& label) const
{
    // No name is set for an empty label, or when the naming function was not loaded.
    if (label.empty() || instance->set_object_name == nullptr)
        return;
    VkDebugUtilsObjectNameInfoEXT info {};
    info.sType = VK_STRUCTURE_TYPE_DEBUG_UTILS_OBJECT_NAME_INFO_EXT;
    info.objectType = type;
    info.objectHandle = handle;
    info.pObjectName = label.c_str();
    // A name is a debugging aid: a failure to set one changes nothing else.
    (void)instance->set_object_name(device, &info);
}

// Walks the types that `bits` allows and have every required flag. It returns the first one that
// also has every preferred flag, or else the first one that merely qualified. Example: bits
// 0b0110, both types host-visible and coherent, only type 2 cached, preferred cached: returns 2.
// If neither is cached, it returns 1. If neither is host-visible, it returns nullopt.
std::optional<std::uint32_t> DeviceState::memory_type(
    std::uint32_t bits, VkMemoryPropertyFlags required, VkMemoryPropertyFlags preferred) const
{
    std::optional<std::uint32_t> fallback;
    for (std::uint32_t i = 0; i < memory.memoryTypeCount; ++i) {
        if ((bits & (1u << i)) == 0)
            continue;
        const VkMemoryPropertyFlags flags = memory.memoryTypes[i].propertyFlags;
        if ((flags & required) != required)
            continue;
        if ((flags & preferred) == preferred)
            return i;
        if (!fallback)
            fallback = i;
    }
    return fallback;
}

// Allocates exactly the buffer's required size, binds it at offset 0, and maps it when asked. Each
// failure frees the memory made so far, while the buffer stays with the caller.
Result<std::pair<VkDeviceMemory, void*>> DeviceState::allocate_for(
    VkBuffer buffer, VkMemoryPropertyFlags required, VkMemoryPropertyFlags preferred, bool map) const
{
    VkMemoryRequirements requirements;
    vkGetBufferMemoryRequirements(device, buffer, &requirements);
    auto type = memory_type(requirements.memoryTypeBits, required, preferred);
    if (!type)
        return error("No memory type fits the buffer");
    VkMemoryAllocateInfo allocate {};
    allocate.sType = VK_STRUCTURE_TYPE_MEMORY_ALLOCATE_INFO;
    allocate.allocationSize = requirements.size;
    allocate.memoryTypeIndex = *type;
    VkDeviceMemory memory_handle = VK_NULL_HANDLE;
    if (VkResult result = vkAllocateMemory(device, &allocate, nullptr, &memory_handle); result != VK_SUCCESS)
        return error(vk_failure("Failed to allocate buffer memory", result));
    if (VkResult result = vkBindBufferMemory(device, buffer, memory_handle, 0); result != VK_SUCCESS) {
        vkFreeMemory(device, memory_handle, nullptr);
        return error(vk_failure("Failed to bind buffer memory", result));
    }
    void* mapped = nullptr;
    // Only coherent memory is written through the mapping: nothing here flushes.
    constexpr VkMemoryPropertyFlags mappable = VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT | VK_MEMORY_PROPERTY_HOST_COHERENT_BIT;
    // A request to map memory that is not both host-visible and coherent yields a null pointer,
    // not an error.
    if (map && (memory.memoryTypes[*type].propertyFlags & mappable) == mappable) {
        if (VkResult result = vkMapMemory(device, memory_handle, 0, VK_WHOLE_SIZE, 0, &mapped); result != VK_SUCCESS) {
            vkFreeMemory(device, memory_handle, nullptr);
            return error(vk_failure("Failed to map buffer memory", result));
        }
    }
    return std::pair { memory_handle, mapped };
}

SemaphoreState::~SemaphoreState()
{
    if (semaphore != VK_NULL_HANDLE)
        vkDestroySemaphore(device->device, semaphore, nullptr);
}

Result<std::shared_ptr<SemaphoreState>> create_semaphore(const std::shared_ptr<DeviceState>& device)
{
    auto state = std::make_shared<SemaphoreState>();
    // The device is set before creation, so the destructor can still reach it when creation fails
    // and the state is dropped with a null semaphore.
    state->device = device;
    VkSemaphoreCreateInfo info {};
    info.sType = VK_STRUCTURE_TYPE_SEMAPHORE_CREATE_INFO;
    if (VkResult result = vkCreateSemaphore(device->device, &info, nullptr, &state->semaphore); result != VK_SUCCESS)
        return error(vk_failure("Failed to create a semaphore", result));
    return state;
}

BufferState::~BufferState()
{
    if (buffer != VK_NULL_HANDLE)
        vkDestroyBuffer(device->device, buffer, nullptr);
    if (memory != VK_NULL_HANDLE)
        vkFreeMemory(device->device, memory, nullptr);
}

Result<std::shared_ptr<BufferState>> create_staging_buffer(
    const std::shared_ptr<DeviceState>& device, std::uint64_t size, VkBufferUsageFlags usage)
{
    auto state = std::make_shared<BufferState>();
    state->device = device;
    // `size` records the requested byte count, while the Vulkan buffer gets at least 4 bytes,
    // because Vulkan does not accept zero-sized buffers.
    state->size = size;
    VkBufferCreateInfo info {};
    info.sType = VK_STRUCTURE_TYPE_BUFFER_CREATE_INFO;
    info.size = std::max<std::uint64_t>(size, 4);
    info.usage = usage;
    info.sharingMode = VK_SHARING_MODE_EXCLUSIVE;
    if (VkResult result = vkCreateBuffer(device->device, &info, nullptr, &state->buffer); result != VK_SUCCESS)
        return error(vk_failure("Failed to create a staging buffer", result));
    // Memory must be host-visible and coherent, and cached memory is preferred when a type has it.
    auto memory = HV_TRY(device->allocate_for(state->buffer,
        VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT | VK_MEMORY_PROPERTY_HOST_COHERENT_BIT, VK_MEMORY_PROPERTY_HOST_CACHED_BIT));
    state->memory = memory.first;
    state->mapped = memory.second;
    return state;
}

TextureState::~TextureState()
{
    // Swapchain images belong to their swapchain, so only images this state created are destroyed.
    // Bound memory is freed either way.
    if (!swapchain && image != VK_NULL_HANDLE)
        vkDestroyImage(device->device, image, nullptr);
    if (memory != VK_NULL_HANDLE)
        vkFreeMemory(device->device, memory, nullptr);
}

TextureViewState::~TextureViewState()
{
    if (view != VK_NULL_HANDLE)
        vkDestroyImageView(texture->device->device, view, nullptr);
}

SamplerState::~SamplerState()
{
    if (sampler != VK_NULL_HANDLE)
        vkDestroySampler(device->device, sampler, nullptr);
}

BindGroupState::~BindGroupState()
{
    // The set is returned to its pool before the pool itself is destroyed.
    if (set != VK_NULL_HANDLE)
        vkFreeDescriptorSets(device->device, pool, 1, &set);
    if (pool != VK_NULL_HANDLE)
        vkDestroyDescriptorPool(device->device, pool, nullptr);
}

PipelineLayoutState::~PipelineLayoutState()
{
    if (layout != VK_NULL_HANDLE)
        vkDestroyPipelineLayout(device->device, layout, nullptr);
}

ShaderModuleState::~ShaderModuleState()
{
    if (vertex != VK_NULL_HANDLE)
        vkDestroyShaderModule(device->device, vertex, nullptr);
    if (fragment != VK_NULL_HANDLE)
        vkDestroyShaderModule(device->device, fragment, nullptr);
}

RenderPipelineState::~RenderPipelineState()
{
    if (pipeline != VK_NULL_HANDLE)
        vkDestroyPipeline(device->device, pipeline, nullptr);
}

CommandPoolState::~CommandPoolState()
{
    if (pool != VK_NULL_HANDLE)
        vkDestroyCommandPool(device->device, pool, nullptr);
}

// Orders all memory reads and writes before this point against all of them after it, across every
// pipeline stage.
void full_barrier(VkCommandBuffer commands)
{
    VkMemoryBarrier barrier {};
    barrier.sType = VK_STRUCTURE_TYPE_MEMORY_BARRIER;
    barrier.srcAccessMask = VK_ACCESS_MEMORY_READ_BIT | VK_ACCESS_MEMORY_WRITE_BIT;
    barrier.dstAccessMask = VK_ACCESS_MEMORY_READ_BIT | VK_ACCESS_MEMORY_WRITE_BIT;
    vkCmdPipelineBarrier(commands, VK_PIPELINE_STAGE_ALL_COMMANDS_BIT, VK_PIPELINE_STAGE_ALL_COMMANDS_BIT, 0, 1,
        &barrier, 0, nullptr, 0, nullptr);
}

// Moves every mip level and array layer of the color aspect from `from` to `to`. Queue families
// are ignored, so no ownership transfer happens, and the access masks cover all memory access.
void image_barrier(VkCommandBuffer commands, VkImage image, VkImageLayout from, VkImageLayout to)
{
    VkImageMemoryBarrier barrier {};
    barrier.sType = VK_STRUCTURE_TYPE_IMAGE_MEMORY_BARRIER;
    barrier.srcAccessMask = VK_ACCESS_MEMORY_READ_BIT | VK_ACCESS_MEMORY_WRITE_BIT;
    barrier.dstAccessMask = VK_ACCESS_MEMORY_READ_BIT | VK_ACCESS_MEMORY_WRITE_BIT;
    barrier.oldLayout = from;
    barrier.newLayout = to;
    barrier.srcQueueFamilyIndex = VK_QUEUE_FAMILY_IGNORED;
    barrier.dstQueueFamilyIndex = VK_QUEUE_FAMILY_IGNORED;
    barrier.image = image;
    barrier.subresourceRange = { VK_IMAGE_ASPECT_COLOR_BIT, 0, VK_REMAINING_MIP_LEVELS, 0, VK_REMAINING_ARRAY_LAYERS };
    vkCmdPipelineBarrier(commands, VK_PIPELINE_STAGE_ALL_COMMANDS_BIT, VK_PIPELINE_STAGE_ALL_COMMANDS_BIT, 0, 0,
        nullptr, 0, nullptr, 1, &barrier);
}

// ---- Queue ---------------------------------------------------------------

QueueState::~QueueState()
{
    {
        // Waiting for the device leaves every in-flight fence finished. Those fences go back to
        // the free list, and the buffers kept for pending writes are dropped.
        std::lock_guard lock(mutex);
        if (device->device != VK_NULL_HANDLE)
            vkDeviceWaitIdle(device->device);
        for (auto& submission : in_flight)
            free_fences.push_back(submission.fence);
        in_flight.clear();
        pending_keep.clear();
    }
    // Fences are destroyed after the lock is released. Destroying the upload pool also frees any
    // command buffers still allocated from it.
    for (VkFence fence : free_fences)
        vkDestroyFence(device->device, fence, nullptr);
    if (upload_pool != VK_NULL_HANDLE)
        vkDestroyCommandPool(device->device, upload_pool, nullptr);
}

// Creates the transient upload pool on first use. It then returns one primary command buffer
// already begun for a single submit. The caller must end the buffer, and a failed begin frees it
// again.
Result<VkCommandBuffer> QueueState::one_shot_locked()
{
    if (upload_pool == VK_NULL_HANDLE) {
        VkCommandPoolCreateInfo info {};
        info.sType = VK_STRUCTURE_TYPE_COMMAND_POOL_CREATE_INFO;
        info.flags = VK_COMMAND_POOL_CREATE_TRANSIENT_BIT;
        info.queueFamilyIndex = device->queue_family;
        if (VkResult result = vkCreateCommandPool(device->device, &info, nullptr, &upload_pool); result != VK_SUCCESS)
            return error(vk_failure("Failed to create a command pool", result));
    }
    VkCommandBufferAllocateInfo allocate {};
    allocate.sType = VK_STRUCTURE_TYPE_COMMAND_BUFFER_ALLOCATE_INFO;
    allocate.commandPool = upload_pool;
    allocate.level = VK_COMMAND_BUFFER_LEVEL_PRIMARY;
    allocate.commandBufferCount = 1;
    VkCommandBuffer commands = VK_NULL_HANDLE;
    if (VkResult result = vkAllocateCommandBuffers(device->device, &allocate, &commands); result != VK_SUCCESS)
        return error(vk_failure("Failed to allocate a command buffer", result));
    VkCommandBufferBeginInfo begin {};
    begin.sType = VK_STRUCTURE_TYPE_COMMAND_BUFFER_BEGIN_INFO;
    begin.flags = VK_COMMAND_BUFFER_USAGE_ONE_TIME_SUBMIT_BIT;
    if (VkResult result = vkBeginCommandBuffer(commands, &begin); result != VK_SUCCESS) {
        vkFreeCommandBuffers(device->device, upload_pool, 1, &commands);
        return error(vk_failure("Failed to begin a command buffer", result));
    }
    return commands;
}

Result<VkCommandBuffer> QueueState::pending_locked()
{
    // One pending buffer gathers every queued write until the next submit. Its opening barrier is
    // recorded only once, when the buffer is created.
    if (pending == VK_NULL_HANDLE) {
        pending = HV_TRY(one_shot_locked());
        // Writes must not overtake earlier submits that still read their target.
        full_barrier(pending);
    }
    return pending;
}

// Returns where the GPU should copy from. A prepared buffer is used at offset 0, is not copied
// into, and is kept until submit. Other data is copied into the arena at a 16-byte aligned offset.
// Both paths add to pending_bytes.
Result<QueueState::Staged> QueueState::stage_locked(
    std::span<const std::byte> data, std::shared_ptr<BufferState> prepared)
{
    constexpr std::uint64_t alignment = 16;
    pending_bytes += data.size();
    if (prepared) {
        const VkBuffer buffer = prepared->buffer;
        pending_keep.push_back(std::move(prepared));
        return Staged { buffer, 0 };
    }
    // Example: with arena_used at 20, the offset rounds up to 32. If 32 plus the data size would
    // pass the arena's size, a new arena starts at offset 0. The old arena stays in pending_keep,
    // so its earlier copies remain valid.
    std::uint64_t offset = (arena_used + alignment - 1) / alignment * alignment;
    if (!arena || offset + data.size() > arena->size) {
        arena = HV_TRY(create_staging_buffer(device, arena_size, VK_BUFFER_USAGE_TRANSFER_SRC_BIT));
        pending_keep.push_back(arena);
        offset = 0;
    }
    std::memcpy(static_cast<std::byte*>(arena->mapped) + offset, data.data(), data.size());
    arena_used = offset + data.size();
    return Staged { arena->buffer, offset };
}

Result<std::uint64_t> QueueState::submit_locked(SubmitWork work)
{
    // Once a device loss is recorded, every later submit fails with that message.
    if (!lost.empty())
        return error(lost);
    // Retiring first returns finished fences, so one can be reused below.
    retire_locked();

    std::vector<VkCommandBuffer> buffers;
    // Pending writes are closed and submitted before the caller's commands. Their kept buffers
    // move into this submission, and the arena state is reset, so the next write opens a fresh
    // buffer and a fresh arena.
    if (pending != VK_NULL_HANDLE) {
        // What the writes left must be visible to everything after them.
        full_barrier(pending);
        if (VkResult result = vkEndCommandBuffer(pending); result != VK_SUCCESS)
            return error(vk_failure("Failed to record queue writes", result));
        buffers.push_back(pending);
        work.uploads.push_back(pending);
        for (auto& held : pending_keep)
            work.keep.push_back(std::move(held));
        pending = VK_NULL_HANDLE;
        pending_keep.clear();
        arena.reset();
        arena_used = 0;
        pending_bytes = 0;
    }
    // `uploads` already holds `pending`, so the search stops any buffer from being submitted
    // twice. Example: pending P and uploads [U1, P] give [P, U1], followed by the caller's
    // commands.
    for (VkCommandBuffer commands : work.uploads)
        if (std::find(buffers.begin(), buffers.end(), commands) == buffers.end())
            buffers.push_back(commands);
    buffers.insert(buffers.end(), work.commands.begin(), work.commands.end());

    // A reused fence was reset in retire_locked. A new one starts unsignaled.
    VkFence fence = VK_NULL_HANDLE;
    if (!free_fences.empty()) {
        fence = free_fences.back();
        free_fences.pop_back();
    } else {
        VkFenceCreateInfo info {};
        info.sType = VK_STRUCTURE_TYPE_FENCE_CREATE_INFO;
        if (VkResult result = vkCreateFence(device->device, &info, nullptr, &fence); result != VK_SUCCESS)
            return error(vk_failure("Failed to create a fence", result));
    }

    // Every wait semaphore holds back all stages of this batch.
    std::vector<VkPipelineStageFlags> wait_stages(work.waits.size(), VK_PIPELINE_STAGE_ALL_COMMANDS_BIT);
    VkSubmitInfo submit {};
    submit.sType = VK_STRUCTURE_TYPE_SUBMIT_INFO;
    submit.waitSemaphoreCount = static_cast<std::uint32_t>(work.waits.size());
    submit.pWaitSemaphores = work.waits.data();
    submit.pWaitDstStageMask = wait_stages.data();
    submit.commandBufferCount = static_cast<std::uint32_t>(buffers.size());
    submit.pCommandBuffers = buffers.data();
    submit.signalSemaphoreCount = static_cast<std::uint32_t>(work.signals.size());
    submit.pSignalSemaphores = work.signals.data();
    VkResult result = vkQueueSubmit(queue, 1, &submit, fence);
    // The failed submit never signals its fence, so the fence goes back to the free list. Its
    // upload buffers are freed because they will not run. The kept resources are released along
    // with `work`, and a device loss is recorded for later submits.
    if (result != VK_SUCCESS) {
        free_fences.push_back(fence);
        if (!work.uploads.empty())
            vkFreeCommandBuffers(device->device, upload_pool, static_cast<std::uint32_t>(work.uploads.size()),
                work.uploads.data());
        if (result == VK_ERROR_DEVICE_LOST)
            lost = "The GPU device was lost";
        return error(vk_failure("Failed to submit to the GPU queue", result));
    }
    // Submissions are appended with rising serials, so in_flight stays ordered from oldest to
    // newest. `keep` holds their resources until retirement.
    Submission submission;
    submission.serial = next_serial++;
    submission.fence = fence;
    submission.upload_commands = std::move(work.uploads);
    submission.keep = std::move(work.keep);
    in_flight.push_back(std::move(submission));
    return in_flight.back().serial;
}

Status<> QueueState::submit_if_over_budget_locked()
{
    // A flush happens only when writes are pending and pending_bytes is strictly above the budget.
    // It submits them with no other work.
    if (pending == VK_NULL_HANDLE || pending_bytes <= pending_budget)
        return Ok {};
    HV_TRY(submit_locked({}));
    return Ok {};
}

// Retires from the oldest submission forward and stops at the first fence that has not signaled.
// Popping an entry releases its kept resources.
void QueueState::retire_locked()
{
    while (!in_flight.empty()) {
        Submission& oldest = in_flight.front();
        if (vkGetFenceStatus(device->device, oldest.fence) != VK_SUCCESS)
            break;
        vkResetFences(device->device, 1, &oldest.fence);
        free_fences.push_back(oldest.fence);
        if (!oldest.upload_commands.empty())
            vkFreeCommandBuffers(device->device, upload_pool,
                static_cast<std::uint32_t>(oldest.upload_commands.size()), oldest.upload_commands.data());
        in_flight.pop_front();
    }
}

// Serials rise along in_flight, so the scan stops once it passes `serial`. A serial that is
// already retired is not found, and the method only retires. Example: with in_flight at [5, 6, 7],
// wait(6) blocks on fence 6, then retires from 5 onward as long as fences have signaled.
Status<> QueueState::wait_locked(std::uint64_t serial)
{
    for (auto& submission : in_flight) {
        if (submission.serial > serial)
            break;
        if (submission.serial == serial) {
            // Waits without end only on a device that is lost, which reports it.
            VkResult result = vkWaitForFences(device->device, 1, &submission.fence, VK_TRUE, UINT64_MAX);
            if (result != VK_SUCCESS) {
                if (result == VK_ERROR_DEVICE_LOST)
                    lost = "The GPU device was lost";
                return error(vk_failure("Failed to wait for the GPU", result));
            }
            break;
        }
    }
    retire_locked();
    return Ok {};
}

Status<> QueueState::wait_idle_locked()
{
    // Waiting on the newest serial covers every tracked submission.
    if (in_flight.empty())
        return Ok {};
    return wait_locked(in_flight.back().serial);
}

// ---- Surface -------------------------------------------------------------

void SurfaceState::release_swapchain()
{
    // Texture states that are still held elsewhere see `expired`, so views and submits that use
    // images from an earlier configuration can be refused.
    for (auto& image : images)
        image->expired = true;
    images.clear();
    rendered.clear();
    acquired.reset();
    presented.clear();
    if (swapchain != VK_NULL_HANDLE)
        vkDestroySwapchainKHR(device->device, swapchain, nullptr);
    swapchain = VK_NULL_HANDLE;
}

SurfaceState::~SurfaceState()
{
    // The surface waits under the queue lock for tracked submissions, and then for all queue work,
    // before it releases the swapchain. The swapchain is destroyed before the VkSurfaceKHR it was
    // made from.
    if (queue) {
        std::lock_guard lock(queue->mutex);
        (void)queue->wait_idle_locked();
        vkQueueWaitIdle(queue->queue);
        release_swapchain();
    }
    if (surface != VK_NULL_HANDLE)
        vkDestroySurfaceKHR(instance->instance, surface, nullptr);
}

}
