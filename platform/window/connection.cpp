// Before Xlib, whose macros (Always) would break it.
#include "platform/log/log.h"

#include "platform/window/connection.h"
#include "platform/window/display_lost.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string_view>

namespace horavanta::platform::window {

namespace {

// Xlib reports protocol errors through one process-wide handler, and its
// default handler ends the process. Ours records the error for a trap on the
// same thread and ignores it otherwise.
thread_local int trap_depth = 0;
thread_local int trapped_error = 0;

int record_x_error(Display*, XErrorEvent* event)
{
    if (trap_depth > 0 && trapped_error == 0)
        trapped_error = event->error_code;
    return 0;
}

void install_error_handler()
{
    static std::once_flag once;
    std::call_once(once, [] { XSetErrorHandler(record_x_error); });
}

// Xlib calls this on whichever thread finds the connection broken, and ends
// the process itself if it returns. Its default handler calls exit(), which
// runs static destructors while worker threads still use what they destroy:
// here the process ends at once, with no exit handler run.
[[noreturn]] int connection_lost(Display*)
{
    // Xlib's handler gets nothing of ours, so the flag is process-wide;
    // a thread that comes second waits for the first to end the process.
    static std::atomic<bool> ending { false };
    if (!ending.exchange(true)) {
        HV_ERROR("horavanta_platform::window", "The connection to the X display was lost");
        _exit(1);
    }
    while (true)
        pause();
}

double read_scale_factor(Display* display)
{
    char* resources = XResourceManagerString(display);
    if (!resources)
        return 1.0;
    std::string_view text(resources);
    constexpr std::string_view key = "Xft.dpi:";
    auto at = text.find(key);
    if (at == std::string_view::npos)
        return 1.0;
    double dpi = std::strtod(resources + at + key.size(), nullptr);
    if (!(dpi > 0) || dpi > 96.0 * 16)
        return 1.0;
    return dpi / 96.0;
}

}

void end_process_when_display_lost()
{
    // The handler is the process's, not a connection's: whoever set one
    // last decides for every connection.
    XSetIOErrorHandler(connection_lost);
}

Connection::Connection(Display* opened)
    : display(opened)
    , loop_thread(std::this_thread::get_id())
{
    install_error_handler();
    atoms.wm_protocols = XInternAtom(display, "WM_PROTOCOLS", False);
    atoms.wm_delete_window = XInternAtom(display, "WM_DELETE_WINDOW", False);
    atoms.net_wm_name = XInternAtom(display, "_NET_WM_NAME", False);
    atoms.utf8_string = XInternAtom(display, "UTF8_STRING", False);
    atoms.net_wm_state = XInternAtom(display, "_NET_WM_STATE", False);
    atoms.net_wm_state_fullscreen = XInternAtom(display, "_NET_WM_STATE_FULLSCREEN", False);
    atoms.net_supporting_wm_check = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", False);
    atoms.motif_wm_hints = XInternAtom(display, "_MOTIF_WM_HINTS", False);
    scale_factor = read_scale_factor(display);

    int fds[2];
    if (pipe2(fds, O_CLOEXEC | O_NONBLOCK) == 0) {
        wake_read_fd = fds[0];
        wake_write_fd = fds[1];
    }
}

Connection::~Connection()
{
    if (wake_read_fd >= 0)
        close(wake_read_fd);
    if (wake_write_fd >= 0)
        close(wake_write_fd);
    XCloseDisplay(display);
}

void Connection::wake() const
{
    if (wake_write_fd < 0)
        return;
    char byte = 1;
    // A full pipe already holds a wake-up; nothing is lost when this fails.
    [[maybe_unused]] auto written = write(wake_write_fd, &byte, 1);
}

int begin_error_trap(Display* display)
{
    install_error_handler();
    XSync(display, False);
    if (trap_depth++ == 0)
        trapped_error = 0;
    return 0;
}

int end_error_trap(Display* display)
{
    XSync(display, False);
    int code = trapped_error;
    if (--trap_depth == 0)
        trapped_error = 0;
    return code;
}

std::optional<XWindowAttributes> window_attributes(Display* display, ::Window xid)
{
    XWindowAttributes attributes {};
    int found = 0;
    int code = trap_x_errors(display, [&] { found = XGetWindowAttributes(display, xid, &attributes); });
    if (code != 0 || !found)
        return std::nullopt;
    return attributes;
}

}
