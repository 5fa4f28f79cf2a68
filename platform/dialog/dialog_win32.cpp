// The dialog toolkit over Win32 controls.

#include "platform/dialog/control_kind.h"
#include "platform/dialog/dialog.h"

#include <windows.h>
#include <commdlg.h>

#include <map>
#include <vector>

#include <fmt/format.h>

#include "platform/win32/wide.h"

namespace horavanta::platform::dialog {

namespace {

using win32::from_wide;
using win32::to_wide;

// The test code finds the top-level window by this class name. Registering it a second time in the
// same process is accepted (see register_window_class), so several windows can be created one
// after another.
const wchar_t* const window_class_name = L"HoravantaDialog";
// The same style is used to create the window and in every AdjustWindowRectEx call, so the outer
// size computed from a client size matches the frame the window really has. There is no thick
// frame and no minimise or maximise box, so the window cannot be resized; WS_CLIPCHILDREN keeps
// the parent's background painting off its controls.
constexpr DWORD window_style = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_CLIPCHILDREN;
// Identifiers of the controls without a role; IDOK and IDCANCEL are 1 and 2.
constexpr ControlId first_plain_id = 100;

// The kind decides what a control answers to: only Button controls turn BN_CLICKED into Clicked,
// and only a TextField gets its text selected by focus.
struct Control {
    ControlKind kind { ControlKind::Label };
    HWND hwnd { nullptr };
};

// RGB packs red into the low byte, so Color{255, 0, 0} becomes 0x0000FF, and color_of unpacks it
// back to the same three channels.
COLORREF colorref_of(Color color) { return RGB(color.red, color.green, color.blue); }
Color color_of(COLORREF value) { return { GetRValue(value), GetGValue(value), GetBValue(value) }; }

// Declared ahead so register_window_class can name it; its body comes after Impl, which it needs
// complete.
LRESULT CALLBACK window_procedure(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam);

}

// Owns the top-level window and its font, and maps each ControlId to its child window. The window
// procedure reaches this object through GWLP_USERDATA.
struct Window::Impl {
    HWND hwnd { nullptr };
    HFONT font { nullptr };
    // Stays 96, a scale of 1, until create reads the screen's DPI.
    int dpi { 96 };
    std::map<ControlId, Control> controls;
    // Plain controls are numbered from 100 upward, so they never collide with IDOK and IDCANCEL,
    // which Ok and Cancel buttons use.
    ControlId next_id { first_plain_id };
    // Filled by the window procedure, handed out by the loop: the handler
    // may open modal boxes, which must not run inside the procedure.
    std::vector<Event> events;
    // Set by run and cleared by end_loop; the loop checks it before each message and before each
    // queued event.
    bool running { false };

    // MulDiv multiplies and divides without overflow and rounds to nearest. At 120 DPI, 24 units
    // become 24*120/96 = 30 pixels.
    [[nodiscard]] int scaled(int units) const { return MulDiv(units, dpi, 96); }

    // DestroyWindow also destroys the child controls. The font is deleted only after they are
    // gone, so no control is left holding a deleted font.
    ~Impl()
    {
        if (hwnd)
            DestroyWindow(hwnd);
        if (font)
            DeleteObject(font);
    }

    // Gives nullptr for an id this window never gave out; the getters and setters then do nothing
    // and return an empty value.
    [[nodiscard]] HWND control(ControlId id) const
    {
        auto found = controls.find(id);
        return found == controls.end() ? nullptr : found->second.hwnd;
    }

