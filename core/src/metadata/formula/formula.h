#pragma once

// Compiled face formulas: the formula engine's expressions with "$"
// variables, the words and, or, not, lt, le, gt, ge, colour literals such as
// #00ff00 and the colour functions darken, lighten and mix, evaluated for a
// moment of the clock with the face's option variables.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "core/src/settings/settings.h"
#include "platform/base/result.h"

namespace horavanta::core {

// The moment a formula is evaluated for.
struct ClockTime {
    std::uint32_t hour { 0 };        // 0 to 23
    std::uint32_t minute { 0 };      // 0 to 59
    std::uint32_t second { 0 };      // 0 to 59
    std::uint32_t millisecond { 0 }; // 0 to 999

    bool operator==(const ClockTime&) const = default;
};

// The 12-hour hour: 0 gives 12, 13 gives 1.
[[nodiscard]] constexpr std::uint32_t hour12(const ClockTime& time) { return (time.hour + 11) % 12 + 1; }

// The result of a face formula. Variants in this order: Number, Boolean,
// Color, Text.
using FormulaValue = std::variant<double, bool, Rgb, std::string>;

enum class FormulaValueKind : std::uint8_t {
    Number,
    Boolean,
    Color,
    Text,
};

[[nodiscard]] inline FormulaValueKind formula_value_kind(const FormulaValue& value)
{
    return static_cast<FormulaValueKind>(value.index());
}

// "a number", "true or false", "a color", "a text".
[[nodiscard]] std::string_view describe_formula_value_kind(FormulaValueKind kind);

// A compiled face formula; immutable, so any number of threads may evaluate
// one at once.
class Formula {
public:
    virtual ~Formula() = default;

    // The value at `time`; without a time the clock variables are unknown,
    // so a formula that reads one fails. The error is a message such as
    // "unknown variable $hour".
    [[nodiscard]] virtual Result<FormulaValue> evaluate(std::optional<ClockTime> time) const = 0;

    // True when the formula reads or writes the variable `name` (given
    // without the "$").
    [[nodiscard]] virtual bool reads_variable(std::string_view name) const = 0;
};

// A face formula as the face model keeps it: the source text and the shared
// compiled formula. Copies share the compiled formula.
class ValueExpression {
public:
    // Compiles `source` with the face's option values (read as "$name") and
    // checks it once at 00:00:00.000. Errors: "formula '{}' does not parse:
    // {}" and "formula '{}' fails: {}" with the source and the reason.
    [[nodiscard]] static Result<ValueExpression> compile(std::string_view source, const Settings& options);

    // The value at `time`; an error reads "formula '{}' fails: {}".
    [[nodiscard]] Result<FormulaValue> evaluate(std::optional<ClockTime> time) const;

    // The value at `time` as a number: a Number itself, a Boolean 1 or 0, a
    // Text read as a float (0 when it is none), a Color 0. Errors give 0 and
    // are not reported.
    [[nodiscard]] float number_at(std::optional<ClockTime> time) const;

    // The text exactly as written in the face.
    [[nodiscard]] const std::string& source() const { return m_source; }

    [[nodiscard]] const Formula& formula() const { return *m_formula; }
    [[nodiscard]] const std::shared_ptr<const Formula>& shared_formula() const { return m_formula; }

private:
    ValueExpression(std::string source, std::shared_ptr<const Formula> formula)
        : m_source(std::move(source))
        , m_formula(std::move(formula))
    {
    }

    std::string m_source;
    std::shared_ptr<const Formula> m_formula;
};

}
