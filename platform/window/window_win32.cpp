/*
 * Implements Window and EventLoop on Win32 around a shared Connection. Each window registers a
 * WindowState in the connection's map, guarded by its mutex. window_procedure, reached through the
 * registered window class, turns messages into events in the connection's queued list and marks
 * redraws in pending_redraws. dispatch_pending first pumps the thread's messages, which runs
 * window_procedure, then hands the queued events to the handler for windows still registered.
 * wait_for_events blocks until there is a message, a queued event, a pending redraw or a reached
 * wake-up deadline.
 */
#include "platform/window/connection_win32.h"
#include "platform/window/window.h"

#include <windows.h>
#include <windowsx.h>

#include <algorithm>
#include <vector>

#include <fmt/format.h>

#include "platform/win32/wide.h"

namespace horavanta::platform::window {

namespace {

// Registered by EventLoop::create; every window made by create_window uses this class, and
// therefore window_procedure.
const wchar_t* const window_class_name = L"HoravantaWindow";
// Posted by ~Window from another thread: DestroyWindow works only on the
// thread that made the window.
constexpr UINT destroy_message = WM_APP + 1;

// A WindowId is the HWND's bits widened to 64 bits, so id_of and handle_of round-trip exactly.
HWND handle_of(std::uint64_t id) { return reinterpret_cast<HWND>(static_cast<std::uintptr_t>(id)); }
std::uint64_t id_of(HWND hwnd) { return static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(hwnd)); }

}

