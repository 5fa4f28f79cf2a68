// The dialog layer over a toolkit backend loaded when the first dialog
// opens: GTK and everything it brings are mapped only by a run that shows
// a dialog, never by the screensaver itself.

#include <dlfcn.h>

#include <filesystem>
#include <mutex>
#include <system_error>

#include <fmt/format.h>

#include "platform/dialog/dialog.h"
#include "platform/dialog/toolkit.h"
#include "platform/window/display_lost.h"

namespace horavanta::platform::dialog {

namespace {

// The backend lies at a fixed path from the executable's own folder, the
// same in the build tree and in an installed one, so a copied or moved
// tree loads its own. The path is made absolute here rather than left to a
// RUNPATH: the loader takes the RUNPATH of dlopen's caller, which is the
// sanitizer runtime when it intercepts the call.
Result<std::string> toolkit_path()
{
    std::error_code failed;
    // The real path of the executable, links resolved.
    auto program = std::filesystem::read_symlink("/proc/self/exe", failed);
    if (failed)
        return error(fmt::format("Cannot load the window toolkit: the program's own folder is unknown ({})",
            failed.message()));
    return (program.parent_path() / HORAVANTA_DIALOG_TOOLKIT).lexically_normal().string();
}

// The toolkit's connection to the display ends the process as the clock's
// does when the display goes, with the same record.
constexpr ToolkitHost host { window::end_process_when_display_lost };

// Loaded once and kept: GTK cannot be unloaded.
Result<const Toolkit*> load_toolkit()
{
    static std::once_flag once;
    static const Toolkit* toolkit = nullptr;
    static std::string failure;
    std::call_once(once, [] {
        auto path = toolkit_path();
        if (path.is_error()) {
            failure = path.error();
            return;
        }
        void* library = ::dlopen(path.value().c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!library) {
            const char* reason = ::dlerror();
            failure = fmt::format("Cannot load the window toolkit: {}", reason ? reason : path.value());
            return;
        }
        auto entry = reinterpret_cast<ToolkitEntry>(::dlsym(library, toolkit_entry_name));
        if (!entry || !(toolkit = entry()))
            failure = fmt::format("Cannot load the window toolkit: {} has no {}", path.value(), toolkit_entry_name);
    });
    if (!toolkit)
        return error(failure);
    return toolkit;
}

}

struct Window::Impl {
    std::unique_ptr<ToolkitWindow> window;
};

Window::Window(std::unique_ptr<Impl> impl)
    : m_impl(std::move(impl))
{
}

Window::~Window() = default;

Result<std::unique_ptr<Window>> Window::create(const WindowSpec& spec)
{
    const Toolkit* toolkit = HV_TRY(load_toolkit());
    auto impl = std::make_unique<Impl>();
    impl->window = HV_TRY(toolkit->create_window(spec, host));
    return std::unique_ptr<Window>(new Window(std::move(impl)));
}

Result<ControlId> Window::add_label(std::string_view text, Rect rect) { return m_impl->window->add_label(text, rect); }

Result<ControlId> Window::add_check_box(std::string_view text, Rect rect)
{
    return m_impl->window->add_check_box(text, rect);
}

Result<ControlId> Window::add_text_field(Rect rect) { return m_impl->window->add_text_field(rect); }

Result<ControlId> Window::add_button(std::string_view text, Rect rect, ButtonRole role)
{
    return m_impl->window->add_button(text, rect, role);
}

Result<ControlId> Window::add_drop_down(std::span<const std::string> items, Rect rect)
{
    return m_impl->window->add_drop_down(items, rect);
}

void Window::set_client_size(int width, int height) { m_impl->window->set_client_size(width, height); }

std::string Window::text(ControlId control) const { return m_impl->window->text(control); }

void Window::set_text(ControlId control, std::string_view text) { m_impl->window->set_text(control, text); }

bool Window::checked(ControlId control) const { return m_impl->window->checked(control); }

void Window::set_checked(ControlId control, bool checked) { m_impl->window->set_checked(control, checked); }

std::optional<std::size_t> Window::selected_index(ControlId control) const
{
    return m_impl->window->selected_index(control);
}

void Window::select(ControlId control, std::optional<std::size_t> index) { m_impl->window->select(control, index); }

void Window::focus(ControlId control) { m_impl->window->focus(control); }

void Window::run(const std::function<void(const Event&)>& handler) { m_impl->window->run(handler); }

void Window::end_loop() { m_impl->window->end_loop(); }

void Window::show_error(std::string_view message, std::string_view caption)
{
    m_impl->window->show_error(message, caption);
}

std::optional<Color> Window::choose_color(ColorChooser& chooser) { return m_impl->window->choose_color(chooser); }

Status<std::string> show_error_box(std::string_view message, std::string_view caption)
{
    const Toolkit* toolkit = HV_TRY(load_toolkit());
    return toolkit->show_error_box(message, caption, host);
}

}
