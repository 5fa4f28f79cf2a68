#pragma once

// The GPU of a window: instance, adapter, surface, device and the surface's
// configuration, as the clock renderer and the loading indicator share them.

#include <memory>

#include "core/src/app/render_window/render_window.h"
#include "core/src/renderer/gpu/pipelines/pipelines.h"
#include "platform/base/result.h"
#include "platform/gpu/gpu.h"

namespace horavanta::core {

// What the set-up leaves for the clock: the device and its queue (usable
// from any thread), the window's surface (event-loop thread only; it keeps
// the window alive) and the configuration applied to it.
struct WindowGpu {
    platform::gpu::Device device;
    platform::gpu::Queue queue;
    platform::gpu::Surface surface;
    platform::gpu::SurfaceConfiguration config;
};

// Checks that the GPU interface has an adapter at all; the adapter is
// released at once. Fails with "Failed to find adapter: {}".
[[nodiscard]] Status<> find_adapter(const platform::gpu::Instance& instance);

// Render attachment only; the first format that is not sRGB (the first of all
// when every one is); the window's size; the first present and alpha modes;
// latency 2. Fails with "The surface offers no format, present mode or alpha
// mode" when a list is empty.
[[nodiscard]] Result<platform::gpu::SurfaceConfiguration> surface_configuration(
    const platform::gpu::SurfaceCapabilities& capabilities, PixelSize size);

// A window the surface or a texture could not take. Fails with "The window
// is {}x{} pixels; the GPU draws at most {} pixels a side" (or "The window
// has no size" for a side of 0).
[[nodiscard]] Status<> check_window_size(PixelSize size, const platform::gpu::Limits& limits);

// Instance, adapter check, surface of the window, compatible adapter (logged
// as "GPU adapter: {} ({}, {})", info, target `log_target`), device with the
// default limits, and the surface configured for the window's size as the
// server has it (tried again when the window is resized meanwhile). Event-loop thread only. Fails
// with "Failed to create surface: {}", "Failed to find adapter: {}",
// "Failed to create device: {}", a window size error or "Failed to configure
// the surface: {}"; nothing made so far outlives a failure.
[[nodiscard]] Result<WindowGpu> create_window_gpu(const std::shared_ptr<RenderWindow>& window, const char* log_target);

}
