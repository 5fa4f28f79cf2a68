#pragma once

// What a toolkit backend loaded at run time gives the dialog layer: the
// layer's Window forwards to a ToolkitWindow. The backend and the program
// are built together, so this is no stable interface.

#include <memory>

#include "platform/dialog/dialog.h"

namespace horavanta::platform::dialog {

// The operations of Window (dialog.h), as the backend implements them.
class ToolkitWindow {
public:
    ToolkitWindow() = default;
    ToolkitWindow(const ToolkitWindow&) = delete;
    ToolkitWindow& operator=(const ToolkitWindow&) = delete;
    virtual ~ToolkitWindow() = default;

    [[nodiscard]] virtual Result<ControlId> add_label(std::string_view text, Rect rect) = 0;
    [[nodiscard]] virtual Result<ControlId> add_check_box(std::string_view text, Rect rect) = 0;
    [[nodiscard]] virtual Result<ControlId> add_text_field(Rect rect) = 0;
    [[nodiscard]] virtual Result<ControlId> add_button(std::string_view text, Rect rect, ButtonRole role) = 0;
    [[nodiscard]] virtual Result<ControlId> add_drop_down(std::span<const std::string> items, Rect rect) = 0;
    virtual void set_client_size(int width, int height) = 0;
    [[nodiscard]] virtual std::string text(ControlId control) const = 0;
    virtual void set_text(ControlId control, std::string_view text) = 0;
    [[nodiscard]] virtual bool checked(ControlId control) const = 0;
    virtual void set_checked(ControlId control, bool checked) = 0;
    [[nodiscard]] virtual std::optional<std::size_t> selected_index(ControlId control) const = 0;
    virtual void select(ControlId control, std::optional<std::size_t> index) = 0;
    virtual void focus(ControlId control) = 0;
    virtual void run(const std::function<void(const Event&)>& handler) = 0;
    virtual void end_loop() = 0;
    virtual void show_error(std::string_view message, std::string_view caption) = 0;
    [[nodiscard]] virtual std::optional<Color> choose_color(ColorChooser& chooser) = 0;
};

// What the program lends the backend with each call.
struct ToolkitHost {
    // Called when the toolkit has opened its connection to the display and
    // put its own handlers in place: the program's handling of a lost
    // display then holds for that connection too.
    void (*display_opened)() { nullptr };
};

struct Toolkit {
    Result<std::unique_ptr<ToolkitWindow>> (*create_window)(const WindowSpec& spec, const ToolkitHost& host);
    Status<std::string> (*show_error_box)(std::string_view message, std::string_view caption, const ToolkitHost& host);
};

// The name of the function a backend exports, of type ToolkitEntry.
inline constexpr const char* toolkit_entry_name = "horavanta_dialog_toolkit";
using ToolkitEntry = const Toolkit* (*)();

}
