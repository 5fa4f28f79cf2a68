/*
 * Adapts the shared window for GPU setup: it gives the window's native X11 handles as an Xlib
 * surface handle, and the window's current pixel size.
 */
#include "core/src/app/render_window/render_window.h"

namespace horavanta::core {

Result<platform::gpu::WindowHandle> RenderWindow::raw_window_handle() const
{
    // HV_TRY passes on the window layer's error unchanged, such as the one for a call off the loop
    // thread.
    auto handles = HV_TRY(m_window->raw_handles());
    return platform::gpu::WindowHandle { platform::gpu::XlibWindow {
        handles.display, static_cast<unsigned long>(handles.window) } };
}

platform::window::PhysicalSize RenderWindow::size_in_pixels() const { return m_window->query_inner_size(); }

}
