#pragma once

// Which monitor a full-screen window covers, when nobody manages it, and
// following the monitors when the screen changes. Private to this module.

#include <optional>
#include <vector>

#include "platform/window/connection.h"
#include "platform/window/events.h"

namespace horavanta::platform::window {

struct Rectangle {
    int x { 0 };
    int y { 0 };
    unsigned width { 0 };
    unsigned height { 0 };
};

struct Monitor {
    Rectangle area;
    // RandR's name of the monitor; 0 for the whole screen.
    Atom name { 0 };
};

// RandR's active monitors in its order; none without RandR.
[[nodiscard]] std::vector<Monitor> active_monitors(Connection& connection);

// The active monitors once they describe the screen as it is: where they
// do not span it, the server is asked to look at its outputs again (slow),
// at most once for each size of the screen. Loop thread.
[[nodiscard]] std::vector<Monitor> current_monitors(Connection& connection);

// Of `monitors`, the one named `name` when there is one, else the one
// holding the point (x, y) of the root window, else the first, each clipped
// to `screen`; the whole screen when there are none.
[[nodiscard]] Monitor find_monitor(const std::vector<Monitor>& monitors, const Monitor& screen, Atom name, int x, int y);

// Whether the server should look at its outputs again: the monitors do not
// span the screen, and `checked`, the screen's size when this was last
// asked, is another. Sets `checked` to the screen's size.
[[nodiscard]] bool asks_for_probe(
    const std::vector<Monitor>& monitors, const Monitor& screen, std::optional<PhysicalSize>& checked);

// Of `monitors`, the one holding the centre of the window of `size`, within
// the screen.
[[nodiscard]] Monitor monitor_of(
    Connection& connection, ::Window xid, PhysicalSize size, const std::vector<Monitor>& monitors);

// Moves the window over the monitor and takes its size as known: the server
// applies it at once, and a GPU surface is then configured only for it,
// before the configure event comes. From now on the window follows the
// monitor (follow_monitor_changes).
void cover(Connection& connection, ::Window xid, const Monitor& monitor);

// What RandR announced.
enum class ScreenChange : std::uint8_t {
    Resized,      // the screen's size (RRScreenChangeNotify)
    Reconfigured, // a CRTC, output or monitor (RRNotify)
};

// Moves and resizes every window that covers a monitor itself onto that
// monitor again, after a change of the screen's configuration, within the
// screen's size as Xlib now knows it. Loop thread.
void follow_monitor_changes(Connection& connection, ScreenChange change);

}
