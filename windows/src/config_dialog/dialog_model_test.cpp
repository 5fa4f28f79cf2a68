/*
 * Tests for the settings dialog model. build_dialog_model turns option specs and stored settings
 * into rows of check boxes, drop-downs, colour fields and number fields, each with fixed
 * rectangles. accept_dialog reads one RowEntry per row back into settings, or returns a RowFailure
 * for a refused row. The helpers stand in for the window: initial_entries gives what each control
 * holds as the dialog opens, so passing it unchanged is like pressing OK at once. Tests then
 * overwrite single entries, found by row_index, before accepting.
 */
#include "windows/src/config_dialog/dialog_model.h"

#include <gtest/gtest.h>

#include "platform/base/overloaded.h"
#include "windows/src/config_dialog/builtin_ok_result.h"

namespace horavanta::windows {
namespace {

using core::BUILTIN_OPTIONS;
using core::OptionValue;
using core::Rgb;
using core::Settings;
using core::TimeFormat;

// Each test on the built-in options comes through here, so the title and version texts checked
// below are built from these names.
DialogModel builtin_model(const Settings& settings = {})
{
    return build_dialog_model("Velmora", "1.0.0-7", "Notice", BUILTIN_OPTIONS, settings);
}

// Finds a row by its option name with a linear scan; every row kind has a name field, so one
// generic lambda serves all four kinds.
std::size_t row_index(const DialogModel& model, std::string_view name)
{
    for (std::size_t i = 0; i < model.rows.size(); ++i) {
        bool found = std::visit([&](const auto& row) { return row.name == name; }, model.rows[i]);
        if (found)
            return i;
    }
    // A missing name fails the test without stopping it. Row 0 is returned so that later indexing
    // stays in bounds whenever the model has rows.
    ADD_FAILURE() << "no row " << name;
    return 0;
}

// What the controls show as the dialog opens, as OK would read them.
std::vector<RowEntry> initial_entries(const DialogModel& model)
{
    std::vector<RowEntry> entries;
    for (const DialogRow& row : model.rows) {
        // Each row kind gives the entry type that accept_dialog reads for it: a bool for a check
        // box, the optional selected index for a drop-down, and the field text for colour and
        // number rows.
        entries.push_back(std::visit(Overloaded {
                                         [](const CheckRow& r) -> RowEntry { return r.checked; },
                                         [](const ComboRow& r) -> RowEntry { return r.selected; },
                                         [](const ColorRow& r) -> RowEntry { return r.text; },
                                         [](const NumberRow& r) -> RowEntry { return r.text; },
                                     },
            row));
    }
    return entries;
}

// A row's shown state as text: "checked"/"unchecked", the field's text or
// the selected item's text ("(none)").
std::string shown(const DialogModel& model, std::string_view name)
{
    return std::visit(Overloaded {
                          [](const CheckRow& r) -> std::string { return r.checked ? "checked" : "unchecked"; },
                          [](const ComboRow& r) -> std::string { return r.selected ? r.items[*r.selected].text : "(none)"; },
                          [](const ColorRow& r) { return r.text; },
                          [](const NumberRow& r) { return r.text; },
                      },
        model.rows[row_index(model, name)]);
}

TEST(DialogModel, OpensWithTheDefaultsWhenNothingIsStored)
{
    DialogModel model = builtin_model();
    const std::pair<std::string_view, std::string_view> expected[] = {
        { "backgroundcolor", "#000000" }, { "seconds", "checked" }, { "glass", "unchecked" },
        { "timeformat", "As in the system" }, { "color", "#00ff00" }, { "size", "90" }, { "nightmode", "Off" },
        { "nightstart", "21" }, { "nightend", "7" }, { "nightbrightness", "30" },
    };
    // Asserting the count first means the ten names below cover every built-in row, since shown
    // looks each one up by name.
    ASSERT_EQ(model.rows.size(), std::size(expected));
    for (auto [name, text] : expected)
        EXPECT_EQ(shown(model, name), text) << name;
}

TEST(DialogModel, OpensWithTheStoredValues)
{
    // Each value has its option's kind except nightstart's, which is text under a number option
    // and so is ignored: that row shows its default of 21.
    Settings stored {
        { "backgroundcolor", Rgb { 255, 0, 0 } },
        { "seconds", false }, // a stored false wins over the default true
        { "glass", true },
        { "timeformat", TimeFormat::Hours24 },
        { "nightmode", std::string("on") },
        { "size", 60 },
        { "nightstart", std::string("not a number") }, // of another kind: the default
    };
    DialogModel model = builtin_model(stored);
    const std::pair<std::string_view, std::string_view> expected[] = {
        { "backgroundcolor", "#ff0000" }, { "seconds", "unchecked" }, { "glass", "checked" },
        { "timeformat", "24-hour" }, { "nightmode", "On" }, { "size", "60" }, { "nightstart", "21" },
    };
    for (auto [name, text] : expected)
        EXPECT_EQ(shown(model, name), text) << name;
    // OK on the opening entries must give back the stored false for seconds, not the default true.
    auto accepted = accept_dialog(model, initial_entries(model));
    ASSERT_TRUE(accepted.has_value());
    EXPECT_EQ(core::get_bool(*accepted, "seconds"), false) << "OK keeps the stored false";
}

TEST(DialogModel, LaysTheBuiltInOptionsOutInTheirRows)
{
    DialogModel model = builtin_model();
    EXPECT_EQ(model.title, "Velmora Settings");
    // The expected rectangles keep a 24-pixel margin: 24 + 332 + 24 = 380 wide. Cancel ends at 281
    // + 75 = 356 = 380 - 24, and OK sits 75 + 7 to its left at 199. The notice follows the version
    // at 488 + 15 = 503, and 503 + 15 + 24 = 542.
    EXPECT_EQ(model.client_width, 380);
    EXPECT_EQ(model.client_height, 542);
    EXPECT_EQ(model.version_text, "Version 1.0.0-7");
    EXPECT_EQ(model.version, (Rect { 24, 488, 168, 15 }));
    EXPECT_EQ(model.notice, (Rect { 24, 503, 168, 15 }));
    EXPECT_EQ(model.ok, (Rect { 199, 488, 75, 23 }));
    EXPECT_EQ(model.cancel, (Rect { 281, 488, 75, 23 }));
    // The focus goes to the first check box, row 1, not to the colour row above it.
    EXPECT_EQ(model.focus_row, row_index(model, "seconds"));

    const auto& background = std::get<ColorRow>(model.rows[0]);
    EXPECT_EQ(background.label, "Background color:");
    // The field sits 4 below the label: 24 + 15 + 4 = 43. Choose and Reset follow it with 7-pixel
    // gaps, at 24 + 100 + 7 = 131 and 131 + 75 + 7 = 213.
    EXPECT_EQ(background.label_rect, (Rect { 24, 24, 332, 15 }));
    EXPECT_EQ(background.field, (Rect { 24, 43, 100, 23 }));
    EXPECT_EQ(background.choose, (Rect { 131, 43, 75, 23 }));
    EXPECT_EQ(background.reset, (Rect { 213, 43, 75, 23 }));
    // Check rows stack with 7-pixel gaps: 43 + 23 + 7 = 73 and 73 + 17 + 7 = 97.
    EXPECT_EQ(std::get<CheckRow>(model.rows[1]).box, (Rect { 24, 73, 332, 17 }));
    EXPECT_EQ(std::get<CheckRow>(model.rows[2]).box, (Rect { 24, 97, 332, 17 }));
    EXPECT_EQ(std::get<ComboRow>(model.rows[3]).list, (Rect { 24, 140, 160, 23 }));
    const auto& size = std::get<NumberRow>(model.rows[5]);
    EXPECT_EQ(size.label, "Size, % (50 to 100):");
    EXPECT_EQ(size.field, (Rect { 24, 238, 100, 23 }));
    EXPECT_EQ(std::get<NumberRow>(model.rows[7]).label, "Night starts at, hour (0 to 23):");
    // The last field ends at 434 + 23 = 457, and the button row starts 31 below it, at 488.
    EXPECT_EQ(std::get<NumberRow>(model.rows[9]).field, (Rect { 24, 434, 100, 23 }));
}

TEST(DialogModel, TheFocusGoesToTheFirstControlOfTheKindsInOrder)
{
    static constexpr core::Choice choices[] = { { "a", "A" } };
    const core::OptionSpec number { "n", "N", core::NumberOption { 1, 0, 9 } };
    const core::OptionSpec choice { "c", "C", core::ChoiceOption { "a", choices } };
    const core::OptionSpec color { "k", "K", core::ColorOption { Rgb {} } };
    const core::OptionSpec check { "b", "B", core::BooleanOption { false } };
    struct Case {
        std::vector<core::OptionSpec> options;
        std::optional<std::size_t> focus_row;
    };
    // Each case drops the last spec, so the expected rows give the kinds tried in turn: check box,
    // colour, drop-down, number. No specs means no focus row.
    const Case cases[] = {
        { { number, choice, color, check }, 3 },
        { { number, choice, color }, 2 },
        { { number, choice }, 1 },
        { { number }, 0 },
        { {}, std::nullopt },
    };
    for (const Case& c : cases)
        EXPECT_EQ(build_dialog_model("F", "1", "", c.options, {}).focus_row, c.focus_row) << c.options.size();
}

TEST(DialogModel, WithoutOptionsItSaysSo)
{
    DialogModel model = build_dialog_model("Plain", "1", "", {}, {});
    EXPECT_EQ(model.empty_note, (Rect { 24, 24, 332, 15 }));
    // The button row again starts 31 below the content: 24 + 15 + 31 = 70. Then 70 + 15 + 15 + 24
    // = 124 matches the version line, notice line and bottom margin of the built-in layout.
    EXPECT_EQ(model.ok, (Rect { 199, 70, 75, 23 }));
    EXPECT_EQ(model.client_height, 124);
    // With no rows there is nothing to read, and OK yields an empty settings set rather than an
    // error.
    auto accepted = accept_dialog(model, {});
    ASSERT_TRUE(accepted.has_value());
    EXPECT_TRUE(accepted->empty());
}

TEST(DialogModel, OkWithoutChangesGivesEverythingButTheDefaultColours)
{
    DialogModel model = builtin_model();
    auto accepted = accept_dialog(model, initial_entries(model));
    ASSERT_TRUE(accepted.has_value());
    // The fixture holds every option except the two colour rows, whose opening texts equal their
    // defaults and are left out.
    EXPECT_EQ(*accepted, testing::BUILTIN_OK_WITHOUT_CHANGES);
}

TEST(DialogModel, EntriesAreValidatedWithTheRowsTexts)
{
    struct Case {
        std::string_view row;
        std::string text;
        std::optional<OptionValue> value;       // when accepted; nothing: left out
        std::optional<std::string_view> caption; // when refused
    };
    const std::string_view color_message = "Enter the color as #rrggbb, for example #202020.";
    // Each case changes one entry on a fresh model. Colour text is trimmed, is case-insensitive
    // and may omit '#', but needs exactly six hex digits; blank text or the default colour leaves
    // the option out. Number text is trimmed and may carry a sign, but must fall within the range
    // in its label, and empty text is refused.
    const Case cases[] = {
        { "backgroundcolor", "#FF0000", Rgb { 255, 0, 0 }, {} },
        { "backgroundcolor", "ff0000", Rgb { 255, 0, 0 }, {} },
        { "backgroundcolor", " \t#102030 ", Rgb { 0x10, 0x20, 0x30 }, {} },
        { "backgroundcolor", "#f00", {}, "Background color:" },
        { "color", "#f00", {}, "Digit color:" },
        { "color", "#ff00000", {}, "Digit color:" },
        { "color", "", {}, {} },
        { "color", "   ", {}, {} },
        { "color", "#00FF00", {}, {} }, // the default
        { "size", "49", {}, "Size, % (50 to 100):" },
        { "size", "abc", {}, "Size, % (50 to 100):" },
        { "size", "", {}, "Size, % (50 to 100):" },
        { "size", "101", {}, "Size, % (50 to 100):" },
        { "size", " 75 ", 75, {} },
        { "size", "+50", 50, {} },
        { "nightstart", "24", {}, "Night starts at, hour (0 to 23):" },
        { "nightstart", "-0", 0, {} },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.row) + " = '" + c.text + "'");
        DialogModel model = builtin_model();
        std::vector<RowEntry> entries = initial_entries(model);
        std::size_t row = row_index(model, c.row);
        entries[row] = c.text;
        auto accepted = accept_dialog(model, entries);
        if (c.caption) {
            ASSERT_TRUE(accepted.is_error());
            // The message depends on the row kind and, for number rows, on the range in the label;
            // the caption is the row's label and row is its index.
            bool is_color = std::holds_alternative<ColorRow>(model.rows[row]);
            std::string message = is_color ? std::string(color_message)
                                           : (c.row == "size" ? "Enter a whole number from 50 to 100."
                                                              : "Enter a whole number from 0 to 23.");
            EXPECT_EQ(accepted.error(), (RowFailure { row, message, std::string(*c.caption) }));
            continue;
        }
        // Streaming the message makes an unexpected refusal say why.
        ASSERT_TRUE(accepted.has_value()) << accepted.error().message;
        // get_setting gives nothing for an option left out, which is what the cases with neither
        // value nor caption expect.
        EXPECT_EQ(core::get_setting(*accepted, c.row), c.value);
    }
}

