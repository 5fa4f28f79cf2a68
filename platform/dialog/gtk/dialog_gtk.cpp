// The dialog toolkit over GTK 3, built as a module that the dialog layer
// loads when a dialog first opens (platform/dialog/dialog_loaded.cpp).
#include <cmath>
#include <cstdlib>
#include <exception>
#include <vector>

#include <fmt/format.h>
#include <gtk/gtk.h>

#include "platform/dialog/control_kind.h"
#include "platform/dialog/dialog.h"
#include "platform/dialog/toolkit.h"

namespace horavanta::platform::dialog {

namespace {

// The role is kept with each button so on_clicked can send OkCommand, CancelCommand or Clicked.
struct Control {
    ControlKind kind { ControlKind::Label };
    GtkWidget* widget { nullptr };
    ButtonRole role { ButtonRole::Plain };
};

Status<std::string> start_toolkit(const ToolkitHost& host)
{
    // gtk_init_check fails instead of exiting when no display can be opened. The message names
    // $DISPLAY, or "(unset)" when it is not set.
    if (!gtk_init_check(nullptr, nullptr)) {
        const char* display = std::getenv("DISPLAY");
        return error(fmt::format("Cannot start the window toolkit: cannot open display {}", display ? display : "(unset)"));
    }
    // GDK's own handler of a lost display ends the process without a word.
    if (host.display_opened)
        host.display_opened();
    return Ok {};
}

// Waits until the X server has seen the requests, so a closed window is gone
// when a call returns.
void sync_with_server()
{
    // A round trip to the server; it does nothing when no default display is open.
    if (GdkDisplay* display = gdk_display_get_default())
        gdk_display_sync(display);
}

// Handles every pending event of the toolkit, then syncs. Not for modal
// windows: input queued behind their answer would reach the owner before the
// caller has applied that answer.
void settle()
{
    // gtk_main_iteration_do(FALSE) never blocks, so this returns once the queue is empty.
    while (gtk_events_pending())
        gtk_main_iteration_do(FALSE);
    sync_with_server();
}

void run_error_box(GtkWindow* owner, std::string_view message, std::string_view caption)
{
    std::string text(message);
    // The message is passed as an argument to "%s", so a '%' in it is shown as itself and not read
    // as a format.
    GtkWidget* box = gtk_message_dialog_new(owner, GtkDialogFlags(GTK_DIALOG_MODAL | GTK_DIALOG_DESTROY_WITH_PARENT),
        GTK_MESSAGE_ERROR, GTK_BUTTONS_OK, "%s", text.c_str());
    gtk_window_set_title(GTK_WINDOW(box), std::string(caption).c_str());
    // gtk_dialog_run runs a nested loop until the box answers; it is destroyed and synced at once,
    // so it is gone when the caller continues.
    gtk_dialog_run(GTK_DIALOG(box));
    gtk_widget_destroy(box);
    sync_with_server();
}

}

// The ToolkitWindow behind the loaded dialog layer; each call on dialog::Window is forwarded to
// the matching member here.
class GtkDialogWindow final : public ToolkitWindow {
public:
    struct Impl;
    explicit GtkDialogWindow(std::unique_ptr<Impl> impl);
    ~GtkDialogWindow() override;

    [[nodiscard]] static Result<std::unique_ptr<ToolkitWindow>> create(const WindowSpec& spec, const ToolkitHost& host);

    Result<ControlId> add_label(std::string_view text, Rect rect) override;
    Result<ControlId> add_check_box(std::string_view text, Rect rect) override;
    Result<ControlId> add_text_field(Rect rect) override;
    Result<ControlId> add_button(std::string_view text, Rect rect, ButtonRole role) override;
    Result<ControlId> add_drop_down(std::span<const std::string> items, Rect rect) override;
    void set_client_size(int width, int height) override;
    std::string text(ControlId control) const override;
    void set_text(ControlId control, std::string_view text) override;
    bool checked(ControlId control) const override;
    void set_checked(ControlId control, bool checked) override;
    std::optional<std::size_t> selected_index(ControlId control) const override;
    void select(ControlId control, std::optional<std::size_t> index) override;
    void focus(ControlId control) override;
    void run(const std::function<void(const Event&)>& handler) override;
    void end_loop() override;
    void show_error(std::string_view message, std::string_view caption) override;
    std::optional<Color> choose_color(ColorChooser& chooser) override;

private:
    std::unique_ptr<Impl> m_impl;
};

struct GtkDialogWindow::Impl {
    GtkWidget* window { nullptr };
    GtkWidget* layout { nullptr };
    // Added to the whole screen in create and removed in ~Impl; the CSS applies only to widgets
    // under this window's style class.
    GtkCssProvider* css { nullptr };
    double scale { 1.0 };
    std::vector<Control> controls;
    // Not null only while run is running.
    GMainLoop* loop { nullptr };
    // Points at run's handler argument and is cleared before run returns, so a signal outside run
    // delivers nothing.
    const std::function<void(const Event&)>* handler { nullptr };
    // An exception of the handler waits here: it must not unwind through
    // GTK's C frames.
    std::exception_ptr failure;

