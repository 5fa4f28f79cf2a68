/*
 * Tests the settings module: the built-in option table, the text parsers and formatters, the
 * kind-checked lookups, and the assembly of command line over stored values over defaults, with
 * the warnings it logs. Most tests are tables of cases that run in a loop, each failure tagged
 * with its input. Log output is captured so that warning texts and their target can be checked
 * exactly.
 */
#include "core/src/settings/settings.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/log/log.h"

namespace horavanta::core {
namespace {

using platform::log::Level;

// Searches the table by name; on a miss it records a failure and returns the first option, so the
// test can go on.
const OptionSpec& builtin(std::string_view name)
{
    for (auto& option : BUILTIN_OPTIONS)
        if (option.name == name)
            return option;
    ADD_FAILURE() << "no option " << name;
    return BUILTIN_OPTIONS[0];
}

TEST(SettingsTable, BuiltinOptionsInOrderWithDefaultsAndDescriptions)
{
    struct Row {
        const char* name;
        const char* label;
        OptionValue default_value;
        const char* description;
    };
    const Row rows[] = {
        { "backgroundcolor", "Background color", Rgb { 0, 0, 0 }, "a color like #rrggbb" },
        { "seconds", "Seconds", true, "true or false" },
        { "glass", "Glass", false, "true or false" },
        { "timeformat", "Time format", TimeFormat::Auto, "auto, 12 or 24" },
        { "color", "Digit color", Rgb { 0, 255, 0 }, "a color like #rrggbb" },
        { "size", "Size, %", std::int32_t { 90 }, "a whole number from 50 to 100" },
        { "nightmode", "Dim the clock", std::string("off"), "one of off, schedule, on" },
        { "nightstart", "Night starts at, hour", std::int32_t { 21 }, "a whole number from 0 to 23" },
        { "nightend", "Night ends at, hour", std::int32_t { 7 }, "a whole number from 0 to 23" },
        { "nightbrightness", "Brightness at night, %", std::int32_t { 30 }, "a whole number from 10 to 100" },
    };
    // Asserted, not expected, so the loop below cannot index past either array.
    ASSERT_EQ(BUILTIN_OPTIONS.size(), std::size(rows));
    // Defaults come from apply_option_defaults on empty settings, so they are checked the way a
    // run obtains them.
    auto defaults = apply_option_defaults({}, BUILTIN_OPTIONS);
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        EXPECT_EQ(BUILTIN_OPTIONS[i].name, rows[i].name);
        EXPECT_EQ(BUILTIN_OPTIONS[i].label, rows[i].label);
        EXPECT_EQ(describe_kind(BUILTIN_OPTIONS[i]), rows[i].description);
        // The streamed name tags a failing row, since OptionValue comparisons alone do not say
        // which option failed.
        EXPECT_EQ(defaults.at(rows[i].name), rows[i].default_value) << rows[i].name;
    }
    // std::get throws if nightmode is not a ChoiceOption, and that fails the test.
    auto& night = std::get<ChoiceOption>(builtin("nightmode").kind);
    ASSERT_EQ(night.choices.size(), 3u);
    EXPECT_EQ(night.choices[1].value, "schedule");
    EXPECT_EQ(night.choices[1].label, "On schedule");
}

TEST(SettingsText, WholeNumbers)
{
    struct Case {
        const char* text;
        std::optional<std::int32_t> expected;
    };
    // The cases cover both int32 bounds, one past each, signs on their own, inner spaces,
    // decimals, hexadecimal and non-ASCII digits.
    const Case cases[] = {
        { " +42 ", 42 },
        { "-0", 0 },
        { "-2147483648", INT32_MIN },
        { "2147483647", INT32_MAX },
        { "\t7\n", 7 },
        { "\u00a012\u3000", 12 }, // Unicode white space is trimmed too
        { "2147483648", std::nullopt },
        { "-2147483649", std::nullopt },
        { "99999999999999999999", std::nullopt },
        { "+", std::nullopt },
        { "-", std::nullopt },
        { "", std::nullopt },
        { "4 2", std::nullopt },
        { "1.0", std::nullopt },
        { "+-1", std::nullopt },
        { "0x10", std::nullopt },
        { "\xd9\xa3", std::nullopt }, // an Arabic-Indic digit is not an ASCII digit
    };
    for (auto& c : cases)
        EXPECT_EQ(parse_whole_number(c.text), c.expected) << "'" << c.text << "'";
}

TEST(SettingsText, ColorsAndTimeFormatsAndChoiceWords)
{
    struct ColorCase {
        const char* text;
        std::optional<Rgb> expected;
    };
    // Three-digit and seven-digit forms fail on length; "#gg0000" fails on its digits; "#" fails
    // because nothing is left after stripping.
    const ColorCase colors[] = {
        { "#00ff00", Rgb { 0, 255, 0 } },
        { "##FF0000", Rgb { 255, 0, 0 } },
        { "ff0000", Rgb { 255, 0, 0 } },
        { " #0a0B0c ", Rgb { 10, 11, 12 } },
        { "#f00", std::nullopt },
        { "#ff00000", std::nullopt },
        { "#gg0000", std::nullopt },
        { "# ff0000", std::nullopt },
        { "", std::nullopt },
        { "#", std::nullopt },
    };
    for (auto& c : colors)
        EXPECT_EQ(parse_hex_color(c.text), c.expected) << "'" << c.text << "'";
    EXPECT_EQ(format_hex_color(Rgb { 0, 255, 0 }), "#00ff00");
    EXPECT_EQ(format_hex_color(Rgb { 10, 171, 255 }), "#0aabff");

    EXPECT_EQ(parse_time_format(" auto "), TimeFormat::Auto);
    EXPECT_EQ(parse_time_format("12"), TimeFormat::Hours12);
    EXPECT_EQ(parse_time_format("24\n"), TimeFormat::Hours24);
    EXPECT_EQ(parse_time_format("Auto"), std::nullopt);
    // The comparison is exact after trimming, so a leading zero fails.
    EXPECT_EQ(parse_time_format("012"), std::nullopt);
    EXPECT_EQ(format_time_format(TimeFormat::Hours12), "12");

    EXPECT_EQ(parse_choice_word(" night_2 "), "night_2");
    EXPECT_EQ(parse_choice_word("Night"), std::nullopt);
    EXPECT_EQ(parse_choice_word("a-b"), std::nullopt);
    EXPECT_EQ(parse_choice_word(""), std::nullopt);
    EXPECT_EQ(parse_choice_word("  "), std::nullopt);
}

TEST(SettingsText, OptionValuesByKind)
{
    struct Case {
        const char* option;
        const char* text;
        std::optional<OptionValue> expected;
    };
    // Each case is looked up by option name, so a kind's parser is exercised through a real table
    // entry with its limits.
    const Case cases[] = {
        { "seconds", "true", true },
        { "seconds", "false", false },
        { "seconds", "TRUE", std::nullopt },
        { "seconds", " true", std::nullopt }, // booleans are not trimmed
        { "seconds", "1", std::nullopt },
        { "color", "##FF0000", Rgb { 255, 0, 0 } },
        { "timeformat", "auto", TimeFormat::Auto },
        { "timeformat", "Auto", std::nullopt },
        { "size", "50", std::int32_t { 50 } },
        { "size", " 100 ", std::int32_t { 100 } },
        { "size", "49", std::nullopt },
        { "size", "120", std::nullopt },
        { "nightmode", " on ", std::string("on") },
        { "nightmode", "On", std::nullopt },
        { "nightmode", "On schedule", std::nullopt }, // a label, not a value
    };
    for (auto& c : cases)
        EXPECT_EQ(parse_option_value(builtin(c.option), c.text), c.expected) << c.option << " '" << c.text << "'";
}

TEST(SettingsText, DiagnosticForms)
{
    EXPECT_EQ(describe_option_value(true), "Boolean(true)");
    EXPECT_EQ(describe_option_value(Rgb { 0, 255, 0 }), "Color((0, 255, 0))");
    EXPECT_EQ(describe_option_value(TimeFormat::Hours12), "TimeFormat(Hours12)");
    EXPECT_EQ(describe_option_value(std::int32_t { 90 }), "Number(90)");
    EXPECT_EQ(describe_option_value(std::string("off")), "Choice(\"off\")");
}

TEST(SettingsLookup, TypedLookupsCheckTheKind)
{
    Settings settings;
    insert_setting(settings, "size", std::int32_t { 60 });
    insert_setting(settings, "nightmode", std::string("on"));
    // A second insert under the same name replaces the value, which leaves three entries, not
    // four.
    insert_setting(settings, "size", std::int32_t { 70 }); // replaces
    // The name appears in no table; storage and typed reads do not depend on the option table.
    insert_setting(settings, "odd", Rgb { 1, 2, 3 });
    EXPECT_EQ(settings.size(), 3u);
    EXPECT_EQ(get_number(settings, "size"), 70);
    EXPECT_EQ(get_bool(settings, "size"), std::nullopt);
    EXPECT_EQ(get_choice(settings, "nightmode"), "on");
    EXPECT_EQ(get_number(settings, "nightmode"), std::nullopt);
    EXPECT_EQ(get_color(settings, "odd"), (Rgb { 1, 2, 3 }));
    EXPECT_EQ(get_time_format(settings, "odd"), std::nullopt);
    EXPECT_EQ(get_setting(settings, "Size"), std::nullopt); // names compare byte for byte
    EXPECT_EQ(get_setting(settings, "size"), OptionValue { std::int32_t { 70 } });
}

// One assembly scenario: stored settings, the arguments and the exact warnings expected.
struct AssemblyCase {
    const char* name;
    Settings stored;
    std::vector<std::string> args;
    // The test builds the full expected map as stored plus defaults, with these entries inserted
    // over it.
    Settings expected; // the entries that must differ from the defaults or be checked
    std::vector<std::string> warnings;
};

TEST(SettingsAssembly, CommandLineOverStoredOverDefaults)
{
    const AssemblyCase cases[] = {
        { "nothing anywhere gives the defaults", {}, {}, {}, {} },
        { "stored value kept", { { "size", std::int32_t { 60 } } }, {}, { { "size", std::int32_t { 60 } } }, {} },
        { "command line wins", { { "size", std::int32_t { 60 } } }, { "/s", "--size", "75" },
            { { "size", std::int32_t { 75 } } }, {} },
        { "out of range keeps the stored value", { { "size", std::int32_t { 60 } } }, { "--size", "120" },
            { { "size", std::int32_t { 60 } } }, { "--size needs a whole number from 50 to 100" } },
        { "missing value at the end", {}, { "--size" }, { { "size", std::int32_t { 90 } } },
            { "--size needs a whole number from 50 to 100" } },
        { "an option as the value is consumed", {}, { "--size", "--seconds", "false" },
            { { "size", std::int32_t { 90 } }, { "seconds", true } },
            { "--size needs a whole number from 50 to 100" } },
        { "unknown and miscased names are passed over", {}, { "--Size", "60", "--sizes", "60", "--", "60" },
            { { "size", std::int32_t { 90 } } }, {} },
        { "an unknown name does not consume the next option", {}, { "--colour", "--size", "60" },
            { { "size", std::int32_t { 60 } } }, {} },
        { "booleans are exact", {}, { "--seconds", "TRUE", "--glass", " true" },
            { { "seconds", true }, { "glass", false } },
            { "--seconds needs true or false", "--glass needs true or false" } },
        { "colours", {}, { "--color", "##FF0000", "--backgroundcolor", "#f00" },
            { { "color", Rgb { 255, 0, 0 } }, { "backgroundcolor", Rgb { 0, 0, 0 } } },
            { "--backgroundcolor needs a color like #rrggbb" } },
        { "time format text", {}, { "--timeformat", "Auto" }, {}, { "--timeformat needs auto, 12 or 24" } },
        { "auto on the command line replaces a stored format", { { "timeformat", TimeFormat::Hours24 } },
            { "--timeformat", " auto" }, { { "timeformat", TimeFormat::Auto } }, {} },
        { "colour without a hash", {}, { "--color", "ff0000", "--color", "#ff00000" },
            { { "color", Rgb { 255, 0, 0 } } }, { "--color needs a color like #rrggbb" } },
        { "choices", {}, { "--nightmode", "On", "--nightmode", " schedule " },
            { { "nightmode", std::string("schedule") } }, { "--nightmode needs one of off, schedule, on" } },
        { "later occurrence wins", {}, { "--size", "60", "--size", "70" }, { { "size", std::int32_t { 70 } } }, {} },
        { "stored value of another kind stays", { { "size", std::string("big") } }, {},
            { { "size", std::string("big") } }, {} },
        { "foreign stored names stay", { { "zzz", true } }, {}, { { "zzz", true } }, {} },
    };
    // Each case runs the same pipeline: overrides from the arguments, merged over stored values,
    // then defaults.
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Constructed for each case, so each case's warnings are compared on their own.
        platform::log::Capture capture;
        auto overrides = settings_from_args(c.args, BUILTIN_OPTIONS);
        auto settings = apply_option_defaults(merge_settings(c.stored, overrides), BUILTIN_OPTIONS);
        auto expected = apply_option_defaults(c.stored, BUILTIN_OPTIONS);
        for (auto& [name, value] : c.expected)
            insert_setting(expected, name, value);
        // Comparing whole maps also proves that no unexpected entry was added or dropped.
        EXPECT_EQ(settings, expected);
        EXPECT_EQ(capture.messages(Level::Warn), c.warnings);
        // Every record, not only the warnings, must carry the settings log target.
        for (auto& record : capture.records())
            EXPECT_EQ(record.target, "horavanta_core::settings");
    }
}