    // The id is passed as the child's HMENU, so WM_COMMAND carries it in LOWORD(wparam) and
    // GetDlgItem finds the control by it. extra_height is in pixels, already scaled, and is added
    // to the scaled height. A second control made with the same id replaces the first one's map
    // entry.
    Result<ControlId> add(ControlKind kind, const wchar_t* window_class, DWORD style, DWORD extended_style,
        std::string_view text, Rect rect, ControlId id, int extra_height = 0)
    {
        HWND made = CreateWindowExW(extended_style, window_class, to_wide(text).c_str(), WS_CHILD | WS_VISIBLE | style,
            scaled(rect.x), scaled(rect.y), scaled(rect.width), scaled(rect.height) + extra_height, hwnd,
            reinterpret_cast<HMENU>(static_cast<std::uintptr_t>(id)), GetModuleHandleW(nullptr), nullptr);
        if (!made)
            return error(fmt::format("Cannot create a control: {}", win32::error_text(GetLastError())));
        // FALSE means no repaint now; the window stays hidden until run shows it.
        SendMessageW(made, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
        controls[id] = Control { kind, made };
        return id;
    }

    // Post-increment: the first plain control gets 100, the next gets 101.
    ControlId take_id() { return next_id++; }
};

namespace {

// This is null for messages that arrive before WM_NCCREATE has stored the pointer.
Window::Impl* impl_of(HWND hwnd) { return reinterpret_cast<Window::Impl*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA)); }

LRESULT CALLBACK window_procedure(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam)
{
    // lpCreateParams is the impl.get() passed to CreateWindowExW in create. It is stored on the
    // first message that carries it, so every message after it finds the Impl.
    if (message == WM_NCCREATE) {
        auto* create = reinterpret_cast<CREATESTRUCTW*>(lparam);
        SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
    }
    Window::Impl* impl = impl_of(hwnd);
    if (!impl)
        return DefWindowProcW(hwnd, message, wparam, lparam);
    switch (message) {
    // Events are only queued here; run hands them to the handler after dispatch returns, as the
    // comment on Impl::events explains.
    case WM_COMMAND: {
        auto id = static_cast<ControlId>(LOWORD(wparam));
        // IsDialogMessageW sends IDOK for Enter and IDCANCEL for Esc.
        if (id == IDOK) {
            impl->events.emplace_back(OkCommand {});
        } else if (id == IDCANCEL) {
            impl->events.emplace_back(CancelCommand {});
        } else if (HIWORD(wparam) == BN_CLICKED) {
            auto found = impl->controls.find(id);
            if (found != impl->controls.end() && found->second.kind == ControlKind::Button)
                impl->events.emplace_back(Clicked { id });
        }
        return 0;
    }
    // Returning without DefWindowProcW keeps the default handler from destroying the window; only
    // CloseRequested is queued.
    case WM_CLOSE:
        impl->events.emplace_back(CloseRequested {});
        return 0;
    default:
        return DefWindowProcW(hwnd, message, wparam, lparam);
    }
}

// ERROR_CLASS_ALREADY_EXISTS counts as success, so every create after the first in a process
// passes this step.
Status<std::string> register_window_class()
{
    WNDCLASSEXW window_class {};
    window_class.cbSize = sizeof window_class;
    window_class.lpfnWndProc = window_procedure;
    window_class.hInstance = GetModuleHandleW(nullptr);
    window_class.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    window_class.hIcon = LoadIconW(window_class.hInstance, MAKEINTRESOURCEW(1));
    // The system-colour convention: a colour index plus one stands for that colour's brush, here
    // the dialog face colour.
    window_class.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    window_class.lpszClassName = window_class_name;
    if (!RegisterClassExW(&window_class) && GetLastError() != ERROR_CLASS_ALREADY_EXISTS)
        return error(fmt::format("Cannot register the window class: {}", win32::error_text(GetLastError())));
    return Ok {};
}

// Falls back to 96 when the screen DC cannot be had or reports a DPI that is not positive.
int screen_dpi()
{
    HDC screen = GetDC(nullptr);
    int dpi = screen ? GetDeviceCaps(screen, LOGPIXELSX) : 96;
    if (screen)
        ReleaseDC(nullptr, screen);
    return dpi > 0 ? dpi : 96;
}

}

Result<std::unique_ptr<Window>> Window::create(const WindowSpec& spec)
{
    // A DPI-unaware process would be told 96 and have its window bitmap-stretched, so this comes
    // before screen_dpi is read.
    SetProcessDPIAware();
    HV_TRY(register_window_class());
    auto impl = std::make_unique<Impl>();
    impl->dpi = screen_dpi();
    // A negative height asks for the character height rather than the cell height, which matches
    // WindowSpec::font_height. At 96 DPI, 12 units give -12.
    impl->font = CreateFontW(-impl->scaled(spec.font_height), 0, 0, 0, FW_DONTCARE, FALSE, FALSE, FALSE,
        DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, CLEARTYPE_QUALITY, VARIABLE_PITCH,
        to_wide(spec.font_family).c_str());
    if (!impl->font)
        return error(fmt::format("Cannot create the font {}", spec.font_family));

    // AdjustWindowRectEx grows the wanted client rectangle by the caption and borders, because
    // CreateWindowExW takes the outer size. The layout test checks that a 380 by 542 client size
    // comes out exactly.
    RECT frame { 0, 0, impl->scaled(spec.client_width), impl->scaled(spec.client_height) };
    AdjustWindowRectEx(&frame, window_style, FALSE, 0);
    // impl.get() stays valid after impl is moved into the Window, because only the owning pointer
    // moves, not the Impl. No WS_VISIBLE is given, so the window is first shown by run.
    impl->hwnd = CreateWindowExW(0, window_class_name, to_wide(spec.title).c_str(), window_style,
        impl->scaled(spec.x), impl->scaled(spec.y), frame.right - frame.left, frame.bottom - frame.top, nullptr,
        nullptr, GetModuleHandleW(nullptr), impl.get());
    // Returning here destroys impl, and its destructor deletes the font made above.
    if (!impl->hwnd)
        return error(fmt::format("Cannot create the window: {}", win32::error_text(GetLastError())));
    return std::unique_ptr<Window>(new Window(std::move(impl)));
}

