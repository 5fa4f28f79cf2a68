
/*
 * Runs the X11 side of the event loop: opening the display, draining its events into handler
 * calls, and sleeping until there is more to do. create opens the connection and records the
 * XInput touch opcode and the RandR event base that dispatch_pending uses to sort events.
 * dispatch_pending turns events for windows in the connection's map into WindowEvents, while
 * configure sizes and exposes only mark per-window state and the pending redraw set. Those sizes
 * are reported once the queue is empty. wait_for_events returns when the X socket, the redraw set,
 * the wake pipe or the wake-up deadline has something.
 */
#include "platform/window/connection.h"
#include "platform/window/display_lost.h"
#include "platform/window/monitor.h"
#include "platform/window/window.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include <fmt/format.h>

namespace horavanta::platform::window {

namespace {

// Returns the XInput major opcode that marks XI2 cookie events, or -1 when touch cannot be had;
// extension opcodes are at least 128, so -1 matches no cookie in dispatch_pending.
int query_touch_opcode(Display* display)
{
    int opcode = 0;
    int event = 0;
    int error = 0;
    if (!XQueryExtension(display, "XInputExtension", &opcode, &event, &error))
        return -1;
    // Touch events need XInput 2.2.
    int major = 2;
    // XIQueryVersion is in and out: the client states 2.2 and the server answers with the version
    // it supports, so a server at 2.1 leaves minor 1 and the result is -1.
    int minor = 2;
    if (XIQueryVersion(display, &major, &minor) != Success || major < 2 || (major == 2 && minor < 2))
        return -1;
    return opcode;
}

// Maps the three XI touch event types to phases and yields nullopt for any other XI event. detail
// is the touch's id, the same from begin to end, so it serves as the finger.
std::optional<WindowEvent> translate_touch(const XIDeviceEvent& event)
{
    TouchPhase phase = TouchPhase::Moved;
    if (event.evtype == XI_TouchBegin)
        phase = TouchPhase::Started;
    else if (event.evtype == XI_TouchEnd)
        phase = TouchPhase::Ended;
    else if (event.evtype != XI_TouchUpdate)
        return std::nullopt;
    return Touch { phase, static_cast<std::uint64_t>(event.detail), event.event_x, event.event_y };
}

}

Result<std::unique_ptr<EventLoop>> EventLoop::create(std::optional<std::string> display_name)
{
    // The GPU layer and frame buffers may use the connection from worker
    // threads; this must come before any other Xlib call.
    XInitThreads();
    // Set before XOpenDisplay, so the loss of this connection also ends the process.
    end_process_when_display_lost();
    const char* name = display_name ? display_name->c_str() : nullptr;
    Display* display = XOpenDisplay(name);
    if (!display) {
        // The message names the asked-for display, else $DISPLAY, else shows empty quotes.
        const char* shown = name ? name : std::getenv("DISPLAY");
        return error(fmt::format("Cannot open the X display \"{}\"", shown ? shown : ""));
    }
    auto connection = std::make_shared<Connection>(display);
    connection->xi_opcode = query_touch_opcode(display);
    int randr_error_base = 0;
    // -1 turns off the RandR branch of dispatch_pending and the monitor code's use of RandR.
    if (!XRRQueryExtension(display, &connection->randr_event_base, &randr_error_base))
        connection->randr_event_base = -1;
    return std::unique_ptr<EventLoop>(new EventLoop(std::move(connection)));
}

EventLoop::EventLoop(std::shared_ptr<Connection> connection)
    : m_connection(std::move(connection))
{
}

EventLoop::~EventLoop() = default;

void EventLoop::dispatch_pending(ApplicationHandler& handler)
{
    Connection& connection = *m_connection;
    Display* display = connection.display;
    // Stops draining as soon as a handler calls exit; the events left stay in Xlib's queue for a
    // later run.
    while (!m_exit && XPending(display) > 0) {
        XEvent event {};
        XNextEvent(display, &event);

        // XI2 events come as GenericEvent cookies whose data must be fetched and freed. They are
        // handled before the known-window filter, with the window taken from the device event.
        if (event.type == GenericEvent && event.xcookie.extension == connection.xi_opcode) {
            if (XGetEventData(display, &event.xcookie)) {
                auto* device_event = static_cast<XIDeviceEvent*>(event.xcookie.data);
                if (auto touch = translate_touch(*device_event))
                    handler.window_event(*this, device_event->event, *touch);
                XFreeEventData(display, &event.xcookie);
            }
            continue;
        }

        // RandR events arrive for the root window, which is not in the map, so they are taken
        // before the filter below.
        if (connection.randr_event_base >= 0
            && (event.type == connection.randr_event_base + RRScreenChangeNotify
                || event.type == connection.randr_event_base + RRNotify)) {
            // Xlib's idea of the screen's size changes only through this.
            XRRUpdateConfiguration(&event);
            follow_monitor_changes(connection,
                event.type == connection.randr_event_base + RRScreenChangeNotify ? ScreenChange::Resized
                                                                                  : ScreenChange::Reconfigured);
            continue;
        }

        // Events for windows not in the map, for example ones already removed, are dropped.
        WindowId id = event.xany.window;
        bool known = false;
        {
            std::lock_guard lock(connection.mutex);
            known = connection.windows.contains(id);
        }
        if (!known)
            continue;

        switch (event.type) {
        case ConfigureNotify: {
            // Reported once the queue is empty: of several sizes in a row
            // only the last one is worth drawing for.
            std::lock_guard lock(connection.mutex);
            // Only stored: configured tells the pass after the loop that there is a size to
            // compare.
            auto* state = connection.windows.at(id);
            state->width = static_cast<std::uint32_t>(event.xconfigure.width);
            state->height = static_cast<std::uint32_t>(event.xconfigure.height);
            state->configured = true;
            break;
        }
        case ClientMessage:
            // A WM_PROTOCOLS client message carries the protocol atom in l[0]; only
            // WM_DELETE_WINDOW becomes CloseRequested.
            if (event.xclient.message_type == connection.atoms.wm_protocols
                && static_cast<Atom>(event.xclient.data.l[0]) == connection.atoms.wm_delete_window)
                handler.window_event(*this, id, CloseRequested {});
            break;
        case DestroyNotify:
            // For a DestroyNotify xany.window is the window the event was sent to, so a child's
            // destruction reported to its parent is not taken as the parent's.
            if (event.xdestroywindow.window == id)
                handler.window_event(*this, id, Destroyed {});
            break;
        case Expose:
            // count is how many Expose events still follow for this window; only the last one adds
            // it, and the set keeps one entry however many arrive.
            if (event.xexpose.count == 0) {
                std::lock_guard lock(connection.mutex);
                connection.pending_redraws.insert(id);
            }
            break;
        case KeyPress:
        case KeyRelease:
            handler.window_event(*this, id,
                KeyboardInput { event.type == KeyPress ? ElementState::Pressed : ElementState::Released,
                    event.xkey.keycode, event.xkey.send_event != 0 });
            break;
        case MotionNotify:
            handler.window_event(*this, id,
                CursorMoved { static_cast<double>(event.xmotion.x), static_cast<double>(event.xmotion.y) });
            break;
        case ButtonPress:
        case ButtonRelease: {
            unsigned button = event.xbutton.button;
            // Buttons 4 to 7 are the wheel's steps; X sends a press and a
            // release for each, and one step is reported once.
            if (button >= 4 && button <= 7) {
                if (event.type == ButtonPress) {
                    // Button 4 gives (0, 1), 5 gives (0, -1), 6 gives (-1, 0) and 7 gives (1, 0);
                    // releases give nothing.
                    double dx = button == 6 ? -1 : button == 7 ? 1 : 0;
                    double dy = button == 4 ? 1 : button == 5 ? -1 : 0;
                    handler.window_event(*this, id, MouseWheel { dx, dy });
                }
                break;
            }
            handler.window_event(*this, id,
                MouseInput { event.type == ButtonPress ? ElementState::Pressed : ElementState::Released, button });
            break;
        }
        default:
            break;
        }
    }

    // Sizes are picked under the lock and reported after it, so the mutex is not held while the
    // handler runs.
    std::vector<std::pair<WindowId, PhysicalSize>> resized;
    {
        std::lock_guard lock(connection.mutex);
        for (auto& [id, state] : connection.windows) {
            if (!state->configured)
                continue;
            state->configured = false;
            PhysicalSize size { state->width.load(), state->height.load() };
            // ConfigureNotify events of 300 x 200 then 320 x 240 give one Resized of 320 x 240,
            // and none when that equals the size last reported.
            if (size != state->reported) {
                state->reported = size;
                resized.emplace_back(id, size);
            }
        }
    }
    for (const auto& [id, size] : resized) {
        // reported was already updated, so sizes left undelivered on exit are not reported later
        // unless they change again.
        if (m_exit)
            return;
        handler.window_event(*this, id, Resized { size });
    }
}

Status<> EventLoop::wait_for_events()
{
    Connection& connection = *m_connection;
    Display* display = connection.display;
    // Sends queued requests before sleeping, so the server can answer them.
    XFlush(display);
    while (true) {
        // A negative descriptor means the connection is gone.
        if (XConnectionNumber(display) < 0)
            return error("The connection to the X display was lost");
        // XPending also reads what has arrived on the socket, so events are not missed by sleeping
        // in poll.
        if (XPending(display) > 0)
            return Ok {};
        {
            std::lock_guard lock(connection.mutex);
            if (!connection.pending_redraws.empty())
                return Ok {};
        }

        int timeout_ms = -1;
        if (m_wake_up) {
            auto now = std::chrono::steady_clock::now();
            if (now >= *m_wake_up) {
                m_wake_up.reset();
                return Ok {};
            }
            auto left = std::chrono::ceil<std::chrono::milliseconds>(*m_wake_up - now).count();
            // A deadline 2.3 ms away gives a 3 ms timeout: ceil wakes at or after it, never
            // before. The cap of 2^30 ms keeps the count within int.
            timeout_ms = static_cast<int>(std::min<long long>(left, 1 << 30));
        }

        pollfd descriptors[2] = {
            { ConnectionNumber(display), POLLIN, 0 },
            { connection.wake_read_fd, POLLIN, 0 },
        };
        // With no wake pipe only the X socket is polled.
        int count = connection.wake_read_fd >= 0 ? 2 : 1;
        int ready = poll(descriptors, count, timeout_ms);
        // An interrupted poll simply goes round the loop again.
        if (ready < 0 && errno != EINTR)
            return Ok {};
        if (count == 2 && (descriptors[1].revents & POLLIN)) {
            char buffer[64];
            // Reads until read gives no more bytes, emptying the pipe so the next poll does not
            // wake at once for the same wakes.
            while (read(connection.wake_read_fd, buffer, sizeof buffer) > 0) { }
        }
        // Loop: XPending reads what arrived, the wake-up is checked again.
    }
}

}