    // The window, and with it every control and signal connection, goes first. Then the CSS leaves
    // the screen, and settle lets GTK finish the destruction before the Impl is freed.
    ~Impl()
    {
        if (window)
            gtk_widget_destroy(window);
        if (css) {
            gtk_style_context_remove_provider_for_screen(gdk_screen_get_default(), GTK_STYLE_PROVIDER(css));
            g_object_unref(css);
        }
        settle();
    }

    // Rounds to nearest: at 120 DPI the scale is 1.25, so 23 units give 28.75, which rounds to 29.
    int scaled(int units) const { return static_cast<int>(std::lround(units * scale)); }

    // Ids are 1-based positions in controls. at() throws std::out_of_range for an id never given
    // out, including 0, whose id - 1 wraps to a huge index.
    Control& control(ControlId id) { return controls.at(id - 1); }
    const Control& control(ControlId id) const { return controls.at(id - 1); }

    // Size and position are in scaled pixels inside the fixed layout. The new count is the id, so
    // the first control gets 1, and ids stay valid because controls are never removed.
    ControlId place(GtkWidget* widget, ControlKind kind, Rect rect, ButtonRole role = ButtonRole::Plain)
    {
        gtk_widget_set_size_request(widget, scaled(rect.width), scaled(rect.height));
        gtk_layout_put(GTK_LAYOUT(layout), widget, scaled(rect.x), scaled(rect.y));
        controls.push_back(Control { kind, widget, role });
        return static_cast<ControlId>(controls.size());
    }

    // Does nothing outside run, or once the handler has thrown. The first exception is kept and
    // quits the loop; run rethrows it after hiding the window.
    void deliver(const Event& event)
    {
        if (!handler || failure)
            return;
        try {
            (*handler)(event);
        } catch (...) {
            failure = std::current_exception();
            if (loop)
                g_main_loop_quit(loop);
        }
    }

    // Returning TRUE stops GTK's default handling, which would destroy the window; only
    // CloseRequested is sent.
    static gboolean on_delete(GtkWidget*, GdkEvent*, gpointer data)
    {
        static_cast<Impl*>(data)->deliver(CloseRequested {});
        return TRUE;
    }

    // Enter and Esc work as in a dialog: Enter activates a focused push
    // button and otherwise means OK (also on a check box, which GTK would
    // toggle), Esc means Cancel.
    static gboolean on_key(GtkWidget* window, GdkEventKey* event, gpointer data)
    {
        // Returning TRUE keeps the key from reaching the focused widget. Returning FALSE lets GTK
        // handle it, so Enter on a focused plain button emits "clicked" and goes through
        // on_clicked.
        auto* self = static_cast<Impl*>(data);
        switch (event->keyval) {
        case GDK_KEY_Return:
        case GDK_KEY_KP_Enter:
        case GDK_KEY_ISO_Enter: {
            GtkWidget* focus = gtk_window_get_focus(GTK_WINDOW(window));
            // Check buttons derive from toggle buttons and are excluded here, so Enter on them
            // means OK.
            if (focus && GTK_IS_BUTTON(focus) && !GTK_IS_TOGGLE_BUTTON(focus))
                return FALSE;
            self->deliver(OkCommand {});
            return TRUE;
        }
        case GDK_KEY_Escape:
            self->deliver(CancelCommand {});
            return TRUE;
        default:
            return FALSE;
        }
    }

