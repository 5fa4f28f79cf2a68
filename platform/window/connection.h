#pragma once

// The X connection shared by the event loop, its windows and frame buffers.
// Private to this module.

#include <X11/Xlib.h>
#include <X11/Xatom.h>
#include <X11/Xresource.h>
#include <X11/Xutil.h>
#include <X11/extensions/XInput2.h>
#include <X11/extensions/XShm.h>
#include <X11/extensions/Xrandr.h>
// Xlib's Status macro would hide horavanta::Status.
#undef Status

#include <atomic>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <thread>

#include "platform/window/events.h"

namespace horavanta::platform::window {

struct Atoms {
    Atom wm_protocols { 0 };
    Atom wm_delete_window { 0 };
    Atom net_wm_name { 0 };
    Atom utf8_string { 0 };
    Atom net_wm_state { 0 };
    Atom net_wm_state_fullscreen { 0 };
    Atom net_supporting_wm_check { 0 };
    Atom motif_wm_hints { 0 };
};

struct WindowState {
    // The size as far as we know it, also after a resize of our own that the
    // server has not confirmed yet.
    std::atomic<std::uint32_t> width { 0 };
    std::atomic<std::uint32_t> height { 0 };
    // The size last reported as Resized, so that a resize of our own is still
    // reported once its configure event comes.
    PhysicalSize reported;
    // A configure event came since the last Resized was considered.
    bool configured { false };
    // Full screen without a window manager: the window covers a monitor
    // itself and follows that monitor's changes. The monitor's RandR name,
    // when RandR knows monitors.
    bool covers_monitor { false };
    Atom monitor { 0 };
};

struct Connection {
    explicit Connection(Display* display);
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    [[nodiscard]] bool on_loop_thread() const { return std::this_thread::get_id() == loop_thread; }
    // Wakes the loop from its wait (any thread).
    void wake() const;

    Display* display { nullptr };
    Atoms atoms;
    double scale_factor { 1.0 };
    int xi_opcode { -1 };
    // The first RandR event code; -1 without the extension.
    int randr_event_base { -1 };
    bool has_shm { false };
    std::thread::id loop_thread;
    // The screen's size when its monitors were last checked against it
    // (current_monitors). Loop thread.
    std::optional<PhysicalSize> monitors_checked_at;
    int wake_read_fd { -1 };
    int wake_write_fd { -1 };

    std::mutex mutex;
    // Guarded by mutex.
    std::set<std::uint64_t> pending_redraws;
    // Windows alive, by X id. Guarded by mutex.
    std::map<std::uint64_t, WindowState*> windows;
};

// Runs `action` with X errors trapped; gives the first error code it caused,
// or 0. Must be called with the connection usable from this thread.
template<typename Action>
int trap_x_errors(Display* display, Action&& action);

// The attributes the server gives now for any window, ours or another
// client's; none when it is gone (destroyed, perhaps with a parent): a
// BadWindow here is an answer, not a fault.
[[nodiscard]] std::optional<XWindowAttributes> window_attributes(Display* display, ::Window xid);

int begin_error_trap(Display* display);
int end_error_trap(Display* display);

template<typename Action>
int trap_x_errors(Display* display, Action&& action)
{
    begin_error_trap(display);
    action();
    return end_error_trap(display);
}

}