Window::Window(std::unique_ptr<Impl> impl)
    : m_impl(std::move(impl))
{
}

Window::~Window() = default;

Result<ControlId> Window::add_label(std::string_view text, Rect rect)
{
    // SS_NOPREFIX shows '&' as itself instead of turning it into a mnemonic underline.
    return m_impl->add(ControlKind::Label, L"STATIC", SS_LEFT | SS_NOPREFIX, 0, text, rect, m_impl->take_id());
}

Result<ControlId> Window::add_check_box(std::string_view text, Rect rect)
{
    // BS_AUTOCHECKBOX toggles itself when clicked; checked reads the state it keeps.
    return m_impl->add(ControlKind::CheckBox, L"BUTTON", BS_AUTOCHECKBOX | WS_TABSTOP, 0, text, rect,
        m_impl->take_id());
}

Result<ControlId> Window::add_text_field(Rect rect)
{
    // ES_AUTOHSCROLL lets typed text scroll past the field's width; WS_EX_CLIENTEDGE gives the
    // sunken border.
    return m_impl->add(ControlKind::TextField, L"EDIT", ES_AUTOHSCROLL | WS_TABSTOP, WS_EX_CLIENTEDGE, "", rect,
        m_impl->take_id());
}

Result<ControlId> Window::add_button(std::string_view text, Rect rect, ButtonRole role)
{
    // Ok and Cancel buttons take IDOK and IDCANCEL and use no number from the counter. A click on
    // them and Enter or Esc through IsDialogMessageW then reach the window procedure as the same
    // command and become OkCommand or CancelCommand.
    ControlId id = role == ButtonRole::Ok ? IDOK : role == ButtonRole::Cancel ? IDCANCEL : m_impl->take_id();
    // BS_DEFPUSHBUTTON makes the Ok button the default one.
    DWORD style = (role == ButtonRole::Ok ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON) | WS_TABSTOP;
    return m_impl->add(ControlKind::Button, L"BUTTON", style, 0, text, rect, id);
}

Result<ControlId> Window::add_drop_down(std::span<const std::string> items, Rect rect)
{
    // A drop-down list's own height is that of its field; the height it is
    // made with is the field and the open list together.
    int list_height = m_impl->scaled(static_cast<int>(items.size()) * 18 + 4);
    // With 3 items the list adds (3*18 + 4) = 58 units, which is 58 pixels at 96 DPI, below the
    // field's own height.
    auto id = HV_TRY(m_impl->add(ControlKind::DropDown, L"COMBOBOX", CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP, 0,
        "", rect, m_impl->take_id(), list_height));
    // CB_ADDSTRING appends when the list is not sorted, so index i always stands for items[i].
    HWND list = m_impl->control(id);
    for (const std::string& item : items)
        SendMessageW(list, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(to_wide(item).c_str()));
    return id;
}

