// Surfaces on native windows and their swapchains.

#include <algorithm>
#include <limits>

#include <fmt/format.h>

#include "platform/gpu/gpu.h"
#include "platform/gpu/vulkan_state.h"

// The window system's headers come last: Xlib defines macros such as None
// and Status that would clash with the names above.
#if defined(_WIN32)
#include <windows.h>
#include <vulkan/vulkan_win32.h>
#else
#include <X11/Xlib.h>
#include <vulkan/vulkan_xlib.h>
#undef None
#undef Status
#undef Bool
#undef Success
#endif

namespace horavanta::platform::gpu {

namespace {

// How long an acquisition may wait for a free image before it reports a timeout.
constexpr std::uint64_t acquire_timeout_ns = 2'000'000'000;

// Maps a driver present mode to the public enum; modes without an equivalent give nullopt, and
// capabilities leaves those out of present_modes.
std::optional<PresentMode> present_mode(VkPresentModeKHR mode)
{
    switch (mode) {
    case VK_PRESENT_MODE_FIFO_KHR: return PresentMode::Fifo;
    case VK_PRESENT_MODE_FIFO_RELAXED_KHR: return PresentMode::FifoRelaxed;
    case VK_PRESENT_MODE_IMMEDIATE_KHR: return PresentMode::Immediate;
    case VK_PRESENT_MODE_MAILBOX_KHR: return PresentMode::Mailbox;
    default: return std::nullopt;
    }
}

// The inverse of present_mode; a value outside the four enumerators falls through the switch to
// FIFO.
VkPresentModeKHR to_vk(PresentMode mode)
{
    switch (mode) {
    case PresentMode::Fifo: return VK_PRESENT_MODE_FIFO_KHR;
    case PresentMode::FifoRelaxed: return VK_PRESENT_MODE_FIFO_RELAXED_KHR;
    case PresentMode::Immediate: return VK_PRESENT_MODE_IMMEDIATE_KHR;
    case PresentMode::Mailbox: return VK_PRESENT_MODE_MAILBOX_KHR;
    }
    return VK_PRESENT_MODE_FIFO_KHR;
}

// Read both ways: capabilities tests each bit against supportedCompositeAlpha in this order, and
// configure looks up the bit of the requested mode.
constexpr std::pair<CompositeAlphaMode, VkCompositeAlphaFlagBitsKHR> alpha_modes[] = {
    { CompositeAlphaMode::Opaque, VK_COMPOSITE_ALPHA_OPAQUE_BIT_KHR },
    { CompositeAlphaMode::PreMultiplied, VK_COMPOSITE_ALPHA_PRE_MULTIPLIED_BIT_KHR },
    { CompositeAlphaMode::PostMultiplied, VK_COMPOSITE_ALPHA_POST_MULTIPLIED_BIT_KHR },
    { CompositeAlphaMode::Inherit, VK_COMPOSITE_ALPHA_INHERIT_BIT_KHR },
};

// Only these four usages become swapchain image usage bits; any other flag in usage adds nothing.
VkImageUsageFlags swapchain_usage(TextureUsage usage)
{
    VkImageUsageFlags flags = 0;
    if (has_all(usage, TextureUsage::RenderAttachment))
        flags |= VK_IMAGE_USAGE_COLOR_ATTACHMENT_BIT;
    if (has_all(usage, TextureUsage::TextureBinding))
        flags |= VK_IMAGE_USAGE_SAMPLED_BIT;
    if (has_all(usage, TextureUsage::CopySrc))
        flags |= VK_IMAGE_USAGE_TRANSFER_SRC_BIT;
    if (has_all(usage, TextureUsage::CopyDst))
        flags |= VK_IMAGE_USAGE_TRANSFER_DST_BIT;
    return flags;
}

// The reverse of swapchain_usage: driver usage bits other than these four are ignored, so
// configure never finds any other usage offered.
TextureUsage texture_usage(VkImageUsageFlags flags)
{
    TextureUsage usage = TextureUsage::None;
    if (flags & VK_IMAGE_USAGE_COLOR_ATTACHMENT_BIT)
        usage = usage | TextureUsage::RenderAttachment;
    if (flags & VK_IMAGE_USAGE_SAMPLED_BIT)
        usage = usage | TextureUsage::TextureBinding;
    if (flags & VK_IMAGE_USAGE_TRANSFER_SRC_BIT)
        usage = usage | TextureUsage::CopySrc;
    if (flags & VK_IMAGE_USAGE_TRANSFER_DST_BIT)
        usage = usage | TextureUsage::CopyDst;
    return usage;
}

// Both timeout results become Timeout and both memory results OutOfMemory; every result not named
// here, VK_ERROR_SURFACE_LOST_KHR among them, is reported as Lost.
SurfaceError surface_error(VkResult result, std::string_view what)
{
    switch (result) {
    case VK_TIMEOUT:
    case VK_NOT_READY: return { SurfaceErrorKind::Timeout, detail::vk_failure(what, result) };
    case VK_ERROR_OUT_OF_DATE_KHR: return { SurfaceErrorKind::Outdated, detail::vk_failure(what, result) };
    case VK_ERROR_OUT_OF_HOST_MEMORY:
    case VK_ERROR_OUT_OF_DEVICE_MEMORY: return { SurfaceErrorKind::OutOfMemory, detail::vk_failure(what, result) };
    default: return { SurfaceErrorKind::Lost, detail::vk_failure(what, result) };
    }
}

}

// Checks run from the handle towards the driver: an empty handle, an instance that failed to
// start, a window of the other platform, then a driver without the platform's surface extension.
// The new state keeps the instance state and window_owner.
Result<Surface> Instance::create_surface(const WindowHandle& window, std::shared_ptr<const void> window_owner) const
{
    if (!m_state)
        return error("create_surface on an empty instance handle");
    // An instance that failed to start still has state; its stored failure text is passed on.
    if (m_state->instance == VK_NULL_HANDLE)
        return error(fmt::format("No GPU surface: {}", m_state->failure));
    auto state = std::make_shared<detail::SurfaceState>();
    state->instance = m_state;
    state->window_owner = std::move(window_owner);
#if defined(_WIN32)
    const auto* win32 = std::get_if<Win32Window>(&window);
    if (win32 == nullptr)
        return error("This build presents to Win32 windows only");
    if (!m_state->has_win32_surface)
        return error("The Vulkan driver cannot present to Win32 windows");
    VkWin32SurfaceCreateInfoKHR info {};
    info.sType = VK_STRUCTURE_TYPE_WIN32_SURFACE_CREATE_INFO_KHR;
    info.hinstance = static_cast<HINSTANCE>(win32->hinstance);
    info.hwnd = static_cast<HWND>(win32->hwnd);
    VkResult result = vkCreateWin32SurfaceKHR(m_state->instance, &info, nullptr, &state->surface);
#else
    const auto* xlib = std::get_if<XlibWindow>(&window);
    if (xlib == nullptr)
        return error("This build presents to X11 windows only");
    // A null display or a window id of zero is refused before the driver sees it.
    if (xlib->display == nullptr || xlib->window == 0)
        return error("The X11 window handle is empty");
    if (!m_state->has_xlib_surface)
        return error("The Vulkan driver cannot present to X11 windows");
    VkXlibSurfaceCreateInfoKHR info {};
    info.sType = VK_STRUCTURE_TYPE_XLIB_SURFACE_CREATE_INFO_KHR;
    info.dpy = static_cast<Display*>(xlib->display);
    info.window = static_cast<::Window>(xlib->window);
    VkResult result = vkCreateXlibSurfaceKHR(m_state->instance, &info, nullptr, &state->surface);
#endif
    // On failure the partly filled state is dropped along with the returned error.
    if (result != VK_SUCCESS)
        return error(detail::vk_failure("Failed to create the window's surface", result));
    return Surface(std::move(state));
}

// Any failed precondition returns default capabilities with empty lists: an empty surface or
// adapter, an adapter without swapchain support, or a queue family that cannot present to this
// surface. configure reuses this through a temporary adapter.
SurfaceCapabilities Surface::capabilities(const Adapter& adapter) const
{
    SurfaceCapabilities capabilities;
    if (!m_state || !adapter || !adapter.m_state->has_swapchain)
        return capabilities;
    VkPhysicalDevice physical = adapter.m_state->physical;
    VkBool32 supported = VK_FALSE;
    if (vkGetPhysicalDeviceSurfaceSupportKHR(physical, adapter.m_state->queue_family, m_state->surface, &supported)
            != VK_SUCCESS
        || !supported)
        return capabilities;

    std::uint32_t count = 0;
    // The two-call query: the first call gives a count, the second fills; resize keeps only as
    // many entries as the second call reported.
    vkGetPhysicalDeviceSurfaceFormatsKHR(physical, m_state->surface, &count, nullptr);
    std::vector<VkSurfaceFormatKHR> formats(count);
    vkGetPhysicalDeviceSurfaceFormatsKHR(physical, m_state->surface, &count, formats.data());
    formats.resize(count);
    for (const auto& format : formats) {
        const TextureFormat known = detail::from_vk_format(format.format);
        // Only sRGB nonlinear formats the engine knows are offered; several driver entries can map
        // to one format, so each is listed once.
        if (format.colorSpace != VK_COLOR_SPACE_SRGB_NONLINEAR_KHR || known == TextureFormat::Undefined)
            continue;
        if (std::find(capabilities.formats.begin(), capabilities.formats.end(), known) == capabilities.formats.end())
            capabilities.formats.push_back(known);
    }

    count = 0;
    vkGetPhysicalDeviceSurfacePresentModesKHR(physical, m_state->surface, &count, nullptr);
    std::vector<VkPresentModeKHR> modes(count);
    vkGetPhysicalDeviceSurfacePresentModesKHR(physical, m_state->surface, &count, modes.data());
    modes.resize(count);
    for (VkPresentModeKHR mode : modes)
        if (auto known = present_mode(mode))
            capabilities.present_modes.push_back(*known);

    VkSurfaceCapabilitiesKHR surface;
    // If this query fails, alpha_modes stays empty and usages keeps its default, so configure then
    // refuses every alpha mode.
    if (vkGetPhysicalDeviceSurfaceCapabilitiesKHR(physical, m_state->surface, &surface) == VK_SUCCESS) {
        for (const auto& [mode, bit] : alpha_modes)
            if (surface.supportedCompositeAlpha & bit)
                capabilities.alpha_modes.push_back(mode);
        capabilities.usages = texture_usage(surface.supportedUsageFlags);
    }
    return capabilities;
}

// Everything is validated before anything is torn down: size, presentation support, the driver's
// extent range, then format, present mode, alpha mode and usage against what capabilities offers.
// Only then is the queue locked and drained and a new swapchain created in place of the old one.
Status<> Surface::configure(const Device& device, const SurfaceConfiguration& configuration) const
{
    if (!m_state)
        return error("configure on an empty surface handle");
    if (!device)
        return error("The surface needs a device to be configured");
    const auto& device_state = device.m_state;
    // Example: with a limit of 8192, a request for 9000x600 is refused here before the driver is
    // asked anything.
    const std::uint32_t limit = device_state->limits.max_texture_dimension_2d;
    if (configuration.width == 0 || configuration.height == 0)
        return error(fmt::format("Surface size {}x{} is empty", configuration.width, configuration.height));
    if (configuration.width > limit || configuration.height > limit)
        return error(fmt::format("Surface size {}x{} exceeds the limit of {} pixels a side", configuration.width,
            configuration.height, limit));

    VkPhysicalDevice physical = device_state->physical;
    VkBool32 supported = VK_FALSE;
    // Without the swapchain extension the query is skipped and supported stays false, so the
    // device is refused just below.
    if (device_state->has_swapchain) {
        if (VkResult result
            = vkGetPhysicalDeviceSurfaceSupportKHR(physical, device_state->queue_family, m_state->surface, &supported);
            result != VK_SUCCESS)
            return error(detail::vk_failure("The surface is lost", result));
    }
    // Also the answer once the window is gone.
    if (!supported)
        return error("The device cannot present to this surface");
    VkSurfaceCapabilitiesKHR surface;
    if (VkResult result = vkGetPhysicalDeviceSurfaceCapabilitiesKHR(physical, m_state->surface, &surface);
        result != VK_SUCCESS)
        return error(detail::vk_failure("The surface is lost", result));
    // The driver takes no other size (the window may have been resized since
    // the size was taken); asking for one is undefined in Vulkan.
    const VkExtent2D least = surface.minImageExtent;
    const VkExtent2D most = surface.maxImageExtent;
    // Example: a window fixed at 800x600 reports both a minimum and a maximum extent of 800x600,
    // so 1024x768 gets the window-size message; a true range gets the from-to message.
    if (configuration.width < least.width || configuration.height < least.height || configuration.width > most.width
        || configuration.height > most.height)
        return error(least.width == most.width && least.height == most.height
                ? fmt::format("The window is {}x{}, the surface cannot be configured for {}x{}", least.width,
                    least.height, configuration.width, configuration.height)
                : fmt::format("The surface takes sizes from {}x{} to {}x{}, not {}x{}", least.width, least.height,
                    most.width, most.height, configuration.width, configuration.height));

    // The adapter's view of the surface, through a handle of the same state.
    auto adapter = std::make_shared<detail::AdapterState>();
    adapter->instance = device_state->instance;
    adapter->physical = physical;
    adapter->queue_family = device_state->queue_family;
    // supported could only be true if device_state->has_swapchain was, so the flag is set without
    // asking again.
    adapter->has_swapchain = true;
    const SurfaceCapabilities offered = capabilities(Adapter(adapter));
    if (std::find(offered.formats.begin(), offered.formats.end(), configuration.format) == offered.formats.end())
        return error(fmt::format("The surface does not offer the format {}", format_name(configuration.format)));
    if (std::find(offered.present_modes.begin(), offered.present_modes.end(), configuration.present_mode)
        == offered.present_modes.end())
        return error("The surface does not offer the present mode");
    if (std::find(offered.alpha_modes.begin(), offered.alpha_modes.end(), configuration.alpha_mode)
        == offered.alpha_modes.end())
        return error("The surface does not offer the alpha mode");
    // An empty usage is refused, and every requested usage must be among those offered.
    if (configuration.usage == TextureUsage::None || !has_all(offered.usages, configuration.usage))
        return error("The surface does not offer the usage");

    auto queue = device.m_queue;
    // The lock is held to the end, through swapchain creation and image setup, so no other submit
    // on this queue runs in between.
    std::lock_guard lock(queue->mutex);
    // A texture acquired but never drawn or presented still has its semaphore
    // pending; a submit takes it before the swapchain goes.
    if (m_state->acquired && m_state->queue == queue) {
        const auto& texture = m_state->images[*m_state->acquired];
        if (texture->acquired && !texture->acquired->consumed) {
            // Marked consumed first so that present or a later submit does not wait on the same
            // semaphore a second time.
            texture->acquired->consumed = true;
            detail::QueueState::SubmitWork work;
            work.waits.push_back(texture->acquired->semaphore);
            work.keep.push_back(texture->acquired);
            HV_TRY(queue->submit_locked(std::move(work)));
        }
    }
    // Earlier frames may still use the old images.
    HV_TRY(queue->wait_idle_locked());
    vkQueueWaitIdle(queue->queue);

    // One image more than the desired latency, never below the driver's minimum; a maximum of zero
    // means no upper bound. Example: minimum 2 and latency 2 give 3, or 2 if the maximum is 2.
    std::uint32_t image_count = std::max(surface.minImageCount, configuration.desired_maximum_frame_latency + 1);
    if (surface.maxImageCount != 0)
        image_count = std::min(image_count, surface.maxImageCount);
    VkSwapchainCreateInfoKHR info {};
    info.sType = VK_STRUCTURE_TYPE_SWAPCHAIN_CREATE_INFO_KHR;
    info.surface = m_state->surface;
    info.minImageCount = image_count;
    info.imageFormat = detail::to_vk_format(configuration.format);
    info.imageColorSpace = VK_COLOR_SPACE_SRGB_NONLINEAR_KHR;
    info.imageExtent = { configuration.width, configuration.height };
    info.imageArrayLayers = 1;
    info.imageUsage = swapchain_usage(configuration.usage);
    info.imageSharingMode = VK_SHARING_MODE_EXCLUSIVE;
    // Identity when the surface supports it, otherwise whatever transform the surface currently
    // has.
    info.preTransform = (surface.supportedTransforms & VK_SURFACE_TRANSFORM_IDENTITY_BIT_KHR)
        ? VK_SURFACE_TRANSFORM_IDENTITY_BIT_KHR
        : surface.currentTransform;
    // The mode passed the offered check, whose entries come from this same table, so a matching
    // bit is found.
    for (const auto& [mode, bit] : alpha_modes)
        if (mode == configuration.alpha_mode)
            info.compositeAlpha = bit;
    info.presentMode = to_vk(configuration.present_mode);
    info.clipped = VK_TRUE;
    // A swapchain of another device cannot be handed over.
    const bool same_device = m_state->device == device_state;
    info.oldSwapchain = same_device ? m_state->swapchain : VK_NULL_HANDLE;

    VkSwapchainKHR swapchain = VK_NULL_HANDLE;
    VkResult result = vkCreateSwapchainKHR(device_state->device, &info, nullptr, &swapchain);
    // The old swapchain is released whether or not creation succeeded; when it belongs to another
    // device, that device's queue is drained first under its own lock, since the wait above
    // covered only the new queue.
    if (m_state->device) {
        if (!same_device && m_state->queue) {
            std::lock_guard old_lock(m_state->queue->mutex);
            (void)m_state->queue->wait_idle_locked();
        }
        m_state->release_swapchain();
    }
    // A failed creation leaves the surface unconfigured and tied to no device or queue.
    if (result != VK_SUCCESS) {
        m_state->device.reset();
        m_state->queue.reset();
        return error(detail::vk_failure("Failed to configure the surface", result));
    }
    m_state->device = device_state;
    m_state->queue = queue;
    m_state->swapchain = swapchain;
    m_state->configuration = configuration;

    // Each image gets a texture marked as a swapchain image and a rendered semaphore at the same
    // index; present relies on images and rendered lining up.
    std::uint32_t count = 0;
    vkGetSwapchainImagesKHR(device_state->device, swapchain, &count, nullptr);
    std::vector<VkImage> images(count);
    vkGetSwapchainImagesKHR(device_state->device, swapchain, &count, images.data());
    for (std::uint32_t i = 0; i < count; ++i) {
        auto texture = std::make_shared<detail::TextureState>();
        texture->device = device_state;
        texture->image = images[i];
        texture->vk_format = info.imageFormat;
        texture->format = configuration.format;
        texture->size = { configuration.width, configuration.height };
        texture->usage = configuration.usage;
        texture->label = "Surface Texture";
        texture->swapchain = true;
        m_state->images.push_back(std::move(texture));
        m_state->rendered.push_back(HV_TRY(detail::create_semaphore(device_state)));
    }
    return Ok {};
}

// While a texture is acquired it is returned again with no new acquisition. Otherwise the surface
// is checked for support and size, a semaphore is made, the queue is throttled to the frame
// latency and the next image acquired; the flag in the result reports a suboptimal swapchain.
Result<SurfaceTexture, SurfaceError> Surface::current_texture() const
{
    if (!m_state)
        return Error { SurfaceError { SurfaceErrorKind::NotConfigured, "current_texture on an empty surface handle" } };
    detail::SurfaceState& state = *m_state;
    if (state.swapchain == VK_NULL_HANDLE)
        return Error { SurfaceError { SurfaceErrorKind::NotConfigured, "The surface is not configured" } };
    if (state.acquired)
        return SurfaceTexture { Texture(state.images[*state.acquired]), false };

    // A surface the device can no longer present to has lost its window; asking
    // it for anything else would be undefined.
    VkBool32 supported = VK_FALSE;
    if (VkResult result = vkGetPhysicalDeviceSurfaceSupportKHR(
            state.device->physical, state.device->queue_family, state.surface, &supported);
        result != VK_SUCCESS)
        return Error { surface_error(result, "The surface is lost") };
    if (!supported)
        return Error { SurfaceError { SurfaceErrorKind::Lost, "The surface is lost: the device cannot present to it" } };
    VkSurfaceCapabilitiesKHR surface;
    if (VkResult result = vkGetPhysicalDeviceSurfaceCapabilitiesKHR(state.device->physical, state.surface, &surface);
        result != VK_SUCCESS)
        return Error { surface_error(result, "The surface is lost") };
    // Some drivers do not report a resized window as out of date: the size decides.
    constexpr std::uint32_t any_size = std::numeric_limits<std::uint32_t>::max();
    // A current extent of the maximum value means the swapchain decides the size, so nothing is
    // compared. Example: configured for 800x600 with the window now 1024x768, Outdated is returned
    // and nothing is acquired.
    if (surface.currentExtent.width != any_size
        && (surface.currentExtent.width != state.configuration.width
            || surface.currentExtent.height != state.configuration.height))
        return Error { SurfaceError { SurfaceErrorKind::Outdated,
            fmt::format("The window is {}x{} now, the surface is configured for {}x{}", surface.currentExtent.width,
                surface.currentExtent.height, state.configuration.width, state.configuration.height) } };

    auto semaphore = detail::create_semaphore(state.device);
    if (semaphore.is_error())
        return Error { SurfaceError { SurfaceErrorKind::OutOfMemory, semaphore.error() } };

    {
        // No more than the configured number of frames wait on the GPU.
        std::lock_guard lock(state.queue->mutex);
        // A latency of zero counts as one. Example: latency 2 with serials 7 and 8 in presented
        // waits for 7 and leaves 8; each serial is popped even when its wait fails.
        const std::size_t latency = std::max<std::uint32_t>(1, state.configuration.desired_maximum_frame_latency);
        while (state.presented.size() >= latency) {
            auto waited = state.queue->wait_locked(state.presented.front());
            state.presented.pop_front();
            if (waited.is_error())
                return Error { SurfaceError { SurfaceErrorKind::Lost, waited.error() } };
        }
    }

    std::uint32_t index = 0;
    // Waits up to two seconds, after which VK_TIMEOUT maps to Timeout. If the acquisition fails,
    // the new semaphore is dropped unused.
    VkResult result = vkAcquireNextImageKHR(state.device->device, state.swapchain, acquire_timeout_ns,
        (*semaphore)->semaphore, VK_NULL_HANDLE, &index);
    if (result != VK_SUCCESS && result != VK_SUBOPTIMAL_KHR)
        return Error { surface_error(result, "No texture from the surface") };
    auto& texture = state.images[index];
    // fresh marks an image not yet moved out of the undefined layout; present records that
    // transition while it is still set. The semaphore stored in acquired is waited on by the first
    // submit that consumes it.
    texture->fresh = true;
    texture->acquired = std::move(*semaphore);
    state.acquired = index;
    return SurfaceTexture { Texture(texture), result == VK_SUBOPTIMAL_KHR };
}

// acquired is cleared before anything can fail, so a failed present still lets current_texture
// acquire anew. The submit waits on the acquisition if nothing has yet, moves a never-drawn image
// to the present layout and signals the image's rendered semaphore, which the present then waits
// on.
Status<> Surface::present() const
{
    if (!m_state)
        return error("present on an empty surface handle");
    detail::SurfaceState& state = *m_state;
    if (!state.acquired)
        return error("present without a texture from the surface");
    const std::uint32_t index = *state.acquired;
    state.acquired.reset();
    auto& texture = state.images[index];
    auto& queue = *state.queue;

    std::lock_guard lock(queue.mutex);
    // This submit orders the present after every frame submitted before, and
    // hands over an image that was never drawn.
    detail::QueueState::SubmitWork work;
    if (texture->acquired && !texture->acquired->consumed) {
        texture->acquired->consumed = true;
        work.waits.push_back(texture->acquired->semaphore);
    }
    // The acquire semaphore is kept with this submit even when an earlier submit already consumed
    // it.
    if (texture->acquired)
        work.keep.push_back(texture->acquired);
    if (texture->fresh) {
        // An image nobody drew is still in the undefined layout; without this barrier it would go
        // to presentation in a layout the swapchain does not accept.
        VkCommandBuffer commands = HV_TRY(queue.one_shot_locked());
        detail::image_barrier(commands, texture->image, VK_IMAGE_LAYOUT_UNDEFINED, VK_IMAGE_LAYOUT_PRESENT_SRC_KHR);
        if (VkResult result = vkEndCommandBuffer(commands); result != VK_SUCCESS)
            return error(detail::vk_failure("Failed to record the present", result));
        work.uploads.push_back(commands);
        texture->fresh = false;
    }
    work.signals.push_back(state.rendered[index]->semaphore);
    work.keep.push_back(state.rendered[index]);
    const std::uint64_t serial = HV_TRY(queue.submit_locked(std::move(work)));
    // current_texture waits on these serials to cap the number of frames in flight.
    state.presented.push_back(serial);

    VkPresentInfoKHR info {};

    info.sType = VK_STRUCTURE_TYPE_PRESENT_INFO_KHR;
    info.waitSemaphoreCount = 1;
    info.pWaitSemaphores = &state.rendered[index]->semaphore;
    info.swapchainCount = 1;
    info.pSwapchains = &state.swapchain;
    info.pImageIndices = &index;
    VkResult result = vkQueuePresentKHR(queue.queue, &info);
    // A suboptimal present still counts as shown; an out-of-date swapchain comes back here as a
    // plain error, not a SurfaceError.
    if (result != VK_SUCCESS && result != VK_SUBOPTIMAL_KHR)
        return error(detail::vk_failure("Failed to present", result));
    return Ok {};
}

}
