#pragma once

// The window as the renderers see it: shared (reference-counted) by the App,
// the GPU surface and the message screen's frame buffer.

#include <memory>

#include "platform/base/result.h"
#include "platform/gpu/gpu.h"
#include "platform/window/window.h"

namespace horavanta::core {

class RenderWindow {
public:
    explicit RenderWindow(std::shared_ptr<platform::window::Window> window)
        : m_window(std::move(window))
    {
    }

    // The native handles a GPU surface is made from. Only on the event loop's
    // thread; elsewhere the window layer's error text.
    [[nodiscard]] Result<platform::gpu::WindowHandle> raw_window_handle() const;

    // The client width and height in physical pixels as the server has them
    // now, also before the event of a resize has been handled: a surface
    // can be configured only for that size. Any thread.
    [[nodiscard]] platform::window::PhysicalSize size_in_pixels() const;

    [[nodiscard]] const std::shared_ptr<platform::window::Window>& window() const { return m_window; }

private:
    std::shared_ptr<platform::window::Window> m_window;
};

}