namespace {

// Negative extents become 0 instead of wrapping to huge unsigned values.
std::uint32_t clamp_size(LONG value) { return static_cast<std::uint32_t>(std::max<LONG>(value, 0)); }

// Client-area size in physical pixels; 0 by 0 if GetClientRect fails and leaves the zeroed
// rectangle.
PhysicalSize client_size(HWND hwnd)
{
    RECT rect {};
    GetClientRect(hwnd, &rect);
    return { clamp_size(rect.right - rect.left), clamp_size(rect.bottom - rect.top) };
}

// Maps a mouse button message to a press or release with buttons numbered 1 left, 2 middle, 3
// right, 8 for the first X button and 9 for the other. For example, WM_XBUTTONUP with XBUTTON2
// gives Released, 9.
MouseInput button_event(UINT message, WPARAM wparam)
{
    bool pressed = message == WM_LBUTTONDOWN || message == WM_MBUTTONDOWN || message == WM_RBUTTONDOWN
        || message == WM_XBUTTONDOWN;
    std::uint32_t button = 1;
    if (message == WM_MBUTTONDOWN || message == WM_MBUTTONUP)
        button = 2;
    else if (message == WM_RBUTTONDOWN || message == WM_RBUTTONUP)
        button = 3;
    else if (message == WM_XBUTTONDOWN || message == WM_XBUTTONUP)
        button = GET_XBUTTON_WPARAM(wparam) == XBUTTON1 ? 8 : 9;
    return { pressed ? ElementState::Pressed : ElementState::Released, button };
}

LRESULT CALLBACK window_procedure(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam)
{
    // WM_NCCREATE carries the create parameters. The Connection pointer passed by create_window is
    // stored in the window's user data, which every later message reads back.
    if (message == WM_NCCREATE) {
        auto* create = reinterpret_cast<CREATESTRUCTW*>(lparam);
        SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
    }
    // Messages that arrive before WM_NCCREATE read a null pointer and go straight to
    // DefWindowProcW.
    auto* connection = reinterpret_cast<Connection*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    // Handled before any lookup, because ~Window has already removed the window's state by the
    // time it posts this message.
    if (message == destroy_message) {
        DestroyWindow(hwnd);
        return 0;
    }
    if (!connection)
        return DefWindowProcW(hwnd, message, wparam, lparam);

    WindowId id = id_of(hwnd);
    // Looked up under the mutex because ~Window may change the map from another thread.
    WindowState* state = nullptr;
    {
        std::lock_guard lock(connection->mutex);
        auto found = connection->windows.find(id);
        if (found != connection->windows.end())
            state = found->second.get();
    }
    // Windows that are being created or already released report nothing.
    if (!state) {
        // Swallowing WM_CLOSE stops DefWindowProcW from destroying the window itself; destruction
        // stays with ~Window.
        if (message == WM_CLOSE)
            return 0;
        return DefWindowProcW(hwnd, message, wparam, lparam);
    }
    // Appends to the connection's queue; events are delivered later by dispatch_pending, never
    // from inside the procedure.
    auto queue = [&](WindowEvent event) { connection->queued.emplace_back(id, std::move(event)); };

    switch (message) {
    case WM_SIZE: {
        // LOWORD and HIWORD of lparam are the new client width and height.
        PhysicalSize size { LOWORD(lparam), HIWORD(lparam) };
        // The cache always follows, but a Resized goes out only when the size differs from the
        // last reported one: 800 by 600 after 800 by 600 queues nothing.
        state->width = size.width;
        state->height = size.height;
        if (state->reported != size) {
            state->reported = size;
            queue(Resized { size });
        }
        return 0;
    }
    case WM_CLOSE:
        queue(CloseRequested {});
        return 0;
    // Only reached while the state is registered, so a window destroyed by ~Window reports no
    // Destroyed.
    case WM_DESTROY:
        queue(Destroyed {});
        return 0;
    case WM_PAINT: {
        PAINTSTRUCT paint;
        // BeginPaint and EndPaint validate the dirty region; without them WM_PAINT would keep
        // arriving. The drawing itself is left to the handler through pending_redraws.
        BeginPaint(hwnd, &paint);
        EndPaint(hwnd, &paint);
        std::lock_guard lock(connection->mutex);
        connection->pending_redraws.insert(id);
        return 0;
    }
    case WM_ERASEBKGND:
        // Every frame covers the whole window; erasing first would flicker.
        return 1;
    case WM_SETCURSOR:
        // Applies only over the client area and only while the cursor is hidden; returning TRUE
        // stops DefWindowProcW from restoring the class arrow. Elsewhere, such as over the frame,
        // the default cursor handling runs.
        if (LOWORD(lparam) == HTCLIENT && !state->cursor_visible) {
            SetCursor(nullptr);
            return TRUE;
        }
        break;
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
    case WM_KEYUP:
    case WM_SYSKEYUP: {
        // The reported key code is the virtual-key code in wparam.
        bool pressed = message == WM_KEYDOWN || message == WM_SYSKEYDOWN;
        // Windows does not invent key events for keys held across a change
        // of focus, so none is synthetic.
        queue(KeyboardInput { pressed ? ElementState::Pressed : ElementState::Released,
            static_cast<std::uint32_t>(wparam), false });
        if (message == WM_SYSKEYDOWN || message == WM_SYSKEYUP)
            break; // Alt+F4 and the system menu keep working
        return 0;
    }
    case WM_MOUSEMOVE:
        // GET_X_LPARAM keeps the sign, so positions left of or above the client area come out
        // negative instead of wrapping.
        queue(CursorMoved { static_cast<double>(GET_X_LPARAM(lparam)), static_cast<double>(GET_Y_LPARAM(lparam)) });
        return 0;
    case WM_MOUSEWHEEL:
        // Dividing by WHEEL_DELTA makes one notch 1.0; a delta of 240 gives 2.0, and finer devices
        // give fractions.
        queue(MouseWheel { 0, GET_WHEEL_DELTA_WPARAM(wparam) / static_cast<double>(WHEEL_DELTA) });
        return 0;
    case WM_MOUSEHWHEEL:
        queue(MouseWheel { GET_WHEEL_DELTA_WPARAM(wparam) / static_cast<double>(WHEEL_DELTA), 0 });
        return TRUE;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_MBUTTONDOWN:
    case WM_MBUTTONUP:
    case WM_RBUTTONDOWN:
    case WM_RBUTTONUP:
    case WM_XBUTTONDOWN:
    case WM_XBUTTONUP:
        queue(button_event(message, wparam));
        return message == WM_XBUTTONDOWN || message == WM_XBUTTONUP ? TRUE : 0;
    default:
        break;
    }
    return DefWindowProcW(hwnd, message, wparam, lparam);
}

// Scale is the screen's horizontal DPI over 96, so 144 DPI gives 1.5. A missing DC falls back to
// 96 DPI, and a non-positive DPI gives 1.0.
double screen_scale_factor()
{
    HDC screen = GetDC(nullptr);
    int dpi = screen ? GetDeviceCaps(screen, LOGPIXELSX) : 96;
    if (screen)
        ReleaseDC(nullptr, screen);
    return dpi > 0 ? dpi / 96.0 : 1.0;
}

}

