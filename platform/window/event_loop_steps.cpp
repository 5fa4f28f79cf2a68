// The steps of the event loop that every window system shares: the order of
// a turn and the delivery of redraws, over the connection's pending set.

#ifdef _WIN32
#include "platform/window/connection_win32.h"
#else
#include "platform/window/connection.h"
#endif
#include "platform/window/window.h"

#include <vector>

namespace horavanta::platform::window {

void EventLoop::exit() { m_exit = true; }

void EventLoop::set_wake_up(std::optional<Instant> instant) { m_wake_up = instant; }

// Each turn runs in a fixed order: X events, then redraws, then about_to_wait, then the wait. exit
// is checked after every step, so a handler's exit skips the rest of the turn. An error from the
// wait ends run with that error.
Status<> EventLoop::run(ApplicationHandler& handler)
{
    m_exit = false;
    handler.resumed(*this);
    while (!m_exit) {
        dispatch_pending(handler);
        if (m_exit)
            break;
        deliver_redraws(handler);
        if (m_exit)
            break;
        handler.about_to_wait(*this);
        if (m_exit)
            break;
        HV_TRY(wait_for_events());
    }
    return Ok {};
}

void EventLoop::deliver_redraws(ApplicationHandler& handler)
{
    std::vector<std::uint64_t> windows;
    {
        std::lock_guard lock(m_connection->mutex);
        // The set is copied and cleared under the lock, so redraws asked for during the handler
        // calls below land in the next turn. Each id comes once, in ascending order.
        windows.assign(m_connection->pending_redraws.begin(), m_connection->pending_redraws.end());
        m_connection->pending_redraws.clear();
    }
    for (auto id : windows) {
        if (m_exit)
            return;
        bool alive = false;
        {
            std::lock_guard lock(m_connection->mutex);
            // A handler call earlier in this loop may have removed the window, so each id is
            // checked again just before its event.
            alive = m_connection->windows.contains(id);
        }
        if (alive)
            handler.window_event(*this, id, RedrawRequested {});
    }
}

}
