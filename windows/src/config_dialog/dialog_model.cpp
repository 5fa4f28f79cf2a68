/*
 * Builds the settings dialog as plain data and turns the controls' contents back into settings
 * when OK is pressed. build_dialog_model walks the option specs in order and stacks one row per
 * option downward from y 24. Each row starts with the stored value of the option's kind, or else
 * its default. Below the rows it places the version, the notice, OK and Cancel, and it picks the
 * row that takes the focus first. The toolkit then hands back one RowEntry per row, in the same
 * order, and accept_dialog reads them by index against model.rows, so rows and entries must stay
 * aligned; a refused row comes back as its index, message and caption.
 */
#include "windows/src/config_dialog/dialog_model.h"

#include <fmt/format.h>

#include "platform/base/overloaded.h"
#include "platform/unicode/unicode.h"

namespace horavanta::windows {

namespace {

constexpr int ROW_X = 24;
constexpr int ROW_WIDTH = 332;
constexpr int FIRST_ROW_Y = 24;

// Null when the entry is a check state or a selection rather than text.
const std::string* text_of(const RowEntry& entry) { return std::get_if<std::string>(&entry); }

// Gives the first item whose value equals `value`. A value found among no items gives nullopt,
// which opens the list with nothing selected.
std::optional<std::size_t> item_index(const std::vector<ComboItem>& items, const core::OptionValue& value)
{
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (items[i].value == value)
            return i;
    }
    return std::nullopt;
}

}

std::vector<ComboItem> time_format_items()
{
    return {
        { "As in the system", core::TimeFormat::Auto },
        { "12-hour", core::TimeFormat::Hours12 },
        { "24-hour", core::TimeFormat::Hours24 },
    };
}

std::vector<ComboItem> choice_items(const core::ChoiceOption& option)
{
    std::vector<ComboItem> items;
    for (const core::Choice& choice : option.choices)
        items.push_back(ComboItem { std::string(choice.label), std::string(choice.value) });
    return items;
}

DialogModel build_dialog_model(std::string_view face_name, std::string_view version_text,
    std::string_view notice_text, std::span<const core::OptionSpec> options, const core::Settings& settings)
{
    DialogModel model;
    model.title = fmt::format("{} Settings", face_name);
    // y is the top of the next row, and each kind of row adds its own height plus a gap. For
    // example, a colour row at 24 puts the next row at 73, and a check row there puts the one
    // after at 97.
    int y = FIRST_ROW_Y;
    for (const core::OptionSpec& spec : options) {
        std::string name(spec.name);
        // Shared by the colour, list and number rows: a 15-high label, with the row's control 19
        // below the label's top.
        Rect label_rect { ROW_X, y, ROW_WIDTH, 15 };
        std::visit(Overloaded {
                       [&](const core::BooleanOption& option) {
                           // The stored choice wins over the default, also
                           // when it is false.
                           bool checked = core::get_bool(settings, name).value_or(option.default_value);
                           model.rows.push_back(CheckRow { name, std::string(spec.label), { ROW_X, y, ROW_WIDTH, 17 }, checked });
                           y += 24;
                       },
                       [&](const core::ColorOption& option) {
                           // A colour stored under this name wins, and the field shows it as hex
                           // text.
                           core::Rgb color = core::get_color(settings, name).value_or(option.default_value);
                           model.rows.push_back(ColorRow { name, fmt::format("{}:", spec.label), option.default_value,
                               label_rect, { ROW_X, y + 19, 100, 23 }, { 131, y + 19, 75, 23 }, { 213, y + 19, 75, 23 },
                               core::format_hex_color(color) });
                           // The label's top to the control's bottom is 19 + 23 = 42, and 7 more
                           // make the gap to the next row.
                           y += 49;
                       },
                       [&](const core::TimeFormatOption& option) {
                           auto items = time_format_items();
                           auto current = core::get_time_format(settings, name).value_or(option.default_value);
                           // Nullopt when the current value is none of the three items.
                           auto selected = item_index(items, current);
                           model.rows.push_back(ComboRow { name, fmt::format("{}:", spec.label), label_rect,
                               { ROW_X, y + 19, 160, 23 }, std::move(items), selected });
                           y += 49;
                       },
                       [&](const core::ChoiceOption& option) {
                           auto items = choice_items(option);
                           std::string current(core::get_choice(settings, name).value_or(option.default_value));
                           auto selected = item_index(items, current);
                           model.rows.push_back(ComboRow { name, fmt::format("{}:", spec.label), label_rect,
                               { ROW_X, y + 19, 160, 23 }, std::move(items), selected });
                           y += 49;
                       },
                       [&](const core::NumberOption& option) {
                           std::int32_t number = core::get_number(settings, name).value_or(option.default_value);
                           model.rows.push_back(NumberRow { name,
                               fmt::format("{} ({} to {}):", spec.label, option.min, option.max), option.min, option.max,
                               label_rect, { ROW_X, y + 19, 100, 23 }, std::to_string(number) });
                           y += 49;
                       },
                   },
            spec.kind);
    }
    // Without options only the note sits at the top, and y = 46 puts the buttons at 70 and makes
    // the client area 124 high.
    if (options.empty()) {
        model.empty_note = Rect { ROW_X, FIRST_ROW_Y, ROW_WIDTH, 15 };
        y = 46;
    }
    model.version_text = fmt::format("Version {}", version_text);
    // The version and notice lines are stacked 15 apart, with OK and Cancel level with the
    // version. For example, rows ending at y 464 put the buttons at 488 and make the client area
    // 542 high.
    model.version = { ROW_X, y + 24, 168, 15 };
    model.notice_text = std::string(notice_text);
    model.notice = { ROW_X, y + 39, 168, 15 };
    model.ok = { 199, y + 24, 75, 23 };
    model.cancel = { 281, y + 24, 75, 23 };
    model.client_width = 380;
    model.client_height = y + 78;

    // First a check box, then a colour row's "Choose...", a list, a number
    // field; else OK.
    for (std::size_t kind = 0; kind < std::variant_size_v<DialogRow> && !model.focus_row; ++kind) {
        // The outer loop counts through DialogRow's alternatives in declaration order (check,
        // colour, list, number) and stops once focus_row is set. Here break keeps the first row of
        // that kind, and no rows at all leave nullopt.
        for (std::size_t i = 0; i < model.rows.size(); ++i) {
            if (model.rows[i].index() == kind) {
                model.focus_row = i;
                break;
            }
        }
    }
    return model;
}