// Registers the window's state under the connection mutex. reported starts at the creation size,
// so a first WM_SIZE with that same size queues no Resized.
Window::Window(std::shared_ptr<Connection> connection, std::uint64_t xid, PhysicalSize size)
    : m_connection(std::move(connection))
    , m_xid(xid)
{
    auto state = std::make_unique<WindowState>();
    state->width = size.width;
    state->height = size.height;
    state->reported = size;
    std::lock_guard lock(m_connection->mutex);
    m_connection->windows[m_xid] = std::move(state);
}

// Unregisters first, so the procedure reports nothing more for this handle, and drops any pending
// redraw for it.
Window::~Window()
{
    bool cursor_hidden = false;
    {
        std::lock_guard lock(m_connection->mutex);
        auto found = m_connection->windows.find(m_xid);
        if (found != m_connection->windows.end()) {
            cursor_hidden = !found->second->cursor_visible;
            m_connection->windows.erase(found);
        }
        m_connection->pending_redraws.erase(m_xid);
    }
    // Balances the ShowCursor(FALSE) that set_cursor_visible made when it hid the pointer.
    if (cursor_hidden)
        ShowCursor(TRUE);
    // On another thread the destruction happens later, when the loop thread dispatches the posted
    // message.
    if (m_connection->on_loop_thread())
        DestroyWindow(handle_of(m_xid));
    else
        PostMessageW(handle_of(m_xid), destroy_message, 0, 0);
}

WindowId Window::id() const { return m_xid; }

void Window::show() { ShowWindow(handle_of(m_xid), SW_SHOW); }

// Covers the nearest monitor's full rectangle, taskbar included, as a borderless popup. If the
// monitor cannot be queried, the window is left unchanged.
void Window::set_fullscreen()
{
    HWND hwnd = handle_of(m_xid);
    MONITORINFO monitor { sizeof(MONITORINFO), {}, {}, 0 };
    if (!GetMonitorInfoW(MonitorFromWindow(hwnd, MONITOR_DEFAULTTONEAREST), &monitor))
        return;
    LONG_PTR style = GetWindowLongPtrW(hwnd, GWL_STYLE);
    // Clears every overlapped-window style bit, caption and sizing frame included, before adding
    // WS_POPUP.
    style &= ~static_cast<LONG_PTR>(WS_OVERLAPPEDWINDOW);
    style |= WS_POPUP;
    SetWindowLongPtrW(hwnd, GWL_STYLE, style);
    const RECT& area = monitor.rcMonitor;
    // SWP_FRAMECHANGED makes Windows recompute the non-client area for the new style, so the
    // client area fills the monitor.
    SetWindowPos(hwnd, HWND_TOP, area.left, area.top, area.right - area.left, area.bottom - area.top,
        SWP_FRAMECHANGED | SWP_NOACTIVATE | SWP_NOOWNERZORDER);
}

// Returns early when the window is unknown or already in the requested state. This way each hide
// is matched by exactly one show and the ShowCursor counter stays balanced.
void Window::set_cursor_visible(bool visible)
{
    {
        std::lock_guard lock(m_connection->mutex);
        auto found = m_connection->windows.find(m_xid);
        if (found == m_connection->windows.end())
            return;
        if (found->second->cursor_visible == visible)
            return;
        found->second->cursor_visible = visible;
    }
    // The display counter of ShowCursor hides the pointer for the process,
    // also outside this window; WM_SETCURSOR covers the window meanwhile.
    ShowCursor(visible ? TRUE : FALSE);
    POINT point;
    // WM_SETCURSOR comes only on the next pointer move, so a pointer already over the window is
    // updated here at once.
    if (GetCursorPos(&point) && WindowFromPoint(point) == handle_of(m_xid))
        SetCursor(visible ? LoadCursorW(nullptr, IDC_ARROW) : nullptr);
}

// Returns the cached size, kept current by WM_SIZE; 0 by 0 once the window has been released.
PhysicalSize Window::inner_size() const
{
    std::lock_guard lock(m_connection->mutex);
    auto found = m_connection->windows.find(m_xid);
    if (found == m_connection->windows.end())
        return {};
    return { found->second->width, found->second->height };
}