    static void on_clicked(GtkButton* button, gpointer data)
    {
        auto* self = static_cast<Impl*>(data);
        // A linear search for the clicked widget; position i becomes id i + 1, the same numbering
        // place uses.
        for (std::size_t i = 0; i < self->controls.size(); ++i) {
            const Control& control = self->controls[i];
            if (control.widget != GTK_WIDGET(button))
                continue;
            switch (control.role) {
            case ButtonRole::Ok: self->deliver(OkCommand {}); break;
            case ButtonRole::Cancel: self->deliver(CancelCommand {}); break;
            case ButtonRole::Plain: self->deliver(Clicked { static_cast<ControlId>(i + 1) }); break;
            }
            return;
        }
    }
};

GtkDialogWindow::GtkDialogWindow(std::unique_ptr<Impl> impl)
    : m_impl(std::move(impl))
{
}

GtkDialogWindow::~GtkDialogWindow() = default;

Result<std::unique_ptr<ToolkitWindow>> GtkDialogWindow::create(const WindowSpec& spec, const ToolkitHost& host)
{
    // Every window and the ownerless error box go through this, so a missing display fails here
    // with a text.
    HV_TRY(start_toolkit(host));
    auto impl = std::make_unique<Impl>();
    GdkScreen* screen = gdk_screen_get_default();
    if (!screen)
        return error("Cannot start the window toolkit: no screen");
    double dpi = gdk_screen_get_resolution(screen);
    // The resolution is not positive when it is unset, and the scale then falls back to 1. At 144
    // DPI, 144 / 96 gives 1.5.
    impl->scale = dpi > 0 ? dpi / 96.0 : 1.0;

    // The font and compact controls for this window only; GTK's own minimum
    // sizes would not fit the fixed layout.
    impl->css = gtk_css_provider_new();
    std::string family = spec.font_family;
    // Double quotes are dropped so the family cannot close the CSS string it is placed in.
    std::erase(family, '"');
    // The height is turned from 1/96 inch into points by multiplying by 72/96, so 12 units become
    // 9pt. The zero minimum heights and small paddings let entries and buttons shrink to the
    // requested rectangles.
    std::string css = fmt::format(".horavanta-dialog, .horavanta-dialog * {{ font-family: \"{}\"; font-size: {}pt; }}\n"
                                  ".horavanta-dialog entry {{ min-height: 0; padding-top: 0; padding-bottom: 0; }}\n"
                                  ".horavanta-dialog button {{ min-height: 0; padding: 0 4px; }}\n"
                                  ".horavanta-dialog combobox button {{ padding: 0 4px; }}\n",
        family, spec.font_height * 72.0 / 96.0);
    GError* css_error = nullptr;
    // A length of -1 means the text runs to its terminating null. On failure the GError message is
    // copied before it is freed.
    if (!gtk_css_provider_load_from_data(impl->css, css.c_str(), -1, &css_error)) {
        std::string message = css_error ? css_error->message : "unknown error";
        g_clear_error(&css_error);
        return error(fmt::format("Cannot create the dialog font: {}", message));
    }
    // From here on, an early return still removes the provider, because ~Impl does that whenever
    // css is set.
    gtk_style_context_add_provider_for_screen(screen, GTK_STYLE_PROVIDER(impl->css),
        GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);

    impl->window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    if (!impl->window)
        return error("Cannot create the dialog window");
    GtkWindow* window = GTK_WINDOW(impl->window);
    gtk_window_set_title(window, spec.title.c_str());
    gtk_window_set_resizable(window, FALSE);
    gtk_window_set_type_hint(window, GDK_WINDOW_TYPE_HINT_DIALOG);
    // Positions use the same scale as sizes; the window is not shown until run.
    gtk_window_move(window, impl->scaled(spec.x), impl->scaled(spec.y));
    gtk_style_context_add_class(gtk_widget_get_style_context(impl->window), "horavanta-dialog");

    // A layout's size is what it is asked for, whatever its children want,
    // so the client area keeps its exact size.
    impl->layout = gtk_layout_new(nullptr, nullptr);
    gtk_container_add(GTK_CONTAINER(impl->window), impl->layout);
    // This is what fixes the client area's size; the window follows its only child.
    gtk_widget_set_size_request(impl->layout, impl->scaled(spec.client_width), impl->scaled(spec.client_height));

    // impl.get() stays valid for the whole life of these signals, because ~Impl destroys the
    // window before the Impl is freed.
    g_signal_connect(impl->window, "delete-event", G_CALLBACK(Impl::on_delete), impl.get());
    g_signal_connect(impl->window, "key-press-event", G_CALLBACK(Impl::on_key), impl.get());
    return std::unique_ptr<ToolkitWindow>(new GtkDialogWindow(std::move(impl)));
}

Result<ControlId> GtkDialogWindow::add_label(std::string_view text, Rect rect)
{
    GtkWidget* label = gtk_label_new(std::string(text).c_str());
    // Aligning the text to the top-left keeps it where a static text control would draw it,
    // whatever the size of the label's rectangle.
    gtk_label_set_xalign(GTK_LABEL(label), 0.0f);
    gtk_label_set_yalign(GTK_LABEL(label), 0.0f);
    // Text that does not fit is cut, as a static text control does, instead
    // of widening the control.
    gtk_label_set_ellipsize(GTK_LABEL(label), PANGO_ELLIPSIZE_END);
    return m_impl->place(label, ControlKind::Label, rect);
}

Result<ControlId> GtkDialogWindow::add_check_box(std::string_view text, Rect rect)
{
    GtkWidget* box = gtk_check_button_new_with_label(std::string(text).c_str());
    return m_impl->place(box, ControlKind::CheckBox, rect);
}

Result<ControlId> GtkDialogWindow::add_text_field(Rect rect)
{
    GtkWidget* entry = gtk_entry_new();
    // One character keeps the entry's natural width from being wider than its rectangle.
    gtk_entry_set_width_chars(GTK_ENTRY(entry), 1);
    return m_impl->place(entry, ControlKind::TextField, rect);
}

Result<ControlId> GtkDialogWindow::add_button(std::string_view text, Rect rect, ButtonRole role)
{
    GtkWidget* button = gtk_button_new_with_label(std::string(text).c_str());
    // Only buttons get a "clicked" handler; check boxes send no events.
    g_signal_connect(button, "clicked", G_CALLBACK(Impl::on_clicked), m_impl.get());
    return m_impl->place(button, ControlKind::Button, rect, role);
}

Result<ControlId> GtkDialogWindow::add_drop_down(std::span<const std::string> items, Rect rect)
{
    // A text-only combo box that cannot be edited; nothing is selected until select is called.
    GtkWidget* list = gtk_combo_box_text_new();
    for (const std::string& item : items)
        gtk_combo_box_text_append_text(GTK_COMBO_BOX_TEXT(list), item.c_str());
    return m_impl->place(list, ControlKind::DropDown, rect);
}

void GtkDialogWindow::set_client_size(int width, int height)
{
    gtk_widget_set_size_request(m_impl->layout, m_impl->scaled(width), m_impl->scaled(height));
}

// A drop-down has no text here and gives an empty string; so does a widget whose text is null.
std::string GtkDialogWindow::text(ControlId id) const
{
    const Control& control = m_impl->control(id);
    const char* text = nullptr;
    switch (control.kind) {
    case ControlKind::Label: text = gtk_label_get_text(GTK_LABEL(control.widget)); break;
    case ControlKind::CheckBox:
    case ControlKind::Button: text = gtk_button_get_label(GTK_BUTTON(control.widget)); break;
    case ControlKind::TextField: text = gtk_entry_get_text(GTK_ENTRY(control.widget)); break;
    case ControlKind::DropDown: break;
    }
    return text ? text : "";
}

void GtkDialogWindow::set_text(ControlId id, std::string_view text)
{
    const Control& control = m_impl->control(id);
    std::string value(text);
    switch (control.kind) {
    case ControlKind::Label: gtk_label_set_text(GTK_LABEL(control.widget), value.c_str()); break;
    case ControlKind::CheckBox:
    case ControlKind::Button: gtk_button_set_label(GTK_BUTTON(control.widget), value.c_str()); break;
    case ControlKind::TextField: gtk_entry_set_text(GTK_ENTRY(control.widget), value.c_str()); break;
    case ControlKind::DropDown: break;
    }
}

// Gives false for any control that is not a check box.
bool GtkDialogWindow::checked(ControlId id) const
{
    const Control& control = m_impl->control(id);
    return control.kind == ControlKind::CheckBox && gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(control.widget));
}

