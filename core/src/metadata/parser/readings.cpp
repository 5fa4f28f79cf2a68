/*
 * Reads a formula's value as a Boolean, a colour or a number. Each reader takes the value itself
 * when it already has that kind, and otherwise tries it as a text; any other kind gives none.
 */
#include "core/src/metadata/parser/readings.h"

#include <string>

#include "core/src/number_text/number_text.h"
#include "platform/unicode/unicode.h"

namespace horavanta::core::metadata {

std::optional<bool> to_bool(const FormulaValue& value)
{
    if (const bool* boolean = std::get_if<bool>(&value))
        return *boolean;
    if (const std::string* text = std::get_if<std::string>(&value)) {
        std::string_view trimmed = platform::unicode::trim_white_space(*text);
        // The match is exact and case-sensitive once trimmed, so "True" gives none while "
        // false\n" gives false.
        if (trimmed == "true")
            return true;
        if (trimmed == "false")
            return false;
    }
    return std::nullopt;
}

std::optional<Rgb> to_color(const FormulaValue& value)
{
    if (const Rgb* color = std::get_if<Rgb>(&value))
        return *color;
    if (const std::string* text = std::get_if<std::string>(&value))
        return parse_hex_color(*text);
    return std::nullopt;
}

std::optional<double> to_number(const FormulaValue& value)
{
    if (const double* number = std::get_if<double>(&value))
        return *number;
    if (const std::string* text = std::get_if<std::string>(&value))
        return read_number64(*text);
    return std::nullopt;
}

std::string_view kind_of(const FormulaValue& value) { return describe_formula_value_kind(formula_value_kind(value)); }

}