// Converts the size the same way create does; SWP_NOMOVE and SWP_NOZORDER keep the position and
// stacking order.
void Window::set_client_size(int width, int height)
{
    RECT frame { 0, 0, m_impl->scaled(width), m_impl->scaled(height) };
    AdjustWindowRectEx(&frame, window_style, FALSE, 0);
    SetWindowPos(m_impl->hwnd, nullptr, 0, 0, frame.right - frame.left, frame.bottom - frame.top,
        SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// The buffer holds one more character for the terminating null. It is then cut to the count
// GetWindowTextW reports; a negative count gives an empty string.
std::string Window::text(ControlId control) const
{
    HWND hwnd = m_impl->control(control);
    if (!hwnd)
        return {};
    std::wstring text(static_cast<std::size_t>(GetWindowTextLengthW(hwnd)) + 1, L'\0');
    int length = GetWindowTextW(hwnd, text.data(), static_cast<int>(text.size()));
    text.resize(static_cast<std::size_t>(std::max(length, 0)));
    return from_wide(text);
}

void Window::set_text(ControlId control, std::string_view text)
{
    if (HWND hwnd = m_impl->control(control))
        SetWindowTextW(hwnd, to_wide(text).c_str());
}

// Gives false for an unknown id, and for any state other than fully checked.
bool Window::checked(ControlId control) const
{
    HWND hwnd = m_impl->control(control);
    return hwnd && SendMessageW(hwnd, BM_GETCHECK, 0, 0) == BST_CHECKED;
}

void Window::set_checked(ControlId control, bool checked)
{
    if (HWND hwnd = m_impl->control(control))
        SendMessageW(hwnd, BM_SETCHECK, checked ? BST_CHECKED : BST_UNCHECKED, 0);
}

std::optional<std::size_t> Window::selected_index(ControlId control) const
{
    HWND hwnd = m_impl->control(control);
    // CB_GETCURSEL gives CB_ERR when nothing is selected, and an unknown id is treated the same
    // way.
    LRESULT index = hwnd ? SendMessageW(hwnd, CB_GETCURSEL, 0, 0) : CB_ERR;
    if (index == CB_ERR)
        return std::nullopt;
    return static_cast<std::size_t>(index);
}

void Window::select(ControlId control, std::optional<std::size_t> index)
{
    if (HWND hwnd = m_impl->control(control))
        SendMessageW(hwnd, CB_SETCURSEL, index ? static_cast<WPARAM>(*index) : static_cast<WPARAM>(-1), 0);
}

void Window::focus(ControlId control)
{
    auto found = m_impl->controls.find(control);
    if (found == m_impl->controls.end())
        return;
    SetFocus(found->second.hwnd);
    if (found->second.kind == ControlKind::TextField)
        SendMessageW(found->second.hwnd, EM_SETSEL, 0, -1);
}

void Window::run(const std::function<void(const Event&)>& handler)
{
    Impl& impl = *m_impl;
    // SetFocus before the window is shown does not stick on every system.
    HWND focused = GetFocus();
    ShowWindow(impl.hwnd, SW_SHOW);
    UpdateWindow(impl.hwnd);
    SetForegroundWindow(impl.hwnd);
    if (focused && IsChild(impl.hwnd, focused))
        SetFocus(focused);
    impl.running = true;
    // Drops any events left over from an earlier run, such as those still queued when end_loop
    // stopped it.
    impl.events.clear();
    MSG message;
    // GetMessageW returns 0 on WM_QUIT and -1 on failure, and either one ends the loop.
    while (impl.running && GetMessageW(&message, nullptr, 0, 0) > 0) {
        // IsDialogMessageW handles Tab moves and turns Enter and Esc into WM_COMMAND with IDOK or
        // IDCANCEL, so those messages never reach TranslateMessage.
        if (!IsDialogMessageW(impl.hwnd, &message)) {
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
        // Events are handed over first in, first out after each message. An end_loop call from the
        // handler stops the handing over at once.
        while (impl.running && !impl.events.empty()) {
            // The event is copied out before it is erased, because the handler may open a modal
            // box whose messages append to the same vector.
            Event event = impl.events.front();
            impl.events.erase(impl.events.begin());
            handler(event);
        }
    }
    impl.running = false;
    ShowWindow(impl.hwnd, SW_HIDE);
}

void Window::end_loop()
{
    // The flag is cleared first, so the drain loop stops before the next queued event.
    m_impl->running = false;
    // Wakes GetMessageW when the call comes from outside a message.
    PostMessageW(m_impl->hwnd, WM_NULL, 0, 0);
}

void Window::show_error(std::string_view message, std::string_view caption)
{
    // The box is owned by the window, so the window is disabled while the box runs its own message
    // loop.
    MessageBoxW(m_impl->hwnd, to_wide(message).c_str(), to_wide(caption).c_str(), MB_OK | MB_ICONERROR);
}

std::optional<Color> Window::choose_color(ColorChooser& chooser)
{
    // The custom colours are copied in and back out even when the user cancels, so custom colours
    // edited in the chooser are kept in both cases.
    COLORREF custom[16];
    for (std::size_t i = 0; i < 16; ++i)
        custom[i] = colorref_of(chooser.custom_colors[i]);
    CHOOSECOLORW choose {};
    choose.lStructSize = sizeof choose;
    choose.hwndOwner = m_impl->hwnd;
    choose.rgbResult = colorref_of(chooser.color);
    choose.lpCustColors = custom;
    // CC_RGBINIT makes the chooser start from rgbResult, that is, from chooser.color.
    choose.Flags = CC_RGBINIT;
    bool confirmed = ChooseColorW(&choose) != FALSE;
    for (std::size_t i = 0; i < 16; ++i)
        chooser.custom_colors[i] = color_of(custom[i]);
    if (!confirmed)
        return std::nullopt;
    chooser.color = color_of(choose.rgbResult);
    return chooser.color;
}

// Win32 needs nothing started first. The status is Ok whatever MessageBoxW returns.
Status<std::string> show_error_box(std::string_view message, std::string_view caption)
{
    SetProcessDPIAware();
    MessageBoxW(nullptr, to_wide(message).c_str(), to_wide(caption).c_str(), MB_OK | MB_ICONERROR);
    return Ok {};
}

}