// Asks Windows for the client size and stores it in the cache. If the handle is gone or the call
// fails, the cached size is returned unchanged.
PhysicalSize Window::query_inner_size()
{
    HWND hwnd = handle_of(m_xid);
    RECT rect {};
    // Queried before the mutex is taken, so the call into Windows never runs with the lock held.
    const bool answered = IsWindow(hwnd) && GetClientRect(hwnd, &rect);
    std::lock_guard lock(m_connection->mutex);
    auto found = m_connection->windows.find(m_xid);
    if (found == m_connection->windows.end())
        return {};
    if (answered) {
        found->second->width = clamp_size(rect.right - rect.left);
        found->second->height = clamp_size(rect.bottom - rect.top);
    }
    return { found->second->width, found->second->height };
}

double Window::scale_factor() const { return m_connection->scale_factor; }

// Marks the window and wakes the loop, which lets a request from another thread end a blocked
// wait. Repeated requests before the loop consumes them collapse into one entry of the set.
void Window::request_redraw()
{
    {
        std::lock_guard lock(m_connection->mutex);
        m_connection->pending_redraws.insert(m_xid);
    }
    m_connection->wake();
}

Result<RawHandles> Window::raw_handles() const
{
    if (!m_connection->on_loop_thread())
        return error("The window handles are given only on the event loop's thread");
    return RawHandles { GetModuleHandleW(nullptr), m_xid };
}

// The display argument is ignored on Win32.
Result<std::unique_ptr<EventLoop>> EventLoop::create(std::optional<std::string>)
{
    // Must come before screen_scale_factor: without DPI awareness Windows reports 96 DPI and
    // scales windows itself.
    SetProcessDPIAware();
    WNDCLASSEXW window_class {};
    window_class.cbSize = sizeof window_class;
    // CS_HREDRAW and CS_VREDRAW invalidate the whole client area on resize, so each size change is
    // followed by WM_PAINT and a redraw.
    window_class.style = CS_HREDRAW | CS_VREDRAW;
    window_class.lpfnWndProc = window_procedure;
    window_class.hInstance = GetModuleHandleW(nullptr);
    window_class.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    window_class.hIcon = LoadIconW(window_class.hInstance, MAKEINTRESOURCEW(1));
    window_class.lpszClassName = window_class_name;
    // An already registered class is accepted, so creating a second loop in the process does not
    // fail.
    if (!RegisterClassExW(&window_class) && GetLastError() != ERROR_CLASS_ALREADY_EXISTS)
        return error(fmt::format("Cannot register the window class: {}", win32::error_text(GetLastError())));

    auto connection = std::make_shared<Connection>();
    connection->loop_thread = std::this_thread::get_id();
    connection->loop_thread_id = GetCurrentThreadId();
    connection->scale_factor = screen_scale_factor();
    // Gives the thread its message queue, so that wake-ups posted before the
    // first wait are kept.
    MSG message;
    PeekMessageW(&message, nullptr, WM_USER, WM_USER, PM_NOREMOVE);
    return std::unique_ptr<EventLoop>(new EventLoop(std::move(connection)));
}

EventLoop::EventLoop(std::shared_ptr<Connection> connection)
    : m_connection(std::move(connection))
{
}

EventLoop::~EventLoop() = default;

