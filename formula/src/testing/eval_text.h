#pragma once

// Helpers for table-driven formula tests. Header-only: it must stay out of the
// engine library.

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "formula/src/error/error.h"
#include "formula/src/eval/context.h"
#include "formula/src/eval/eval.h"
#include "formula/src/token/tokenize.h"
#include "formula/src/tree/build.h"
#include "formula/src/value/value.h"

namespace horavanta::formula::testing {

// A context with a fixed table of variables and of functions; unknown
// functions answer UnboundFunction as the engine expects.
class TableContext : public EvalContext {
public:
    using Function = std::function<FormulaResult<Value>(const Value&)>;

    TableContext& set_variable(std::string name, Value value)
    {
        m_variables.insert_or_assign(std::move(name), std::move(value));
        return *this;
    }
    TableContext& set_function(std::string name, Function function)
    {
        m_functions.insert_or_assign(std::move(name), std::move(function));
        return *this;
    }

    [[nodiscard]] std::optional<Value> get_value(std::string_view identifier) const override
    {
        auto found = m_variables.find(identifier);
        if (found == m_variables.end())
            return std::nullopt;
        return found->second;
    }
    [[nodiscard]] FormulaResult<Value> call_function(std::string_view identifier, const Value& argument) const override
    {
        auto found = m_functions.find(identifier);
        if (found == m_functions.end())
            return Error { FormulaError::unbound_function(std::string(identifier)) };
        return found->second(argument);
    }

private:
    std::map<std::string, Value, std::less<>> m_variables;
    std::map<std::string, Function, std::less<>> m_functions;
};

// Returns the operator tree of `formula`, or the tokenizer's or the tree
// builder's error.
[[nodiscard]] inline FormulaResult<FormulaNode> tokenize_and_build(std::string_view formula)
{
    auto tokens = HV_TRY(tokenize_formula(formula));
    return build_formula_tree(std::move(tokens));
}

// Tokenizes, builds and evaluates `formula`, without a context of its own
// when `context` is null. Returns the result's diagnostic form ("Int(3)") or
// the error's message.
[[nodiscard]] inline std::string eval_text(std::string_view formula, const EvalContext* context = nullptr)
{
    auto tree = tokenize_and_build(formula);
    if (tree.is_error())
        return tree.error().message();
    EmptyContext empty;
    auto value = eval_node(*tree, context ? *context : static_cast<const EvalContext&>(empty));
    if (value.is_error())
        return value.error().message();
    return debug_value(*value);
}

// Tokenizes and builds `formula`. Returns the tree's diagnostic form (see
// debug_tree) or the error's message.
[[nodiscard]] inline std::string tree_text(std::string_view formula)
{
    auto tree = tokenize_and_build(formula);
    if (tree.is_error())
        return tree.error().message();
    return debug_tree(*tree);
}

}
