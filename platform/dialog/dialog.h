#pragma once

// A small dialog toolkit: one top-level window whose controls sit at fixed
// positions, its modal loop, modal error boxes and the colour chooser. Backed
// by GTK 3 on Linux and by Win32 controls on Windows; no toolkit type shows
// here.
//
// Positions and sizes are in units of 1/96 inch, relative to the window's
// client area; the toolkit scales them by the screen's DPI / 96. Everything
// runs on the thread that created the window, inside `Window::run`.

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>

#include "platform/base/result.h"

namespace horavanta::platform::dialog {

struct Rect {
    int x { 0 };
    int y { 0 };
    int width { 0 };
    int height { 0 };

    bool operator==(const Rect&) const = default;
};

struct Color {
    std::uint8_t red { 0 };
    std::uint8_t green { 0 };
    std::uint8_t blue { 0 };

    bool operator==(const Color&) const = default;
};

// Identifies a control of one window; given out by the add_ functions.
using ControlId = std::uint32_t;

// Push buttons with the Ok or Cancel role send the commands below instead of
// a click, as Enter and Esc do.
enum class ButtonRole : std::uint8_t {
    Plain,
    Ok,
    Cancel,
};

// A click on a plain push button (also Space, or Enter while it has the
// focus).
struct Clicked {
    ControlId control { 0 };
};
// Enter while no push button has the focus, or the Ok button.
struct OkCommand { };
// Esc, or the Cancel button.
struct CancelCommand { };
// The close box or Alt+F4; the window stays until the loop ends.
struct CloseRequested { };

using Event = std::variant<Clicked, OkCommand, CancelCommand, CloseRequested>;

struct WindowSpec {
    std::string title;
    int client_width { 0 };
    int client_height { 0 };
    int x { 0 };
    int y { 0 };
    // The font of every control; a missing family falls back to a similar
    // one of the system. Height of the characters, in 1/96 inch.
    std::string font_family { "Segoe UI" };
    int font_height { 12 };
};

// The colour chooser's memory: it starts from `color` and keeps the custom
// colours between calls.
struct ColorChooser {
    Color color;
    std::array<Color, 16> custom_colors {};
};

class Window {
public:
    // Starts the toolkit when needed (declaring the process DPI-aware where
    // the system asks for that) and creates the window: a caption with a
    // close box, no minimise or maximise box, not resizable, shown when `run`
    // starts. Fails with a text when the toolkit cannot start (no display)
    // or the font or the window cannot be made.
    [[nodiscard]] static Result<std::unique_ptr<Window>> create(const WindowSpec& spec);

    ~Window();
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    // Each fails with a text when the control cannot be made.
    [[nodiscard]] Result<ControlId> add_label(std::string_view text, Rect rect);
    [[nodiscard]] Result<ControlId> add_check_box(std::string_view text, Rect rect);
    [[nodiscard]] Result<ControlId> add_text_field(Rect rect);
    [[nodiscard]] Result<ControlId> add_button(std::string_view text, Rect rect, ButtonRole role = ButtonRole::Plain);
    // A drop-down list of `items` (not editable), nothing selected.
    [[nodiscard]] Result<ControlId> add_drop_down(std::span<const std::string> items, Rect rect);

    void set_client_size(int width, int height);

    // The text of a label, check box, text field or button (UTF-8).
    [[nodiscard]] std::string text(ControlId control) const;
    void set_text(ControlId control, std::string_view text);
    [[nodiscard]] bool checked(ControlId control) const;
    void set_checked(ControlId control, bool checked);
    // The selected item of a drop-down list; nothing when none is.
    [[nodiscard]] std::optional<std::size_t> selected_index(ControlId control) const;
    void select(ControlId control, std::optional<std::size_t> index);
    // Moves the keyboard focus; a text field's text is selected.
    void focus(ControlId control);

    // Shows the window and runs its modal loop, handing each event to
    // `handler`, until `end_loop` is called (from the handler). The window
    // is hidden when it returns.
    void run(const std::function<void(const Event&)>& handler);
    void end_loop();

    // A modal error box owned by the window, with an OK button.
    void show_error(std::string_view message, std::string_view caption);

    // The system colour chooser, modal and owned by the window, starting
    // from `chooser.color`. Gives the confirmed colour (also stored in
    // `chooser.color`), or nothing when the user cancels.
    [[nodiscard]] std::optional<Color> choose_color(ColorChooser& chooser);

    struct Impl;

private:
    explicit Window(std::unique_ptr<Impl> impl);

    std::unique_ptr<Impl> m_impl;
};

// A modal error box with no owner, for when no dialog is open. Fails with a
// text when the toolkit cannot start.
[[nodiscard]] Status<std::string> show_error_box(std::string_view message, std::string_view caption);

}