// Validates the parent, picks the style, turns the requested client size into an outer frame size,
// and creates the window with the Connection as its create parameter.
Result<std::shared_ptr<Window>> EventLoop::create_window(const WindowAttributes& attributes)
{
    HWND parent = nullptr;
    if (attributes.parent) {
        parent = handle_of(*attributes.parent);
        if (!IsWindow(parent))
            return error(fmt::format("The parent window {} does not exist", *attributes.parent));
    }
    // A parent makes a child window regardless of decorations; a top-level window gets either a
    // frame or a bare popup.
    DWORD style = parent ? WS_CHILD : (attributes.decorations ? WS_OVERLAPPEDWINDOW : WS_POPUP);
    if (attributes.visible)
        style |= WS_VISIBLE;
    if (parent)
        style |= WS_CLIPSIBLINGS;

    double scale = m_connection->scale_factor;
    // Default and logical sizes are scaled and rounded, so 800 by 600 at scale 1.5 gives 1200 by
    // 900; physical sizes are used as given.
    LONG width = static_cast<LONG>(800 * scale + 0.5);
    LONG height = static_cast<LONG>(600 * scale + 0.5);
    if (auto* logical = std::get_if<LogicalSize>(&attributes.inner_size)) {
        width = static_cast<LONG>(logical->width * scale + 0.5);
        height = static_cast<LONG>(logical->height * scale + 0.5);
    } else if (auto* physical = std::get_if<PhysicalSize>(&attributes.inner_size)) {
        width = static_cast<LONG>(physical->width);
        height = static_cast<LONG>(physical->height);
    }
    RECT frame { 0, 0, width, height };
    // Grows the rectangle by the frame for this style, so the client area, not the outer window,
    // gets the requested size.
    AdjustWindowRectEx(&frame, style, FALSE, 0);
    // Only top-level windows accept CW_USEDEFAULT; a child with no position goes to its parent's
    // corner.
    int x = attributes.position ? attributes.position->x : (parent ? 0 : CW_USEDEFAULT);
    int y = attributes.position ? attributes.position->y : (parent ? 0 : CW_USEDEFAULT);

    HWND hwnd = CreateWindowExW(0, window_class_name, win32::to_wide(attributes.title).c_str(), style, x, y,
        frame.right - frame.left, frame.bottom - frame.top, parent, nullptr, GetModuleHandleW(nullptr),
        m_connection.get());
    // Any WM_SIZE sent during creation is dropped because no state is registered yet; the Window
    // below is seeded from the actual client size instead.
    if (!hwnd)
        return error(fmt::format("Cannot create the window: {}", win32::error_text(GetLastError())));
    auto window = std::shared_ptr<Window>(new Window(m_connection, id_of(hwnd), client_size(hwnd)));
    // Applied through set_cursor_visible so that a hidden cursor also enters the ShowCursor count.
    window->set_cursor_visible(attributes.cursor_visible);
    return window;
}

// Returns nothing for a zero, dead or unanswering handle, and otherwise the client size straight
// from Windows.
std::optional<PhysicalSize> EventLoop::window_size(std::uint64_t xid) const
{
    HWND hwnd = handle_of(xid);
    RECT rect {};
    if (!hwnd || !IsWindow(hwnd) || !GetClientRect(hwnd, &rect))
        return std::nullopt;
    return PhysicalSize { clamp_size(rect.right - rect.left), clamp_size(rect.bottom - rect.top) };
}

void EventLoop::dispatch_pending(ApplicationHandler& handler)
{
    MSG message;
    // Runs window_procedure for every waiting message, which fills queued and pending_redraws.
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    // The handler may create or close windows, which queues more events.
    while (!m_exit && !m_connection->queued.empty()) {
        // Takes the batch out before delivering, so events the handler queues land in a fresh list
        // for the next round; the clear makes the moved-from vector empty.
        auto events = std::move(m_connection->queued);
        m_connection->queued.clear();
        for (auto& [id, event] : events) {
            // Delivery stops as soon as the handler asks to exit.
            if (m_exit)
                return;
            // Checked for each event, so a window released by the handler during this batch
            // receives no further events.
            bool known = false;
            {
                std::lock_guard lock(m_connection->mutex);
                known = m_connection->windows.contains(id);
            }
            if (known)
                handler.window_event(*this, id, event);
        }
    }
}

// Returns at once if anything is ready. Otherwise it blocks for messages, up to the wake-up
// deadline if one is set, and checks again after every wake.
Status<> EventLoop::wait_for_events()
{
    while (true) {
        MSG message;
        // PM_NOREMOVE only looks, leaving the message for dispatch_pending.
        if (PeekMessageW(&message, nullptr, 0, 0, PM_NOREMOVE) || !m_connection->queued.empty())
            return Ok {};
        {
            std::lock_guard lock(m_connection->mutex);
            if (!m_connection->pending_redraws.empty())
                return Ok {};
        }
        DWORD timeout = INFINITE;
        if (m_wake_up) {
            auto now = std::chrono::steady_clock::now();
            if (now >= *m_wake_up) {
                // A wake-up fires only once: it is cleared when reached.
                m_wake_up.reset();
                return Ok {};
            }
            // Rounded up so the wait never ends before the deadline, e.g. 149.2 ms left waits 150.
            // Capped at 2^30 ms so the count fits a DWORD and stays below INFINITE.
            auto left = std::chrono::ceil<std::chrono::milliseconds>(*m_wake_up - now).count();
            timeout = static_cast<DWORD>(std::min<long long>(left, 1 << 30));
        }
        // MWMO_INPUTAVAILABLE returns for input already in the queue even if an earlier peek saw
        // it, so a message arriving between the check above and this call is not missed.
        MsgWaitForMultipleObjectsEx(0, nullptr, timeout, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
    }
}

}
