#include "platform/window/monitor.h"

#include <algorithm>
#include <optional>
#include <utility>
#include <vector>

namespace horavanta::platform::window {

namespace {

// The whole screen as Xlib knows it, which a screen-change event updates.
Monitor whole_screen(Display* display)
{
    return { { 0, 0, static_cast<unsigned>(DisplayWidth(display, DefaultScreen(display))),
        static_cast<unsigned>(DisplayHeight(display, DefaultScreen(display))) } };
}

// The part of `monitor` on the screen; the whole screen when none is, as
// with a monitor list that still describes the screen before a change.
Monitor clipped_to(const Monitor& monitor, const Monitor& screen)
{
    const long right = std::min<long>(long { monitor.area.x } + monitor.area.width, screen.area.width);
    const long bottom = std::min<long>(long { monitor.area.y } + monitor.area.height, screen.area.height);
    const long x = std::max(monitor.area.x, 0);
    const long y = std::max(monitor.area.y, 0);
    if (right <= x || bottom <= y)
        return screen;
    return { { static_cast<int>(x), static_cast<int>(y), static_cast<unsigned>(right - x),
                 static_cast<unsigned>(bottom - y) },
        monitor.name };
}

// The monitor named `name` when there is one, else the one holding the point
// (x, y) of the root window, else the first, each clipped to the screen; the
// whole screen when RandR knows no monitors.
Monitor find_monitor(Connection& connection, Atom name, int x, int y)
{
    Display* display = connection.display;
    const Monitor screen = whole_screen(display);
    if (connection.randr_event_base < 0)
        return screen;
    int count = 0;
    XRRMonitorInfo* monitors = XRRGetMonitors(display, DefaultRootWindow(display), True, &count);
    if (!monitors)
        return screen;
    auto monitor_at = [&](int i) {
        const auto& monitor = monitors[i];
        return Monitor { { monitor.x, monitor.y, static_cast<unsigned>(monitor.width),
                             static_cast<unsigned>(monitor.height) },
            monitor.name };
    };
    std::optional<Monitor> named;
    std::optional<Monitor> holding;
    for (int i = 0; i < count; ++i) {
        const auto& monitor = monitors[i];
        if (name != 0 && monitor.name == name && !named)
            named = monitor_at(i);
        if (x >= monitor.x && x < monitor.x + monitor.width && y >= monitor.y && y < monitor.y + monitor.height
            && !holding)
            holding = monitor_at(i);
    }
    Monitor found = named ? *named : holding ? *holding : count > 0 ? monitor_at(0) : screen;
    XRRFreeMonitors(monitors);
    return clipped_to(found, screen);
}

// Whether RandR's active monitors span the screen exactly, as they do
// unless the server changed the screen without changing its monitors yet.
bool monitors_span_screen(Connection& connection)
{
    Display* display = connection.display;
    int count = 0;
    XRRMonitorInfo* monitors = XRRGetMonitors(display, DefaultRootWindow(display), True, &count);
    if (!monitors)
        return true;
    long right = 0;
    long bottom = 0;
    for (int i = 0; i < count; ++i) {
        right = std::max(right, long { monitors[i].x } + monitors[i].width);
        bottom = std::max(bottom, long { monitors[i].y } + monitors[i].height);
    }
    XRRFreeMonitors(monitors);
    const Monitor screen = whole_screen(display);
    return count == 0 || (right == screen.area.width && bottom == screen.area.height);
}

}

// A server that resizes its screen itself, as a nested server does when its
// host window is resized or a virtual machine's display follows its window,
// announces the new size at once but moves its monitors only when a client
// asks it to look at its outputs again. Asking only when the monitors do not
// span the screen keeps the slow question off ordinary changes.
void refresh_stale_monitors(Connection& connection)
{
    if (connection.randr_event_base < 0 || monitors_span_screen(connection))
        return;
    Display* display = connection.display;
    if (XRRScreenResources* resources = XRRGetScreenResources(display, DefaultRootWindow(display)))
        XRRFreeScreenResources(resources);
}

Monitor monitor_of(Connection& connection, ::Window xid, PhysicalSize size)
{
    Display* display = connection.display;
    int centre_x = 0;
    int centre_y = 0;
    ::Window child = None;
    XTranslateCoordinates(display, xid, DefaultRootWindow(display), static_cast<int>(size.width / 2),
        static_cast<int>(size.height / 2), &centre_x, &centre_y, &child);
    return find_monitor(connection, 0, centre_x, centre_y);
}

void cover(Connection& connection, ::Window xid, const Monitor& monitor)
{
    Display* display = connection.display;
    XMoveResizeWindow(display, xid, monitor.area.x, monitor.area.y, monitor.area.width, monitor.area.height);
    XRaiseWindow(display, xid);
    std::lock_guard lock(connection.mutex);
    if (auto found = connection.windows.find(xid); found != connection.windows.end()) {
        found->second->width = monitor.area.width;
        found->second->height = monitor.area.height;
        found->second->covers_monitor = true;
        found->second->monitor = monitor.name;
    }
}

void follow_monitor_changes(Connection& connection, ScreenChange change)
{
    std::vector<std::pair<::Window, Atom>> covering;
    {
        std::lock_guard lock(connection.mutex);
        for (const auto& [xid, state] : connection.windows)
            if (state->covers_monitor)
                covering.emplace_back(static_cast<::Window>(xid), state->monitor);
    }
    if (covering.empty())
        return;
    Display* display = connection.display;
    if (change == ScreenChange::Resized)
        refresh_stale_monitors(connection);
    for (const auto& [xid, name] : covering) {
        // The window may be destroyed with a parent meanwhile.
        const auto attributes = window_attributes(display, xid);
        if (!attributes)
            continue;
        Monitor monitor = find_monitor(
            connection, name, attributes->x + attributes->width / 2, attributes->y + attributes->height / 2);
        if (monitor.area.x == attributes->x && monitor.area.y == attributes->y
            && monitor.area.width == static_cast<unsigned>(attributes->width)
            && monitor.area.height == static_cast<unsigned>(attributes->height))
            continue;
        cover(connection, xid, monitor);
    }
    XFlush(display);
}

}