void GtkDialogWindow::set_checked(ControlId id, bool checked)
{
    const Control& control = m_impl->control(id);
    if (control.kind == ControlKind::CheckBox)
        gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(control.widget), checked);
}

std::optional<std::size_t> GtkDialogWindow::selected_index(ControlId id) const
{
    const Control& control = m_impl->control(id);
    // Only drop-downs have a selection; -1 from GTK, meaning nothing is active, becomes nullopt as
    // well.
    if (control.kind != ControlKind::DropDown)
        return std::nullopt;
    int active = gtk_combo_box_get_active(GTK_COMBO_BOX(control.widget));
    if (active < 0)
        return std::nullopt;
    return static_cast<std::size_t>(active);
}

void GtkDialogWindow::select(ControlId id, std::optional<std::size_t> index)
{
    const Control& control = m_impl->control(id);
    if (control.kind == ControlKind::DropDown)
        gtk_combo_box_set_active(GTK_COMBO_BOX(control.widget), index ? static_cast<int>(*index) : -1);
}

void GtkDialogWindow::focus(ControlId id) { gtk_widget_grab_focus(m_impl->control(id).widget); }

void GtkDialogWindow::run(const std::function<void(const Event&)>& handler)
{
    Impl& impl = *m_impl;
    impl.handler = &handler;
    impl.failure = nullptr;
    // A new loop on the default context each run; g_main_loop_run returns when end_loop or a
    // throwing handler quits it.
    impl.loop = g_main_loop_new(nullptr, FALSE);
    // show_all also shows every control, since none was shown when it was placed.
    gtk_widget_show_all(impl.window);
    gtk_window_present(GTK_WINDOW(impl.window));
    g_main_loop_run(impl.loop);
    g_main_loop_unref(impl.loop);
    impl.loop = nullptr;
    impl.handler = nullptr;
    // Hiding and settling happen before any rethrow, so the window is hidden when run returns,
    // whether normally or by exception.
    gtk_widget_hide(impl.window);
    settle();
    if (impl.failure)
        std::rethrow_exception(std::exchange(impl.failure, nullptr));
}

