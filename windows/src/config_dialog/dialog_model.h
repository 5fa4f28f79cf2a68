#pragma once

// The settings dialog without its toolkit: which controls it has, where they
// sit, what they show first, and what OK makes of what they show. Positions
// and sizes are in 1/96 inch.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "core/src/settings/settings.h"
#include "platform/base/result.h"
#include "platform/dialog/dialog.h"

namespace horavanta::windows {

using platform::dialog::Rect;

// One item of a drop-down list: its text and the value it stands for.
struct ComboItem {
    std::string text;
    core::OptionValue value;

    bool operator==(const ComboItem&) const = default;
};

// "As in the system", "12-hour", "24-hour".
[[nodiscard]] std::vector<ComboItem> time_format_items();

// One item per choice of the option, showing its label, standing for its
// value.
[[nodiscard]] std::vector<ComboItem> choice_items(const core::ChoiceOption& option);

// A Boolean option.
struct CheckRow {
    std::string name;
    std::string text;
    Rect box;
    bool checked { false };
};

// A Color option: a field with "Choose..." and "Default" beside it.
struct ColorRow {
    std::string name;
    std::string label; // "Background color:"
    core::Rgb default_color;
    Rect label_rect;
    Rect field;
    Rect choose;
    Rect reset;
    std::string text;
};

// A TimeFormat or Choice option.
struct ComboRow {
    std::string name;
    std::string label;
    Rect label_rect;
    Rect list;
    std::vector<ComboItem> items;
    std::optional<std::size_t> selected;
};

// A Number option.
struct NumberRow {
    std::string name;
    std::string label; // "Size, % (50 to 100):"
    std::int32_t min { 0 };
    std::int32_t max { 0 };
    Rect label_rect;
    Rect field;
    std::string text;
};

using DialogRow = std::variant<CheckRow, ColorRow, ComboRow, NumberRow>;

// The whole dialog as it opens.
struct DialogModel {
    std::string title;              // "Velmora Settings"
    std::vector<DialogRow> rows;    // in table order
    std::optional<Rect> empty_note; // "This clock has no settings.", without options
    std::string version_text;       // "Version 1.2.3-4"
    Rect version;
    std::string notice_text;
    Rect notice;
    Rect ok;
    Rect cancel;
    int client_width { 0 };
    int client_height { 0 };
    // The row whose control gets the focus first (its check box, "Choose...",
    // list or field); nothing: "OK".
    std::optional<std::size_t> focus_row;
};

inline constexpr std::string_view NO_SETTINGS_TEXT = "This clock has no settings.";
inline constexpr std::string_view COLOR_MESSAGE = "Enter the color as #rrggbb, for example #202020.";

// Lays the dialog out for `options` and fills its controls from `settings`
// (the stored values, without defaults): a stored value where there is one
// of the option's kind, else the default.
[[nodiscard]] DialogModel build_dialog_model(std::string_view face_name, std::string_view version_text,
    std::string_view notice_text, std::span<const core::OptionSpec> options, const core::Settings& settings);

// What a row's control holds when OK is pressed: a check box's state, a
// field's text, or a list's selected item.
using RowEntry = std::variant<bool, std::string, std::optional<std::size_t>>;

// The first row that does not pass: its index, the message and the caption
// of the error box (the row's label as shown).
struct RowFailure {
    std::size_t row { 0 };
    std::string message;
    std::string caption;

    bool operator==(const RowFailure&) const = default;
};

// Every check box's option with its state.
[[nodiscard]] std::vector<std::pair<std::string, core::OptionValue>> checkbox_values(
    const DialogModel& model, std::span<const RowEntry> entries);

// The value of the selected item; nothing without a selection.
[[nodiscard]] std::optional<core::OptionValue> selected_combo_value(
    const ComboRow& row, std::optional<std::size_t> selected);

// The settings that OK gives for `entries` (one per row, in row order):
// check boxes always; colours unless empty or equal to their default; the
// selected items; the numbers. Colour rows are checked before number rows
// and the first bad one fails.
[[nodiscard]] Result<core::Settings, RowFailure> accept_dialog(
    const DialogModel& model, std::span<const RowEntry> entries);

}
