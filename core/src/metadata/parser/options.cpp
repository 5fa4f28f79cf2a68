/*
 * Finds the face's metadata blocks, reads their option children into declared values, and merges
 * the user's settings over those values. collect_options walks every block from metadata_elements
 * and hands each option element to parse_option_element, gathering all failures into one report.
 * option_values then resolves each declared name against the settings, using setting_suits to
 * decide whether a setting replaces the declaration. It logs a warning under the shared log_target
 * whenever a setting is dropped.
 */
#include "core/src/metadata/parser/options_internal.h"

#include <fmt/format.h>

#include "formula/src/value/value.h"
#include "platform/log/log.h"
#include "platform/unicode/unicode.h"

namespace horavanta::core {

namespace {

constexpr const char* log_target = "horavanta_core::metadata::parser";

bool is_metadata_block(const platform::xml::Node& node)
{
    return node.is_element() && node.local_name() == "horavanta";
}

// Whether a setting of this value may replace the declared value.
bool setting_suits(const OptionValue& setting, const OptionValue& declared)
{
    // A text setting may replace a declaration of any kind; for example, the word "off" may
    // replace a declared true.
    if (std::holds_alternative<std::string>(setting))
        return true;
    // A time format may only replace a declared whole number, and never when it is Auto;
    // option_values treats Auto on its own before calling this.
    if (const TimeFormat* format = std::get_if<TimeFormat>(&setting))
        return *format != TimeFormat::Auto && std::holds_alternative<std::int32_t>(declared);
    // In every other case, the setting must hold the same variant alternative, so a number cannot
    // replace a declared boolean.
    return setting.index() == declared.index();
}

}

std::optional<platform::xml::Node> find_metadata_element(const platform::xml::Document& document)
{
    for (platform::xml::Node node : document.nodes()) {
        if (is_metadata_block(node))
            return node;
    }
    return std::nullopt;
}

std::vector<platform::xml::Node> metadata_elements(const platform::xml::Document& document)
{
    std::vector<platform::xml::Node> blocks;
    for (platform::xml::Node node : document.nodes()) {
        if (is_metadata_block(node))
            blocks.push_back(node);
    }
    return blocks;
}

Result<DeclaredOption> parse_option_element(const platform::xml::Node& element)
{
    std::optional<std::string_view> name = element.attribute("name");
    if (!name)
        return error("<option> has no name");
    std::optional<std::string_view> text = element.attribute("value");
    if (!text)
        return error(fmt::format("<option name=\"{}\"> has no value", *name));

    // Only the value is trimmed; the name is kept exactly as written, spaces included.
    std::string_view value = platform::unicode::trim_white_space(*text);
    auto declare = [&](OptionValue declared) { return DeclaredOption { std::string(*name), std::move(declared) }; };
    // The order of the checks decides the kind: booleans come first, so "true" never becomes a
    // word, and a number comes before a word, so "12" is a number.
    if (value == "false")
        return declare(false);
    if (value == "true")
        return declare(true);
    if (value.starts_with('#')) {
        // A text starting with '#' that is not a colour falls through to the number and word
        // readers.
        if (std::optional<Rgb> color = parse_hex_color(value))
            return declare(*color);
    }
    // A digit text outside the int32 range fails here and may still be read as a word, as
    // "2147483648" is.
    if (std::optional<std::int32_t> number = parse_whole_number(value))
        return declare(*number);
    if (std::optional<std::string> word = parse_choice_word(value))
        return declare(std::move(*word));
    // The message quotes the untrimmed attribute text.
    return error(fmt::format("<option name=\"{}\">: value {} must be true, false, #rrggbb, a whole number or a word",
        *name, formula::debug_text(*text)));
}

Result<std::vector<DeclaredOption>> collect_options(const platform::xml::Document& document)
{
    std::vector<DeclaredOption> declared;
    std::string problems;
    // Bad options do not stop the walk; every failure from every block is added to the report as
    // its own line.
    for (platform::xml::Node block : metadata_elements(document)) {
        for (platform::xml::Node child : block.children()) {
            if (!child.is_element() || child.local_name() != "option")
                continue;
            Result<DeclaredOption> option = parse_option_element(child);
            if (option.is_error())
                problems += "\n" + option.error();
            else
                declared.push_back(std::move(option).value());
        }
    }
    if (!problems.empty())
        return error("Errors in the clock metadata:" + problems);
    return declared;
}

Settings option_values(const std::vector<DeclaredOption>& declared, const Settings& settings)
{
    // The result starts empty, so only declared names appear in it and undeclared settings are
    // dropped.
    Settings values;
    // Each declaration is resolved on its own, so a duplicated name is checked and may warn once
    // per declaration before the later one is kept.
    for (const auto& [name, declared_value] : declared) {
        std::optional<OptionValue> setting = get_setting(settings, name);
        if (!setting) {
            insert_setting(values, name, declared_value);
        } else if (*setting == OptionValue { TimeFormat::Auto }) {
            HV_WARN(log_target, "Setting {} = auto ignored: the settings give the time format of the system in its place", name);
            insert_setting(values, name, declared_value);
        } else if (setting_suits(*setting, declared_value)) {
            insert_setting(values, name, std::move(*setting));
        } else {
            HV_WARN(log_target, "Setting {} = {} ignored: the clock declares it as {}", name,
                describe_option_value(*setting), describe_option_value(declared_value));
            insert_setting(values, name, declared_value);
        }
    }
    return values;
}

}