TEST(DialogModel, ColourRowsAreValidatedBeforeNumberRows)
{
    DialogModel model = builtin_model();
    std::vector<RowEntry> entries = initial_entries(model);
    // Three rows are bad at once and the colour one is reported. The built-in colour row already
    // lies above size, so the reordered model below tests the rule on its own.
    entries[row_index(model, "size")] = std::string("abc");
    entries[row_index(model, "nightstart")] = std::string("99");
    entries[row_index(model, "color")] = std::string("#f00");
    auto accepted = accept_dialog(model, entries);
    ASSERT_TRUE(accepted.is_error());
    EXPECT_EQ(accepted.error().caption, "Digit color:");

    // A number row above a colour row still waits for the colours.
    const core::OptionSpec options[] = {
        { "n", "Number", core::NumberOption { 1, 0, 9 } },
        { "k", "Colour", core::ColorOption { Rgb {} } },
    };
    DialogModel reordered = build_dialog_model("F", "1", "", options, {});
    const RowEntry bad[] = { std::string("x"), std::string("#12") };
    auto refused = accept_dialog(reordered, bad);
    ASSERT_TRUE(refused.is_error());
    // Row 0's number text is refused as well, yet the failure names row 1, so row order does not
    // decide which failure is reported.
    EXPECT_EQ(refused.error().row, 1u);
    EXPECT_EQ(refused.error().caption, "Colour:");
}

