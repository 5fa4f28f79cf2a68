/*
 * Builds a window's GPU in a fixed order: an instance, a check that any adapter exists at all, the
 * window's surface, an adapter that can present to that surface, a device, and last the surface's
 * configuration. surface_configuration and check_window_size are pure helpers that
 * create_window_gpu calls on each configure attempt, so a window resized during the set-up is
 * checked and configured again at its new size. Each step returns early with a formatted error,
 * and every object stays a local until the final WindowGpu is built, so a failure drops all of
 * them.
 */
#include "core/src/renderer/gpu/setup/setup.h"

#include <algorithm>

#include <fmt/format.h>

#include "platform/log/log.h"

namespace horavanta::core {

namespace gpu = platform::gpu;

namespace {

// A window resized again and again during the set-up would keep it busy.
constexpr int max_configure_attempts = 4;

}

// Asks with default options only to learn whether any adapter exists; the adapter found is dropped
// on return.
Status<> find_adapter(const gpu::Instance& instance)
{
    auto adapter = instance.request_adapter({});
    if (adapter.is_error())
        return error(fmt::format("Failed to find adapter: {}", adapter.error()));
    return Ok {};
}

Result<gpu::SurfaceConfiguration> surface_configuration(const gpu::SurfaceCapabilities& capabilities, PixelSize size)
{
    if (capabilities.formats.empty() || capabilities.present_modes.empty() || capabilities.alpha_modes.empty())
        return error("The surface offers no format, present mode or alpha mode");
    // The emptiness check above keeps front() valid in the fallback. For example, {Bgra8UnormSrgb,
    // Bgra8Unorm} gives Bgra8Unorm, and {Rgba8UnormSrgb, Bgra8UnormSrgb} falls back to
    // Rgba8UnormSrgb.
    auto plain = std::find_if(capabilities.formats.begin(), capabilities.formats.end(),
        [](gpu::TextureFormat format) { return !gpu::is_srgb(format); });
    gpu::SurfaceConfiguration config;
    config.usage = gpu::TextureUsage::RenderAttachment;
    config.format = plain != capabilities.formats.end() ? *plain : capabilities.formats.front();
    config.width = size.width;
    config.height = size.height;
    config.present_mode = capabilities.present_modes.front();
    config.alpha_mode = capabilities.alpha_modes.front();
    config.desired_maximum_frame_latency = 2;
    return config;
}

Status<> check_window_size(PixelSize size, const gpu::Limits& limits)
{
    // Zero is checked first, so a 0x600 window reports no size rather than a limit. The limit
    // holds per side: under 8192, 8192x1 passes and 8193x600 fails.
    if (size.width == 0 || size.height == 0)
        return error("The window has no size");
    if (size.width > limits.max_texture_dimension_2d || size.height > limits.max_texture_dimension_2d)
        return error(fmt::format("The window is {}x{} pixels; the GPU draws at most {} pixels a side", size.width,
            size.height, limits.max_texture_dimension_2d));
    return Ok {};
}

Result<WindowGpu> create_window_gpu(const std::shared_ptr<RenderWindow>& window, const char* log_target)
{
    auto instance = gpu::Instance::create();
    if (instance.is_error())
        return error(fmt::format("Failed to find adapter: {}", instance.error()));
    HV_TRY(find_adapter(*instance));

    auto handle = window->raw_window_handle();
    if (handle.is_error())
        return error(fmt::format("Failed to create surface: {}", handle.error()));
    // The window is handed over along with its handle, so the surface shares ownership of it.
    auto surface = instance->create_surface(*handle, window);
    if (surface.is_error())
        return error(fmt::format("Failed to create surface: {}", surface.error()));

    gpu::RequestAdapterOptions options;
    // Points into the surface's Result, which lives for the whole function, so the adapter is
    // chosen to present to this very surface.
    options.compatible_surface = &*surface;
    auto adapter = instance->request_adapter(options);
    if (adapter.is_error())
        return error(fmt::format("Failed to find adapter: {}", adapter.error()));
    const gpu::AdapterInfo& info = adapter->info();
    HV_INFO(log_target, "GPU adapter: {} ({}, {})", info.name, gpu::backend_name(info.backend),
        gpu::device_type_name(info.device_type));

    auto device = adapter->request_device({});
    if (device.is_error())
        return error(fmt::format("Failed to create device: {}", device.error()));

    // The driver takes only the window's size of the moment, and the window
    // may be resized by someone else between the size's query and the
    // configuration: then the new size is tried.
    const auto capabilities = surface->capabilities(*adapter);
    auto window_size = window->size_in_pixels();
    gpu::SurfaceConfiguration config;
    // Each pass checks the size again and rebuilds the configuration before configuring. After a
    // failure the window is asked again. An unchanged size means the failure was not a resize, so
    // it is returned at once. A changed size, e.g. 800x600 becoming 1024x768, is tried on the next
    // pass, up to max_configure_attempts passes in all. config keeps the configuration that
    // succeeded.
    for (int attempt = 1;; ++attempt) {
        const PixelSize size { window_size.width, window_size.height };
        HV_TRY(check_window_size(size, device->limits()));
        config = HV_TRY(surface_configuration(capabilities, size));
        auto configured = surface->configure(*device, config);
        if (configured.has_value())
            break;
        auto now = window->size_in_pixels();
        if (attempt == max_configure_attempts || now == window_size)
            return error(fmt::format("Failed to configure the surface: {}", configured.error()));
        window_size = now;
    }

    // The queue is taken before the device is moved out of its Result in the expression that
    // builds WindowGpu.
    gpu::Queue queue = device->queue();
    return WindowGpu { std::move(device).value(), std::move(queue), std::move(surface).value(), config };
}

}
