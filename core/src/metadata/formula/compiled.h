#pragma once

// The parts of the face formula adapter below ValueExpression: translation of
// the face syntax, the compiled formula and its evaluation context.

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/src/metadata/formula/formula.h"
#include "core/src/settings/settings.h"
#include "formula/src/error/error.h"
#include "formula/src/eval/context.h"
#include "formula/src/tree/node.h"
#include "formula/src/value/value.h"

namespace horavanta::core {

// An option variable: the name without "$" and its engine value.
using OptionVariable = std::pair<std::string, formula::Value>;

// The engine values of the option values, in name order: Boolean as
// Boolean, Color as the String "#rrggbb", TimeFormat as the Int 12 (Hours12)
// or 24, Number as Int, Choice as its word.
[[nodiscard]] std::vector<OptionVariable> option_variables(const Settings& options);

// Rewrites the face syntax into the engine's: "$name" to "__name", the words
// and, or, not, lt, le, gt, ge to their operators, colour literals to quoted
// "#rrggbb" texts; nothing inside quoted text changes.
[[nodiscard]] std::string translate_face_syntax(std::string_view source);

// The message of an engine error in the face's terms: unknown variables and
// names explained, "__" shown as "$".
[[nodiscard]] std::string describe_formula_error(const formula::FormulaError& error);

class CompiledFormula final : public Formula {
public:
    CompiledFormula(formula::FormulaNode tree, std::vector<OptionVariable> options)
        : m_tree(std::move(tree))
        , m_options(std::move(options))
    {
    }

    [[nodiscard]] Result<FormulaValue> evaluate(std::optional<ClockTime> time) const override;
    [[nodiscard]] bool reads_variable(std::string_view name) const override;

private:
    formula::FormulaNode m_tree;
    std::vector<OptionVariable> m_options;
};

// Translates, tokenizes and builds `source`; the error is
// describe_formula_error of the engine's error.
[[nodiscard]] Result<std::unique_ptr<CompiledFormula>> translate_formula(std::string_view source, const Settings& options);

// The context of one evaluation: the clock variables when a time is given,
// the option variables, and the colour functions.
class FaceContext final : public formula::EvalContext {
public:
    FaceContext(std::optional<ClockTime> time, const std::vector<OptionVariable>& options)
        : m_time(time)
        , m_options(options)
    {
    }

    [[nodiscard]] std::optional<formula::Value> get_value(std::string_view identifier) const override;
    [[nodiscard]] formula::FormulaResult<formula::Value> call_function(
        std::string_view identifier, const formula::Value& argument) const override;

private:
    std::optional<ClockTime> m_time;
    const std::vector<OptionVariable>& m_options;
};

}
