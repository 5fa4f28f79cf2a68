/*
 * Creates X11 windows and carries out the Window methods on a Connection that several windows
 * share. Each Window registers a heap-allocated WindowState under its X id in the connection's
 * `windows` map, guarded by the connection's mutex, and removes and deletes it when destroyed.
 * That cached width and height is what inner_size reads from any thread, and query_inner_size
 * refreshes it from the server. Redraw requests are gathered in the connection's `pending_redraws`
 * set for the loop to deliver. Full screen goes through the window manager when one runs, and
 * otherwise through the monitor functions, which move the window themselves.
 */
#include "platform/window/window.h"

#include "platform/window/connection.h"
#include "platform/window/monitor.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>
#include <utility>
#include <vector>

#include <fmt/format.h>

namespace horavanta::platform::window {

namespace {

// The events every created window selects: input, focus, exposure, and StructureNotify for its
// configure, map and destroy events.
constexpr long event_mask = KeyPressMask | KeyReleaseMask | ButtonPressMask | ButtonReleaseMask | PointerMotionMask
    | StructureNotifyMask | ExposureMask | FocusChangeMask;

// Rounds logical × scale to whole pixels, at least 1 and at most 32767. For example, 800 at scale
// 1.25 gives 1000, and 0.3 at scale 1 rounds to 0 and becomes 1. The negated comparison also turns
// NaN into 1.
std::uint32_t to_pixels(double logical, double scale)
{
    double pixels = std::round(logical * scale);
    if (!(pixels >= 1))
        return 1;
    return pixels > 32767 ? 32767 : static_cast<std::uint32_t>(pixels);
}

// A physical size is used as given, with zero sides raised to 1. A logical size, or the 800 x 600
// default, is scaled, so the default at scale 2 gives 1600 x 1200.
PhysicalSize initial_size(const WindowAttributes& attributes, double scale)
{
    if (auto* physical = std::get_if<PhysicalSize>(&attributes.inner_size))
        return { std::max<std::uint32_t>(physical->width, 1), std::max<std::uint32_t>(physical->height, 1) };
    LogicalSize logical { 800, 600 };
    if (auto* given = std::get_if<LogicalSize>(&attributes.inner_size))
        logical = *given;
    return { to_pixels(logical.width, scale), to_pixels(logical.height, scale) };
}

// Sets both WM_NAME and _NET_WM_NAME. The second takes the UTF-8 bytes with an explicit length, so
// no terminator is stored.
void set_title(Connection& connection, ::Window xid, const std::string& title)
{
    XStoreName(connection.display, xid, title.c_str());
    XChangeProperty(connection.display, xid, connection.atoms.net_wm_name, connection.atoms.utf8_string, 8,
        PropModeReplace, reinterpret_cast<const unsigned char*>(title.data()), static_cast<int>(title.size()));
}

void remove_decorations(Connection& connection, ::Window xid)
{
    // The Motif hints are what window managers read for decorations:
    // flags = decorations given, decorations = none.
    long hints[5] = { 2, 0, 0, 0, 0 };
    // With format 32, Xlib reads the data as an array of longs, which is why `hints` is long[5].
    XChangeProperty(connection.display, xid, connection.atoms.motif_wm_hints, connection.atoms.motif_wm_hints, 32,
        PropModeReplace, reinterpret_cast<unsigned char*>(hints), 5);
}

// A negative opcode means the XInput extension is absent. The selection is trapped so that a
// server refusing touch events does not fail window creation.
void select_touch(Connection& connection, ::Window xid)
{
    if (connection.xi_opcode < 0)
        return;
    unsigned char mask_bits[XIMaskLen(XI_LASTEVENT)] = {};
    XISetMask(mask_bits, XI_TouchBegin);
    XISetMask(mask_bits, XI_TouchUpdate);
    XISetMask(mask_bits, XI_TouchEnd);
    XIEventMask mask { XIAllMasterDevices, static_cast<int>(sizeof(mask_bits)), mask_bits };
    trap_x_errors(connection.display, [&] { XISelectEvents(connection.display, xid, &mask, 1); });
}

// A window manager is taken to be running when the root window's _NET_SUPPORTING_WM_CHECK holds
// exactly one window. The reply buffer is freed whether or not the check passes.
bool window_manager_running(Connection& connection)
{
    Atom type = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    int status = XGetWindowProperty(connection.display, DefaultRootWindow(connection.display),
        connection.atoms.net_supporting_wm_check, 0, 1, False, XA_WINDOW, &type, &format, &count, &after, &data);
    bool running = status == Success && type == XA_WINDOW && count == 1;
    if (data)
        XFree(data);
    return running;
}

// A cursor of one transparent pixel; the caller frees it.
Cursor make_blank_cursor(Display* display, ::Window drawable)
{
    // The one zero byte becomes a 1x1 bitmap with its bit clear. Used as both source and mask, it
    // makes the cursor's only pixel transparent. The pixmap can be freed once the cursor exists.
    char empty[1] = { 0 };
    Pixmap blank = XCreateBitmapFromData(display, drawable, empty, 1, 1);
    XColor black {};
    Cursor cursor = XCreatePixmapCursor(display, blank, blank, &black, &black, 0, 0);
    XFreePixmap(display, blank);
    return cursor;
}

// A failed query counts as unmapped. IsUnviewable, meaning mapped under an unmapped ancestor,
// counts as mapped.
bool is_mapped(Display* display, ::Window xid)
{
    XWindowAttributes attributes {};
    if (!XGetWindowAttributes(display, xid, &attributes))
        return false;
    return attributes.map_state != IsUnmapped;
}

}

// The state is owned by the connection's map until the destructor. The lock is taken because other
// threads read the map, and `reported` starts at the creation size.
Window::Window(std::shared_ptr<Connection> connection, std::uint64_t xid, PhysicalSize size)
    : m_connection(std::move(connection))
    , m_xid(xid)
{
    auto* state = new WindowState;
    state->width = size.width;
    state->height = size.height;
    state->reported = size;
    std::lock_guard lock(m_connection->mutex);
    m_connection->windows[m_xid] = state;
}

// The state is taken out under the lock and deleted after it is released. Any pending redraw for
// this id is dropped, so no RedrawRequested arrives for a destroyed window.
Window::~Window()
{
    WindowState* state = nullptr;
    {
        std::lock_guard lock(m_connection->mutex);
        auto found = m_connection->windows.find(m_xid);
        if (found != m_connection->windows.end()) {
            state = found->second;
            m_connection->windows.erase(found);
        }
        m_connection->pending_redraws.erase(m_xid);
    }
    delete state;
    // The window may already be gone with a parent that was destroyed.
    trap_x_errors(m_connection->display, [&] { XDestroyWindow(m_connection->display, m_xid); });
}

WindowId Window::id() const { return m_xid; }

void Window::show()
{
    // The flush sends the map request at once instead of leaving it queued until the loop next
    // flushes.
    XMapWindow(m_connection->display, m_xid);
    XFlush(m_connection->display);
}

// Decorations are removed on both paths. A mapped window must ask the window manager through a
// _NET_WM_STATE client message sent to the root window. An unmapped one only sets the property,
// which the window manager reads when it maps the window.
void Window::set_fullscreen()
{
    Connection& connection = *m_connection;
    Display* display = connection.display;
    remove_decorations(connection, m_xid);
    if (window_manager_running(connection)) {
        if (is_mapped(display, m_xid)) {
            XEvent event {};
            event.xclient.type = ClientMessage;
            event.xclient.window = m_xid;
            event.xclient.message_type = connection.atoms.net_wm_state;
            event.xclient.format = 32;
            event.xclient.data.l[0] = 1; // add
            event.xclient.data.l[1] = static_cast<long>(connection.atoms.net_wm_state_fullscreen);
            event.xclient.data.l[3] = 1; // from a normal application
            XSendEvent(display, DefaultRootWindow(display), False,
                SubstructureRedirectMask | SubstructureNotifyMask, &event);
        } else {
            Atom state = connection.atoms.net_wm_state_fullscreen;
            XChangeProperty(display, m_xid, connection.atoms.net_wm_state, XA_ATOM, 32, PropModeReplace,
                reinterpret_cast<unsigned char*>(&state), 1);
        }
    } else {
        // Nobody manages the window: cover the monitor ourselves, and follow
        // the monitor when its mode or the screen changes.
        if (connection.randr_event_base >= 0)
            trap_x_errors(display, [&] {
                // Root-window RandR events are what let the loop call follow_monitor_changes. The
                // selection is trapped in case the server rejects it.
                XRRSelectInput(display, DefaultRootWindow(display), RRScreenChangeNotifyMask | RRCrtcChangeNotifyMask);
            });
        // The screen may have changed so before the program started.
        cover(connection, m_xid, monitor_of(connection, m_xid, inner_size(), current_monitors(connection)));
    }
    XFlush(display);
}

void Window::set_cursor_visible(bool visible)
{
    Display* display = m_connection->display;
    if (visible) {
        XUndefineCursor(display, m_xid);
    } else {
        // The window holds its own reference to the cursor, so freeing the handle right after
        // defining it keeps the pointer hidden.
        Cursor cursor = make_blank_cursor(display, m_xid);
        XDefineCursor(display, m_xid, cursor);
        XFreeCursor(display, cursor);
    }
    XFlush(display);
}

// Takes the cached size under the lock, and returns 0 x 0 once the window is unregistered.
PhysicalSize Window::inner_size() const
{
    std::lock_guard lock(m_connection->mutex);
    auto found = m_connection->windows.find(m_xid);
    if (found == m_connection->windows.end())
        return {};
    return { found->second->width.load(), found->second->height.load() };
}

PhysicalSize Window::query_inner_size()
{
    // A window destroyed with its parent has no answer: then the last size
    // known is all there is.
    const auto attributes = window_attributes(m_connection->display, m_xid);
    std::lock_guard lock(m_connection->mutex);
    auto found = m_connection->windows.find(m_xid);
    if (found == m_connection->windows.end())
        return {};
    if (attributes) {
        found->second->width = static_cast<std::uint32_t>(attributes->width);
        found->second->height = static_cast<std::uint32_t>(attributes->height);
    }
    return { found->second->width.load(), found->second->height.load() };
}

double Window::scale_factor() const { return m_connection->scale_factor; }

// The set merges repeated requests into one id. Only other threads wake the loop, because the loop
// thread checks the set before it waits.
void Window::request_redraw()
{
    {
        std::lock_guard lock(m_connection->mutex);
        m_connection->pending_redraws.insert(m_xid);
    }
    if (!m_connection->on_loop_thread())
        m_connection->wake();
}

Result<RawHandles> Window::raw_handles() const
{
    if (!m_connection->on_loop_thread())
        return error("The window handles are only available on the event loop's thread");
    return RawHandles { m_connection->display, m_xid };
}

std::optional<PhysicalSize> EventLoop::window_size(std::uint64_t xid) const
{
    // Another client's window may be gone at any moment.
    const auto attributes = window_attributes(m_connection->display, static_cast<::Window>(xid));
    if (!attributes)
        return std::nullopt;
    return PhysicalSize { static_cast<std::uint32_t>(attributes->width), static_cast<std::uint32_t>(attributes->height) };
}

// The parent is checked first, so that a missing parent gives a readable error instead of an X
// error code.
Result<std::shared_ptr<Window>> EventLoop::create_window(const WindowAttributes& attributes)
{
    Connection& connection = *m_connection;
    Display* display = connection.display;
    int screen = DefaultScreen(display);
    ::Window parent = RootWindow(display, screen);
    if (attributes.parent) {
        parent = static_cast<::Window>(*attributes.parent);
        if (!window_attributes(display, parent))
            return error(fmt::format("The parent window {:#x} does not exist", *attributes.parent));
    }

    PhysicalSize size = initial_size(attributes, connection.scale_factor);
    PhysicalPosition position = attributes.position.value_or(PhysicalPosition {});

    XSetWindowAttributes set {};
    set.background_pixel = BlackPixel(display, screen);
    set.event_mask = event_mask;
    set.colormap = DefaultColormap(display, screen);
    unsigned long set_mask = CWBackPixel | CWEventMask | CWColormap;
    // A blank cursor in the creation attributes hides the pointer before the window is ever
    // mapped.
    if (!attributes.cursor_visible) {
        set.cursor = make_blank_cursor(display, RootWindow(display, screen));
        set_mask |= CWCursor;
    }
    ::Window xid = 0;
    // Both the trapped error code and a zero id count as failure.
    int code = trap_x_errors(display, [&] {
        xid = XCreateWindow(display, parent, position.x, position.y, size.width, size.height, 0,
            DefaultDepth(display, screen), InputOutput, DefaultVisual(display, screen), set_mask, &set);
    });
    // The window keeps its own reference to the cursor.
    if (set_mask & CWCursor)
        XFreeCursor(display, set.cursor);
    if (code != 0 || xid == 0)
        return error(fmt::format("Failed to create the window (X error {})", code));

    set_title(connection, xid, attributes.title);
    // With WM_DELETE_WINDOW, closing the window through the window manager arrives as a client
    // message instead of dropping the connection.
    XSetWMProtocols(display, xid, &connection.atoms.wm_delete_window, 1);
    if (attributes.position) {
        XSizeHints hints {};
        // USPosition marks the position as the user's choice, which window managers generally
        // honour.
        hints.flags = PPosition | USPosition;
        hints.x = position.x;
        hints.y = position.y;
        XSetWMNormalHints(display, xid, &hints);
    }
    if (!attributes.decorations)
        remove_decorations(connection, xid);
    select_touch(connection, xid);

    // The constructor is private to Window and its friends, so std::make_shared cannot reach it
    // and plain new is used.
    auto window = std::shared_ptr<Window>(new Window(m_connection, xid, size));
    if (attributes.visible)
        window->show();
    XFlush(display);
    return window;
}

}
