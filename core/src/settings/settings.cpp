/*
 * Turns option text into typed OptionValues according to each OptionSpec's kind, and renders
 * values back as text for storage, messages and diagnostics. The typed getters share one lookup
 * that returns nothing when the name is absent or when the stored alternative is of another kind.
 * A run's settings are assembled in order: settings_from_args collects the command-line overrides,
 * merge_settings lays them over the stored map, apply_option_defaults fills the names still
 * absent, and resolve_auto_time_format replaces Auto with a concrete format.
 */
#include "core/src/settings/settings.h"

#include <algorithm>

#include <fmt/format.h>

#include "platform/base/overloaded.h"
#include "platform/log/log.h"
#include "platform/unicode/unicode.h"

namespace horavanta::core {

namespace {

// The log target of the warning that settings_from_args emits for a missing or bad value.
constexpr std::string_view LOG_TARGET = "horavanta_core::settings";

// Only ASCII 0 to 9 count, so digits from other scripts make a number fail to parse.
bool is_ascii_digit(char c) { return c >= '0' && c <= '9'; }

// Gives 0 to 15 for a digit of either case, for example 'B' gives 11, and nothing for any other
// character.
std::optional<int> hex_digit_value(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return std::nullopt;
}

// Does no conversion between kinds: an int32 stored under a name gives nothing when it is read as
// bool.
template<typename T>
std::optional<T> get_as(const Settings& settings, std::string_view name)
{
    auto entry = settings.find(name);
    if (entry == settings.end())
        return std::nullopt;
    if (auto* value = std::get_if<T>(&entry->second))
        return *value;
    return std::nullopt;
}

}

std::optional<TimeFormat> parse_time_format(std::string_view text)
{
    // After trimming, the match is exact and case-sensitive, so "Auto" and "012" both give
    // nothing.
    auto word = platform::unicode::trim_white_space(text);
    if (word == "auto")
        return TimeFormat::Auto;
    if (word == "12")
        return TimeFormat::Hours12;
    if (word == "24")
        return TimeFormat::Hours24;
    return std::nullopt;
}

std::string_view format_time_format(TimeFormat format)
{
    switch (format) {
    case TimeFormat::Auto:
        return "auto";
    case TimeFormat::Hours12:
        return "12";
    case TimeFormat::Hours24:
        return "24";
    }
    // Reached only by a value outside the three enumerators.
    return "auto";
}

std::optional<Rgb> parse_hex_color(std::string_view text)
{
    auto digits = platform::unicode::trim_white_space(text);
    // Trimming comes before the hashes are stripped, so "# ff0000" keeps its inner space, has
    // seven characters and fails; "##FF0000" loses both hashes.
    while (!digits.empty() && digits.front() == '#')
        digits.remove_prefix(1);
    if (digits.size() != 6)
        return std::nullopt;
    std::uint8_t channels[3] {};
    for (std::size_t i = 0; i < 3; ++i) {
        auto high = hex_digit_value(digits[2 * i]);
        auto low = hex_digit_value(digits[2 * i + 1]);
        if (!high || !low)
            return std::nullopt;
        // Two digits form one channel; for example, "0a" gives 0 * 16 + 10 = 10.
        channels[i] = static_cast<std::uint8_t>(*high * 16 + *low);
    }
    return Rgb { channels[0], channels[1], channels[2] };
}

// Each channel is padded to two lower-case digits, so 10, 171, 255 gives "#0aabff".
std::string format_hex_color(Rgb color) { return fmt::format("#{:02x}{:02x}{:02x}", color.red, color.green, color.blue); }

std::optional<std::int32_t> parse_whole_number(std::string_view text)
{
    auto digits = platform::unicode::trim_white_space(text);
    bool negative = false;
    // The sign is removed before the emptiness check, so "+" or "-" on its own fails, and a second
    // sign such as "+-1" fails as a non-digit.
    if (!digits.empty() && (digits.front() == '+' || digits.front() == '-')) {
        negative = digits.front() == '-';
        digits.remove_prefix(1);
    }
    if (digits.empty())
        return std::nullopt;
    // Accumulate the magnitude; one past INT32_MAX is allowed for the minimum.
    constexpr std::int64_t limit = std::int64_t { 1 } << 31;
    std::int64_t magnitude = 0;
    for (char c : digits) {
        if (!is_ascii_digit(c))
            return std::nullopt;
        magnitude = magnitude * 10 + (c - '0');
        // The check after each digit stops long inputs before int64 can overflow:
        // "99999999999999999999" exceeds 2^31 by its eleventh digit.
        if (magnitude > limit)
            return std::nullopt;
    }
    if (!negative && magnitude == limit)
        return std::nullopt;
    // The negation happens in int64 before the cast, so -2147483648, whose magnitude equals the
    // limit, still fits.
    return static_cast<std::int32_t>(negative ? -magnitude : magnitude);
}

std::optional<std::string> parse_choice_word(std::string_view text)
{
    // Checks only the form of the word, not whether it belongs to any option's choices.
    auto word = platform::unicode::trim_white_space(text);
    if (word.empty())
        return std::nullopt;
    bool valid = std::all_of(word.begin(), word.end(),
        [](char c) { return is_ascii_digit(c) || c == '_' || (c >= 'a' && c <= 'z'); });
    if (!valid)
        return std::nullopt;
    return std::string(word);
}

std::optional<OptionValue> parse_option_value(const OptionSpec& spec, std::string_view text)
{
    // Boolean text is compared untrimmed, while the other kinds trim in their parsers; a Number
    // that parses but lies outside min..max, such as 120 for size, gives nothing.
    return std::visit(
        Overloaded {
            [&](const BooleanOption&) -> std::optional<OptionValue> {
                if (text == "true")
                    return OptionValue { true };
                if (text == "false")
                    return OptionValue { false };
                return std::nullopt;
            },
            [&](const ColorOption&) -> std::optional<OptionValue> {
                if (auto color = parse_hex_color(text))
                    return OptionValue { *color };
                return std::nullopt;
            },
            [&](const TimeFormatOption&) -> std::optional<OptionValue> {
                if (auto format = parse_time_format(text))
                    return OptionValue { *format };
                return std::nullopt;
            },
            [&](const NumberOption& number) -> std::optional<OptionValue> {
                auto value = parse_whole_number(text);
                if (value && *value >= number.min && *value <= number.max)
                    return OptionValue { *value };
                return std::nullopt;
            },
            [&](const ChoiceOption& choice) -> std::optional<OptionValue> {
                auto word = platform::unicode::trim_white_space(text);
                // Compares against the stored values only, never the labels, and returns a copy of
                // the table's word.
                for (auto& entry : choice.choices)
                    if (entry.value == word)
                        return OptionValue { std::string(entry.value) };
                return std::nullopt;
            },
        },
        spec.kind);
}

std::string describe_kind(const OptionSpec& spec)
{
    return std::visit(Overloaded {
                          [](const BooleanOption&) -> std::string { return "true or false"; },
                          [](const ColorOption&) -> std::string { return "a color like #rrggbb"; },
                          [](const TimeFormatOption&) -> std::string { return "auto, 12 or 24"; },
                          [](const NumberOption& number) -> std::string {
                              return fmt::format("a whole number from {} to {}", number.min, number.max);
                          },
                          [](const ChoiceOption& choice) -> std::string {
                              // Joins the values in table order with ", ", which gives "one of
                              // off, schedule, on" for night mode.
                              std::string words;
                              for (auto& entry : choice.choices) {
                                  if (!words.empty())
                                      words += ", ";
                                  words += entry.value;
                              }
                              return "one of " + words;
                          },
                      },
        spec.kind);
}

std::string describe_rgb(Rgb color) { return fmt::format("({}, {}, {})", color.red, color.green, color.blue); }

std::string_view describe_time_format(TimeFormat format)
{
    switch (format) {
    case TimeFormat::Auto:
        return "Auto";
    case TimeFormat::Hours12:
        return "Hours12";
    case TimeFormat::Hours24:
        return "Hours24";
    }
    return "Auto";
}

std::string describe_option_value(const OptionValue& value)
{
    return std::visit(Overloaded {
                          [](bool flag) { return fmt::format("Boolean({})", flag); },
                          [](Rgb color) { return fmt::format("Color({})", describe_rgb(color)); },
                          [](TimeFormat format) { return fmt::format("TimeFormat({})", describe_time_format(format)); },
                          [](std::int32_t number) { return fmt::format("Number({})", number); },
                          [](const std::string& word) { return fmt::format("Choice(\"{}\")", word); },
                      },
        value);
}

std::optional<OptionValue> get_setting(const Settings& settings, std::string_view name)
{
    auto entry = settings.find(name);
    if (entry == settings.end())
        return std::nullopt;
    // Returns a copy of the stored value, whatever its kind.
    return entry->second;
}

std::optional<bool> get_bool(const Settings& settings, std::string_view name) { return get_as<bool>(settings, name); }

std::optional<Rgb> get_color(const Settings& settings, std::string_view name) { return get_as<Rgb>(settings, name); }

std::optional<TimeFormat> get_time_format(const Settings& settings, std::string_view name)
{
    return get_as<TimeFormat>(settings, name);
}

std::optional<std::int32_t> get_number(const Settings& settings, std::string_view name)
{
    return get_as<std::int32_t>(settings, name);
}

std::optional<std::string_view> get_choice(const Settings& settings, std::string_view name)
{
    auto entry = settings.find(name);
    if (entry == settings.end())
        return std::nullopt;
    // The view points into the map's own string, so it dangles once the entry is replaced or
    // erased.
    if (auto* word = std::get_if<std::string>(&entry->second))
        return std::string_view(*word);
    return std::nullopt;
}

void insert_setting(Settings& settings, std::string_view name, OptionValue value)
{
    // The lookup comes first because emplace never overwrites an existing entry, and a std::string
    // key is built only when the name is new.
    auto entry = settings.find(name);
    if (entry != settings.end())
        entry->second = std::move(value);
    else
        settings.emplace(std::string(name), std::move(value));
}

Settings settings_from_args(std::span<const std::string> args, std::span<const OptionSpec> options)
{
    Settings overrides;
    std::size_t index = 0;
    // An argument that does not start with "--" is skipped, and so is an unknown name; an unknown
    // name does not consume the next argument. The bare "--" leaves an empty name that no option
    // matches.
    while (index < args.size()) {
        const std::string& argument = args[index++];
        if (argument.size() < 2 || !argument.starts_with("--"))
            continue;
        std::string_view name = std::string_view(argument).substr(2);
        auto spec = std::find_if(options.begin(), options.end(), [&](const OptionSpec& option) { return option.name == name; });
        if (spec == options.end())
            continue;
        std::optional<OptionValue> value;
        // A known name always consumes the next argument, even one that looks like an option, so
        // "--size --seconds false" uses "--seconds" as the bad value and then skips "false". At
        // the end of the list the value stays empty and the warning is logged.
        if (index < args.size())
            value = parse_option_value(*spec, args[index++]);
        if (!value) {
            HV_WARN(LOG_TARGET, "{} needs {}", argument, describe_kind(*spec));
            continue;
        }
        // A later occurrence of the same option replaces the earlier one.
        insert_setting(overrides, spec->name, std::move(*value));
    }
    return overrides;
}

Settings merge_settings(Settings stored, const Settings& overrides)
{
    // Every override wins over the stored value; stored names that no override has are kept.
    for (auto& [name, value] : overrides)
        insert_setting(stored, name, value);
    return stored;
}

Settings apply_option_defaults(Settings settings, std::span<const OptionSpec> options)
{
    for (auto& option : options) {
        // Presence alone counts, so a stored value of another kind, such as the word "big" under
        // size, stays.
        if (settings.contains(option.name))
            continue;
        auto value = std::visit(Overloaded {
                                    [](const BooleanOption& kind) { return OptionValue { kind.default_value }; },
                                    [](const ColorOption& kind) { return OptionValue { kind.default_value }; },
                                    [](const TimeFormatOption& kind) { return OptionValue { kind.default_value }; },
                                    [](const NumberOption& kind) { return OptionValue { kind.default_value }; },
                                    [](const ChoiceOption& kind) { return OptionValue { std::string(kind.default_value) }; },
                                },
            option.kind);
        settings.emplace(std::string(option.name), std::move(value));
    }
    return settings;
}

Settings resolve_auto_time_format(Settings settings, const std::function<TimeFormat()>& system_choice)
{
    // The callback is asked once for each Auto entry, whatever its name; entries of other kinds
    // are left as they are.
    for (auto& [name, value] : settings) {
        auto* format = std::get_if<TimeFormat>(&value);
        if (format && *format == TimeFormat::Auto)
            *format = system_choice();
    }
    return settings;
}

}
