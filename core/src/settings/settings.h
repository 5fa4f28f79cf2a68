#pragma once

// The user settings of a clock face: option descriptions, the built-in option
// table, setting values with their text forms, and the assembly of the
// settings of a run (command line over stored values over defaults).

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>

#include "core/src/color/rgb.h"
#include "core/src/settings/system/time_format.h"

namespace horavanta::core {

// ---- Option kinds (type plus default and limits) ------------------------

struct BooleanOption {
    bool default_value { false };
};

struct ColorOption {
    Rgb default_value;
};

struct TimeFormatOption {
    TimeFormat default_value { TimeFormat::Auto };
};

struct NumberOption {
    std::int32_t default_value { 0 };
    std::int32_t min { 0 }; // inclusive
    std::int32_t max { 0 }; // inclusive
};

// One entry of a choice: the stored word and the label the dialog shows.
struct Choice {
    std::string_view value;
    std::string_view label;
};

struct ChoiceOption {
    std::string_view default_value;
    std::span<const Choice> choices;
};

// Variants in this order: Boolean, Color, TimeFormat, Number, Choice.
using OptionKind = std::variant<BooleanOption, ColorOption, TimeFormatOption, NumberOption, ChoiceOption>;

// One user option; all texts are static.
struct OptionSpec {
    std::string_view name;  // settings key, registry value, "--name", face option name
    std::string_view label; // shown by the settings dialog
    OptionKind kind;
};

// One setting's value. Variants in this order: Boolean (bool), Color (Rgb),
// TimeFormat, Number (int32), Choice (the word).
using OptionValue = std::variant<bool, Rgb, TimeFormat, std::int32_t, std::string>;

// Option name to value, ordered byte-wise. Names and kinds need not match any
// option table: readers check the kind they want.
using Settings = std::map<std::string, OptionValue, std::less<>>;

// ---- The built-in face ("Velmora") ---------------------------------------

inline constexpr std::string_view BUILTIN_FACE_NAME = "Velmora";

inline constexpr Choice NIGHT_MODE_CHOICES[] = {
    { "off", "Off" },
    { "schedule", "On schedule" },
    { "on", "On" },
};

// In the order of the dialog's rows and of the registry writes.
inline constexpr std::array<OptionSpec, 10> BUILTIN_OPTIONS { {
    { "backgroundcolor", "Background color", ColorOption { Rgb { 0x00, 0x00, 0x00 } } },
    { "seconds", "Seconds", BooleanOption { true } },
    { "glass", "Glass", BooleanOption { false } },
    { "timeformat", "Time format", TimeFormatOption { TimeFormat::Auto } },
    { "color", "Digit color", ColorOption { Rgb { 0x00, 0xff, 0x00 } } },
    { "size", "Size, %", NumberOption { 90, 50, 100 } },
    { "nightmode", "Dim the clock", ChoiceOption { "off", NIGHT_MODE_CHOICES } },
    { "nightstart", "Night starts at, hour", NumberOption { 21, 0, 23 } },
    { "nightend", "Night ends at, hour", NumberOption { 7, 0, 23 } },
    { "nightbrightness", "Brightness at night, %", NumberOption { 30, 10, 100 } },
} };

// ---- Text forms (none of these logs; no value means "does not parse") ----

// "auto", "12" or "24" after trimming white space, lower case only.
[[nodiscard]] std::optional<TimeFormat> parse_time_format(std::string_view text);

// "auto", "12" or "24".
[[nodiscard]] std::string_view format_time_format(TimeFormat format);

// Six hexadecimal digits (any case) after trimming and after any number of
// leading "#"; anything else gives nothing.
[[nodiscard]] std::optional<Rgb> parse_hex_color(std::string_view text);

// "#" and six lower-case hexadecimal digits, e.g. "#00ff00".
[[nodiscard]] std::string format_hex_color(Rgb color);

// An optional "+" or "-" and ASCII digits after trimming, within int32.
[[nodiscard]] std::optional<std::int32_t> parse_whole_number(std::string_view text);

// The trimmed text when it is non-empty and only 0-9, "_" and a-z.
[[nodiscard]] std::optional<std::string> parse_choice_word(std::string_view text);

// A value of the option's kind within its limits: Boolean exactly "true" or
// "false" (untrimmed); Color, TimeFormat and Number as the parsers above
// (Number within min..max); Choice the trimmed text equal to a choice value.
[[nodiscard]] std::optional<OptionValue> parse_option_value(const OptionSpec& spec, std::string_view text);

// What the option accepts, for messages: "true or false", "a color like
// #rrggbb", "auto, 12 or 24", "a whole number from 50 to 100", "one of off,
// schedule, on".
[[nodiscard]] std::string describe_kind(const OptionSpec& spec);

// Diagnostic forms: "(0, 255, 0)"; "Auto", "Hours12", "Hours24";
// "Boolean(true)", "Color((0, 255, 0))", "TimeFormat(Hours12)", "Number(90)",
// "Choice(\"off\")".
[[nodiscard]] std::string describe_rgb(Rgb color);
[[nodiscard]] std::string_view describe_time_format(TimeFormat format);
[[nodiscard]] std::string describe_option_value(const OptionValue& value);

// ---- Lookups (nothing when the name is absent or of another kind) --------

[[nodiscard]] std::optional<OptionValue> get_setting(const Settings& settings, std::string_view name);
[[nodiscard]] std::optional<bool> get_bool(const Settings& settings, std::string_view name);
[[nodiscard]] std::optional<Rgb> get_color(const Settings& settings, std::string_view name);
[[nodiscard]] std::optional<TimeFormat> get_time_format(const Settings& settings, std::string_view name);
[[nodiscard]] std::optional<std::int32_t> get_number(const Settings& settings, std::string_view name);
// A view of the stored word, valid while the entry stays.
[[nodiscard]] std::optional<std::string_view> get_choice(const Settings& settings, std::string_view name);

// Stores `value` under `name`, replacing any value there.
void insert_setting(Settings& settings, std::string_view name, OptionValue value);

// ---- Assembly at start ---------------------------------------------------

// The command-line overrides: "--<name>" followed by a value text, for the
// options of `options`; a missing or bad value logs "{} needs {}" (warning,
// target horavanta_core::settings) and is skipped. `args` are the arguments
// after the program's path.
[[nodiscard]] Settings settings_from_args(std::span<const std::string> args, std::span<const OptionSpec> options);

// `stored` with every entry of `overrides` inserted over it.
[[nodiscard]] Settings merge_settings(Settings stored, const Settings& overrides);

// Inserts each option's default where its name is absent.
[[nodiscard]] Settings apply_option_defaults(Settings settings, std::span<const OptionSpec> options);

// Replaces every TimeFormat Auto value, of any name, by `system_choice()`,
// asked afresh for each.
[[nodiscard]] Settings resolve_auto_time_format(Settings settings, const std::function<TimeFormat()>& system_choice);

// As above with the system's 12- or 24-hour choice (system_time_format).
[[nodiscard]] Settings resolve_auto_time_format(Settings settings);

}