TEST(DialogModel, DropDownItemsAndTheirValues)
{
    EXPECT_EQ(time_format_items(), (std::vector<ComboItem> {
                                       { "As in the system", TimeFormat::Auto },
                                       { "12-hour", TimeFormat::Hours12 },
                                       { "24-hour", TimeFormat::Hours24 },
                                   }));
    // Index 6 of the built-in options is the nightmode choice option; its items pair each choice's
    // label with its stored text.
    const auto& night = std::get<core::ChoiceOption>(BUILTIN_OPTIONS[6].kind);
    EXPECT_EQ(choice_items(night), (std::vector<ComboItem> {
                                       { "Off", std::string("off") },
                                       { "On schedule", std::string("schedule") },
                                       { "On", std::string("on") },
                                   }));

    DialogModel model = builtin_model();
    const auto& row = std::get<ComboRow>(model.rows[row_index(model, "nightmode")]);
    // selected_combo_value maps a selected index to that item's value. No selection, and an index
    // past the three items (3), both give nothing.
    EXPECT_EQ(selected_combo_value(row, 1), OptionValue { std::string("schedule") });
    EXPECT_EQ(selected_combo_value(row, std::nullopt), std::nullopt);
    EXPECT_EQ(selected_combo_value(row, 3), std::nullopt);

    std::vector<RowEntry> entries = initial_entries(model);
    // An empty optional stands for a drop-down with nothing selected, which accept_dialog takes
    // without error.
    entries[row_index(model, "nightmode")] = std::optional<std::size_t> {};
    auto accepted = accept_dialog(model, entries);
    ASSERT_TRUE(accepted.has_value());
    EXPECT_FALSE(accepted->contains("nightmode")) << "no selection leaves the option out";
}

TEST(DialogModel, CheckBoxesAreAlwaysIncluded)
{
    DialogModel model = builtin_model();
    std::vector<RowEntry> entries = initial_entries(model);
    entries[row_index(model, "seconds")] = false;
    entries[row_index(model, "glass")] = true;
    // checkbox_values lists each check row's name and entry in row order; here both entries differ
    // from their defaults.
    EXPECT_EQ(checkbox_values(model, entries), (std::vector<std::pair<std::string, OptionValue>> {
                                                   { "seconds", false }, { "glass", true } }));
}

}
}
