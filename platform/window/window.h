#pragma once

// Windows and the event loop, over X11. One EventLoop runs on the main thread
// and drives one ApplicationHandler; windows are shared (reference-counted)
// with whoever draws into them.

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <variant>

#include "platform/base/result.h"
#include "platform/window/events.h"

namespace horavanta::platform::window {

struct Connection;
class EventLoop;

struct WindowAttributes {
    std::string title;
    // Logical units are scaled by the scale factor; a child window is sized in
    // physical pixels. Without a size the window is 800 x 600 logical units.
    std::variant<std::monostate, LogicalSize, PhysicalSize> inner_size;
    // A hidden window is created unmapped; Window::show maps it.
    bool visible { true };
    // The X window id of the parent (such as a screensaver host's window).
    std::optional<std::uint64_t> parent;
    bool decorations { true };
    // Relative to the parent (the root window for a top-level window).
    std::optional<PhysicalPosition> position;
    // False hides the pointer over the window from its first moment.
    bool cursor_visible { true };
};

// The native handles a drawing surface is made from: the X Display* and the
// X window id.
struct RawHandles {
    void* display { nullptr };
    std::uint64_t window { 0 };
};

class Window {
public:
    ~Window();
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    [[nodiscard]] WindowId id() const;

    // Maps the window.
    void show();

    // Borderless full screen on the monitor the window is on: the window
    // manager's full-screen state, and without a window manager the
    // monitor's rectangle, which the window then follows when the monitor
    // or the screen changes size. The new size arrives as a Resized event.
    void set_fullscreen();

    void set_cursor_visible(bool visible);

    // The inner size in physical pixels as last reported by the server;
    // safe on any thread.
    [[nodiscard]] PhysicalSize inner_size() const;

    // The inner size the server gives now (a round trip), which becomes the
    // known size; for whoever must match the server before the resize's
    // event is handled, such as a GPU surface configured now. The last size
    // known when the server cannot tell. Any thread.
    [[nodiscard]] PhysicalSize query_inner_size();

    // Physical pixels per logical unit (Xft.dpi / 96, or 1).
    [[nodiscard]] double scale_factor() const;

    // Asks for one RedrawRequested event after the pending events; several
    // requests before it is delivered give one event. Safe on any thread.
    void request_redraw();

    // The native handles; only on the event loop's thread, elsewhere an error.
    [[nodiscard]] Result<RawHandles> raw_handles() const;

private:
    friend class EventLoop;
    friend class FrameBuffer;
    Window(std::shared_ptr<Connection> connection, std::uint64_t xid, PhysicalSize size);

    std::shared_ptr<Connection> m_connection;
    std::uint64_t m_xid { 0 };
};

// What the event loop calls, always on its own thread.
class ApplicationHandler {
public:
    virtual ~ApplicationHandler() = default;
    // Once, when the loop starts running.
    virtual void resumed(EventLoop& loop) = 0;
    virtual void window_event(EventLoop& loop, WindowId window, const WindowEvent& event) = 0;
    // After the pending events and redraws are handled, before the loop waits.
    virtual void about_to_wait(EventLoop&) { }
};

class EventLoop {
public:
    using Instant = std::chrono::steady_clock::time_point;

    // Connects to the X display (DISPLAY when no name is given). The calling
    // thread becomes the loop's thread. Fails with a text when the display
    // cannot be opened.
    [[nodiscard]] static Result<std::unique_ptr<EventLoop>> create(std::optional<std::string> display_name = {});

    ~EventLoop();
    EventLoop(const EventLoop&) = delete;
    EventLoop& operator=(const EventLoop&) = delete;

    // Runs until exit() is called. Over X a lost connection, found here or
    // on any thread, ends the process at once instead: an error record
    // ("The connection to the X display was lost"), exit code 1 and no exit
    // handlers run.
    [[nodiscard]] Status<> run(ApplicationHandler& handler);

    // Creates a window; fails with a text (for example when the parent window
    // does not exist).
    [[nodiscard]] Result<std::shared_ptr<Window>> create_window(const WindowAttributes& attributes);

    // The inner size of any window on the display, ours or another
    // client's, by its X id; none when no such window exists.
    [[nodiscard]] std::optional<PhysicalSize> window_size(std::uint64_t xid) const;

    // Ends run() after the current callback.
    void exit();

    // The loop sleeps until this instant unless an event comes first, then
    // calls about_to_wait again. The wake-up is used once: after it has
    // passed, the loop waits for events only until a new one is set.
    void set_wake_up(std::optional<Instant> instant);

private:
    explicit EventLoop(std::shared_ptr<Connection> connection);
    void dispatch_pending(ApplicationHandler& handler);
    void deliver_redraws(ApplicationHandler& handler);
    // Fails when the connection to the window system is lost.
    [[nodiscard]] Status<> wait_for_events();

    std::shared_ptr<Connection> m_connection;
    std::optional<Instant> m_wake_up;
    bool m_exit { false };
};

}