std::vector<std::pair<std::string, core::OptionValue>> checkbox_values(
    const DialogModel& model, std::span<const RowEntry> entries)
{
    std::vector<std::pair<std::string, core::OptionValue>> values;
    for (std::size_t i = 0; i < model.rows.size(); ++i) {
        if (const auto* row = std::get_if<CheckRow>(&model.rows[i])) {
            // entries must hold at least one entry per row. An entry that is not a bool counts as
            // unchecked, so every check row yields a value.
            const bool* checked = std::get_if<bool>(&entries[i]);
            values.emplace_back(row->name, checked && *checked);
        }
    }
    return values;
}

std::optional<core::OptionValue> selected_combo_value(const ComboRow& row, std::optional<std::size_t> selected)
{
    // An index past the items counts as no selection.
    if (!selected || *selected >= row.items.size())
        return std::nullopt;
    return row.items[*selected].value;
}

Result<core::Settings, RowFailure> accept_dialog(const DialogModel& model, std::span<const RowEntry> entries)
{
    std::vector<std::pair<std::string, core::OptionValue>> values = checkbox_values(model, entries);
    // Static so that the lambda can return a reference for entries that hold no text; such entries
    // then read as empty.
    static const std::string no_text;
    auto entry_text = [&](std::size_t i) -> const std::string& {
        const std::string* text = text_of(entries[i]);
        return text ? *text : no_text;
    };

    for (std::size_t i = 0; i < model.rows.size(); ++i) {
        const auto* row = std::get_if<ColorRow>(&model.rows[i]);
        if (!row)
            continue;
        // An empty or blank field stores nothing, so the option falls back to its default.
        std::string_view text = platform::unicode::trim_white_space(entry_text(i));
        if (text.empty())
            continue;
        auto color = core::parse_hex_color(text);
        if (!color)
            return Error { RowFailure { i, std::string(COLOR_MESSAGE), row->label } };
        // A colour equal to its default is left out too, so only real changes are stored.
        if (*color != row->default_color)
            values.emplace_back(row->name, *color);
    }
    for (std::size_t i = 0; i < model.rows.size(); ++i) {
        const auto* row = std::get_if<ComboRow>(&model.rows[i]);
        if (!row)
            continue;
        // An entry that is not a selection counts as none, and no selection stores nothing.
        const auto* selected = std::get_if<std::optional<std::size_t>>(&entries[i]);
        if (auto value = selected_combo_value(*row, selected ? *selected : std::nullopt))
            values.emplace_back(row->name, std::move(*value));
    }
    for (std::size_t i = 0; i < model.rows.size(); ++i) {
        const auto* row = std::get_if<NumberRow>(&model.rows[i]);
        if (!row)
            continue;
        auto number = core::parse_whole_number(entry_text(i));
        // A failure here returns only after every colour row has passed, so a bad colour is
        // reported before a bad number. For example, 49 against min 50 fails.
        if (!number || *number < row->min || *number > row->max)
            return Error { RowFailure { i, fmt::format("Enter a whole number from {} to {}.", row->min, row->max),
                row->label } };
        // Numbers are stored even when they equal the default.
        values.emplace_back(row->name, *number);
    }

    core::Settings settings;
    // The insertion order is check boxes, colours, lists, then numbers.
    for (auto& [name, value] : values)
        core::insert_setting(settings, name, std::move(value));
    return settings;
}

}