TEST(SettingsAssembly, EmptyTableConsumesEverything)
{
    platform::log::Capture capture;
    std::vector<std::string> args { "--size", "60", "x" };
    // No name can match an empty table, so every argument is skipped without a warning and nothing
    // is read as a value.
    EXPECT_TRUE(settings_from_args(args, {}).empty());
    EXPECT_TRUE(capture.records().empty());
}

TEST(SettingsAssembly, AutoTimeFormatAskedAfreshForEachEntry)
{
    Settings settings {
        { "timeformat", TimeFormat::Auto },
        { "other", TimeFormat::Auto },
        { "fixed", TimeFormat::Hours24 },
        { "size", std::int32_t { 60 } },
    };
    // The counter shows that the callback runs once for each Auto entry: twice here, and not for
    // the fixed Hours24 entry or the number.
    int asked = 0;
    auto resolved = resolve_auto_time_format(settings, [&] {
        ++asked;
        return TimeFormat::Hours12;
    });
    EXPECT_EQ(asked, 2);
    EXPECT_EQ(get_time_format(resolved, "timeformat"), TimeFormat::Hours12);
    EXPECT_EQ(get_time_format(resolved, "other"), TimeFormat::Hours12);
    EXPECT_EQ(get_time_format(resolved, "fixed"), TimeFormat::Hours24);
    EXPECT_EQ(get_number(resolved, "size"), 60);

    // The system's own choice is never Auto.
    auto from_system = resolve_auto_time_format(Settings { { "timeformat", TimeFormat::Auto } });
    EXPECT_NE(get_time_format(from_system, "timeformat"), TimeFormat::Auto);
}

}
}
