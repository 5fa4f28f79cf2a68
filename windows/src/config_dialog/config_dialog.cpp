/*
 * Shows the settings dialog for a face and returns the settings accepted with OK.
 * build_dialog_model turns the options and stored settings into rows and a layout, build creates
 * controls for each row in the same order, and the window's event loop sends OK, Cancel, close and
 * button clicks to handlers. OK reads each row's main control back into a RowEntry and passes them
 * to accept_dialog. On a failure that call's message is shown and focus moves to the failing row;
 * on success the result is stored and the loop ends. Cancel and close end the loop with result
 * empty, so the caller gets no settings.
 */
#include "windows/src/config_dialog/config_dialog.h"

#include <fmt/format.h>

#include "platform/base/overloaded.h"
#include "platform/dialog/dialog.h"
#include "windows/src/config_dialog/dialog_model.h"

namespace horavanta::windows {

namespace dialog = platform::dialog;

namespace {

// The controls made for one row; what a row lacks stays 0.
struct RowControls {
    // choose and reset are made only for colour rows; build's focus choice relies on choose
    // staying 0 otherwise.
    dialog::ControlId main { 0 }; // check box, text field or list
    dialog::ControlId choose { 0 };
    dialog::ControlId reset { 0 };
};

// The state the event handler shares with the code that built the dialog.
struct ConfigDialog {
    // rows and controls share indices: entry i of controls belongs to row i, which read_entries,
    // accept and clicked rely on.
    DialogModel model;
    std::unique_ptr<dialog::Window> window;
    std::vector<RowControls> controls;
    dialog::ControlId ok { 0 };
    // One chooser for the whole dialog: it starts from the colour last
    // confirmed here.
    dialog::ColorChooser chooser;
    // Set only by accept after accept_dialog succeeds; stays empty after Cancel or close.
    std::optional<core::Settings> result;
};

Status<std::string> build(ConfigDialog& state)
{
    const DialogModel& model = state.model;
    // HV_TRY returns the first control that fails to be created. The window starts at a fixed
    // size, and the model's client size is applied only once every control exists.
    state.window = HV_TRY(dialog::Window::create(dialog::WindowSpec {
        .title = model.title, .client_width = 380, .client_height = 300, .x = 300, .y = 300 }));
    dialog::Window& window = *state.window;
    for (const DialogRow& row : model.rows) {
        RowControls controls;
        HV_TRY(std::visit(Overloaded {
                              [&](const CheckRow& check) -> Status<std::string> {
                                  controls.main = HV_TRY(window.add_check_box(check.text, check.box));
                                  window.set_checked(controls.main, check.checked);
                                  return Ok {};
                              },
                              [&](const ColorRow& color) -> Status<std::string> {
                                  HV_TRY(window.add_label(color.label, color.label_rect));
                                  controls.main = HV_TRY(window.add_text_field(color.field));
                                  controls.choose = HV_TRY(window.add_button("Choose...", color.choose));
                                  controls.reset = HV_TRY(window.add_button("Default", color.reset));
                                  window.set_text(controls.main, color.text);
                                  return Ok {};
                              },
                              [&](const ComboRow& combo) -> Status<std::string> {
                                  HV_TRY(window.add_label(combo.label, combo.label_rect));
                                  std::vector<std::string> texts;
                                  for (const ComboItem& item : combo.items)
                                      texts.push_back(item.text);
                                  controls.main = HV_TRY(window.add_drop_down(texts, combo.list));
                                  window.select(controls.main, combo.selected);
                                  return Ok {};
                              },
                              [&](const NumberRow& number) -> Status<std::string> {
                                  HV_TRY(window.add_label(number.label, number.label_rect));
                                  controls.main = HV_TRY(window.add_text_field(number.field));
                                  window.set_text(controls.main, number.text);
                                  return Ok {};
                              },
                          },
            row));
        // Exactly one entry is pushed per row, even for rows with no buttons, which keeps indices
        // aligned with model.rows.
        state.controls.push_back(controls);
    }
    if (model.empty_note)
        HV_TRY(window.add_label(NO_SETTINGS_TEXT, *model.empty_note));
    HV_TRY(window.add_label(model.version_text, model.version));
    HV_TRY(window.add_label(model.notice_text, model.notice));
    state.ok = HV_TRY(window.add_button("OK", model.ok, dialog::ButtonRole::Ok));
    HV_TRY(window.add_button("Cancel", model.cancel, dialog::ButtonRole::Cancel));
    window.set_client_size(model.client_width, model.client_height);

    if (model.focus_row) {
        const RowControls& focused = state.controls[*model.focus_row];
        // A colour row gets focus on its Choose button; other rows focus their main control.
        window.focus(focused.choose ? focused.choose : focused.main);
    } else {
        window.focus(state.ok);
    }
    return Ok {};
}

std::vector<RowEntry> read_entries(const ConfigDialog& state)
{
    std::vector<RowEntry> entries;
    for (std::size_t i = 0; i < state.model.rows.size(); ++i) {
        dialog::ControlId control = state.controls[i].main;
        // Check rows give a bool, combo rows the selected index, and the generic branch gives the
        // text of colour and number rows.
        entries.push_back(std::visit(Overloaded {
                                         [&](const CheckRow&) -> RowEntry { return state.window->checked(control); },
                                         [&](const ComboRow&) -> RowEntry { return state.window->selected_index(control); },
                                         [&](const auto&) -> RowEntry { return state.window->text(control); },
                                     },
            state.model.rows[i]));
    }
    return entries;
}

void accept(ConfigDialog& state)
{
    auto accepted = accept_dialog(state.model, read_entries(state));
    if (accepted.is_error()) {
        const RowFailure& failure = accepted.error();
        state.window->show_error(failure.message, failure.caption);
        // failure.row indexes controls as well as rows, so focus lands on the field that failed.
        state.window->focus(state.controls[failure.row].main);
        return;
    }
    state.result = std::move(accepted).value();
    // The loop ends only after result is set, so show_config_dialog returns the accepted settings.
    state.window->end_loop();
}

void clicked(ConfigDialog& state, dialog::ControlId control)
{
    // Only colour rows have buttons to match. The scan stops at the first match, and clicks on any
    // other control fall through with no effect.
    for (std::size_t i = 0; i < state.model.rows.size(); ++i) {
        const auto* row = std::get_if<ColorRow>(&state.model.rows[i]);
        const RowControls& controls = state.controls[i];
        if (!row)
            continue;
        if (control == controls.choose) {
            // A cancelled chooser leaves the field's text as it was.
            if (auto color = state.window->choose_color(state.chooser))
                state.window->set_text(controls.main, core::format_hex_color({ color->red, color->green, color->blue }));
            return;
        }
        if (control == controls.reset) {
            // Only the field's text changes; nothing is saved until OK passes accept_dialog.
            state.window->set_text(controls.main, core::format_hex_color(row->default_color));
            return;
        }
    }
}

}

Result<std::optional<core::Settings>> show_config_dialog(std::string_view face_name, std::string_view version_text,
    std::string_view notice_text, std::span<const core::OptionSpec> options, const core::Settings& settings)
{
    ConfigDialog state;
    // The model is built first, because build reads its rows and layout to make the controls.
    state.model = build_dialog_model(face_name, version_text, notice_text, options, settings);
    HV_TRY(build(state));
    state.window->run([&](const dialog::Event& event) {
        std::visit(Overloaded {
                       [&](const dialog::OkCommand&) { accept(state); },
                       [&](const dialog::CancelCommand&) { state.window->end_loop(); },
                       [&](const dialog::CloseRequested&) { state.window->end_loop(); },
                       [&](const dialog::Clicked& click) { clicked(state, click.control); },
                   },
            event);
    });
    // Empty unless OK was accepted.
    return std::move(state.result);
}

Status<std::string> show_save_error(std::string_view face_name, std::string_view error_text)
{
    // The caption is the face name followed by "Settings", and the message ends with a full stop.
    return dialog::show_error_box(fmt::format("Cannot save settings: {}.", error_text), fmt::format("{} Settings", face_name));
}

}
