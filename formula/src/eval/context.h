#pragma once

// What evaluation asks of its caller: the variables a formula reads and the
// functions it calls. Evaluation borrows the context for one call and never
// writes to it; one context may be used by one evaluation at a time, while
// several threads evaluate the same tree each with its own context.

#include <optional>
#include <string_view>

#include "formula/src/error/error.h"
#include "formula/src/value/value.h"

namespace horavanta::formula {

class EvalContext {
public:
    virtual ~EvalContext() = default;

    // Returns the value of the variable `identifier`, or nothing when the
    // context has no such variable (evaluation then fails with UnboundVariable).
    [[nodiscard]] virtual std::optional<Value> get_value(std::string_view identifier) const = 0;

    // Calls the function `identifier` with its one argument (several arguments
    // arrive as one Tuple, none as Empty). For a name the context does not
    // know it must answer FormulaError::UnboundFunction; evaluation then tries
    // the built-in functions.
    [[nodiscard]] virtual FormulaResult<Value> call_function(std::string_view identifier, const Value& argument) const = 0;
};

// A context with no variables and no functions of its own: only built-ins.
class EmptyContext final : public EvalContext {
public:
    [[nodiscard]] std::optional<Value> get_value(std::string_view) const override { return std::nullopt; }
    [[nodiscard]] FormulaResult<Value> call_function(std::string_view identifier, const Value&) const override
    {
        return Error { FormulaError::unbound_function(std::string(identifier)) };
    }
};

}
