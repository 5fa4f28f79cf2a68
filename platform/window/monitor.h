#pragma once

// Which monitor a full-screen window covers, when nobody manages it, and
// following the monitors when the screen changes. Private to this module.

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

// The monitor holding the centre of the window of `size`, within the screen.
[[nodiscard]] Monitor monitor_of(Connection& connection, ::Window xid, PhysicalSize size);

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

// Asks the server to look at its outputs again when its monitors do not
// span its screen, so that they describe the screen as it is.
void refresh_stale_monitors(Connection& connection);

}
