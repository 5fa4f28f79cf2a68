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

bool holds(const Rectangle& area, int x, int y)
{
    return x >= area.x && long { x } < long { area.x } + area.width && y >= area.y
        && long { y } < long { area.y } + area.height;
}

}

std::vector<Monitor> active_monitors(Connection& connection)
{
    if (connection.randr_event_base < 0)
        return {};
    Display* display = connection.display;
    int count = 0;
    XRRMonitorInfo* monitors = XRRGetMonitors(display, DefaultRootWindow(display), True, &count);
    if (!monitors)
        return {};
    std::vector<Monitor> found;
    for (int i = 0; i < count; ++i) {
        const auto& monitor = monitors[i];
        found.push_back({ { monitor.x, monitor.y, static_cast<unsigned>(monitor.width),
                              static_cast<unsigned>(monitor.height) },
            monitor.name });
    }
    XRRFreeMonitors(monitors);
    return found;
}

Monitor find_monitor(const std::vector<Monitor>& monitors, const Monitor& screen, Atom name, int x, int y)
{
    const Monitor* named = nullptr;
    const Monitor* holding = nullptr;
    for (const Monitor& monitor : monitors) {
        if (name != 0 && monitor.name == name && !named)
            named = &monitor;
        if (holds(monitor.area, x, y) && !holding)
            holding = &monitor;
    }
    const Monitor* found = named ? named : holding ? holding : monitors.empty() ? nullptr : &monitors.front();
    return found ? clipped_to(*found, screen) : screen;
}

bool asks_for_probe(const std::vector<Monitor>& monitors, const Monitor& screen, std::optional<PhysicalSize>& checked)
{
    long right = 0;
    long bottom = 0;
    for (const Monitor& monitor : monitors) {
        right = std::max(right, long { monitor.area.x } + monitor.area.width);
        bottom = std::max(bottom, long { monitor.area.y } + monitor.area.height);
    }
    const bool spans = monitors.empty() || (right == screen.area.width && bottom == screen.area.height);
    const PhysicalSize size { screen.area.width, screen.area.height };
    const bool seen = checked == size;
    checked = size;
    return !spans && !seen;
}

// A server that resizes its screen itself, as a nested server does when its
// host window is resized or a virtual machine's display follows its window,
// announces the new size at once but moves its monitors only when a client
// asks it to look at its outputs again. That question may take hundreds of
// milliseconds on the loop thread, so it is asked only where the monitors
// do not span the screen, and once for each size of the screen: a screen
// larger than its monitors (panning) stays so.
std::vector<Monitor> current_monitors(Connection& connection)
{
    std::vector<Monitor> monitors = active_monitors(connection);
    Display* display = connection.display;
    if (connection.randr_event_base < 0
        || !asks_for_probe(monitors, whole_screen(display), connection.monitors_checked_at))
        return monitors;
    if (XRRScreenResources* resources = XRRGetScreenResources(display, DefaultRootWindow(display)))
        XRRFreeScreenResources(resources);
    return active_monitors(connection);
}

Monitor monitor_of(Connection& connection, ::Window xid, PhysicalSize size, const std::vector<Monitor>& monitors)
{
    Display* display = connection.display;
    int centre_x = 0;
    int centre_y = 0;
    ::Window child = None;
    XTranslateCoordinates(display, xid, DefaultRootWindow(display), static_cast<int>(size.width / 2),
        static_cast<int>(size.height / 2), &centre_x, &centre_y, &child);
    return find_monitor(monitors, whole_screen(display), 0, centre_x, centre_y);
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
    // Once for every window: each fetch is a round trip to the server.
    const std::vector<Monitor> monitors
        = change == ScreenChange::Resized ? current_monitors(connection) : active_monitors(connection);
    const Monitor screen = whole_screen(display);
    for (const auto& [xid, name] : covering) {
        // The window may be destroyed with a parent meanwhile.
        const auto attributes = window_attributes(display, xid);
        if (!attributes)
            continue;
        Monitor monitor = find_monitor(
            monitors, screen, name, attributes->x + attributes->width / 2, attributes->y + attributes->height / 2);
        if (monitor.area.x == attributes->x && monitor.area.y == attributes->y
            && monitor.area.width == static_cast<unsigned>(attributes->width)
            && monitor.area.height == static_cast<unsigned>(attributes->height))
            continue;
        cover(connection, xid, monitor);
    }
    XFlush(display);
}

}