void GtkDialogWindow::end_loop()
{
    // Does nothing outside run, when no loop exists.
    if (m_impl->loop)
        g_main_loop_quit(m_impl->loop);
}

void GtkDialogWindow::show_error(std::string_view message, std::string_view caption)
{
    run_error_box(GTK_WINDOW(m_impl->window), message, caption);
}

std::optional<Color> GtkDialogWindow::choose_color(ColorChooser& chooser)
{
    GtkWidget* dialog = gtk_color_chooser_dialog_new("Color", GTK_WINDOW(m_impl->window));
    // The chooser is made modal to its owner, so the owner takes no input while it runs.
    gtk_window_set_modal(GTK_WINDOW(dialog), TRUE);
    GtkColorChooser* colors = GTK_COLOR_CHOOSER(dialog);
    gtk_color_chooser_set_use_alpha(colors, FALSE);
    // GDK channels run from 0 to 1, so 255 becomes 1.0. Alpha is fixed at 1 because use_alpha is
    // off. The custom colours in chooser are left as they are.
    GdkRGBA start { chooser.color.red / 255.0, chooser.color.green / 255.0, chooser.color.blue / 255.0, 1.0 };
    gtk_color_chooser_set_rgba(colors, &start);
    int response = gtk_dialog_run(GTK_DIALOG(dialog));
    std::optional<Color> chosen;
    if (response == GTK_RESPONSE_OK) {
        GdkRGBA rgba {};
        gtk_color_chooser_get_rgba(colors, &rgba);
        auto channel = [](double value) {
            // The value is clamped and then rounded: 0.5 gives 127.5, which rounds to 128.
            return static_cast<std::uint8_t>(std::lround(std::clamp(value, 0.0, 1.0) * 255.0));
        };
        chosen = Color { channel(rgba.red), channel(rgba.green), channel(rgba.blue) };
        chooser.color = *chosen;
    }
    // Destroyed and synced whatever the answer, so the chooser is gone when the caller continues.
    gtk_widget_destroy(dialog);
    sync_with_server();
    return chosen;
}

Status<std::string> show_gtk_error_box(std::string_view message, std::string_view caption, const ToolkitHost& host)
{
    HV_TRY(start_toolkit(host));
    // A null owner gives a box that belongs to no window.
    run_error_box(nullptr, message, caption);
    return Ok {};
}

}

// The one symbol the module exports (toolkit.h).
extern "C" __attribute__((visibility("default"))) const horavanta::platform::dialog::Toolkit* horavanta_dialog_toolkit()
{
    using namespace horavanta::platform::dialog;
    // Built on the first call and kept for the whole process, so the pointer the loader keeps
    // stays valid.
    static const Toolkit toolkit { GtkDialogWindow::create, show_gtk_error_box };
    return &toolkit;
}
