#pragma once

// What the Win32 event loop and its windows share. Private to this module.

#include <windows.h>

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <thread>
#include <utility>
#include <vector>

#include "platform/window/events.h"

namespace horavanta::platform::window {

struct WindowState {
    std::atomic<std::uint32_t> width { 0 };
    std::atomic<std::uint32_t> height { 0 };
    // The size last reported as Resized.
    PhysicalSize reported;
    std::atomic<bool> cursor_visible { true };
};

// The window procedure only queues events: the system calls it from inside
// other calls (SetWindowPos, ShowWindow), where the handler must not run.
struct Connection {
    std::thread::id loop_thread;
    DWORD loop_thread_id { 0 };
    double scale_factor { 1.0 };

    [[nodiscard]] bool on_loop_thread() const { return std::this_thread::get_id() == loop_thread; }
    // Wakes the loop from its wait (any thread).
    void wake() const { PostThreadMessageW(loop_thread_id, WM_NULL, 0, 0); }

    std::mutex mutex;
    // Guarded by mutex.
    std::set<std::uint64_t> pending_redraws;
    // Windows alive, by handle. Guarded by mutex.
    std::map<std::uint64_t, std::unique_ptr<WindowState>> windows;
    // Loop thread only.
    std::vector<std::pair<WindowId, WindowEvent>> queued;
};

}
