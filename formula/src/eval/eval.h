#pragma once

// Evaluation of an operator tree against a context. Strict: every operand is
// evaluated before its operator, left to right; the first error wins.

#include <vector>

#include "formula/src/error/error.h"
#include "formula/src/eval/context.h"
#include "formula/src/tree/node.h"
#include "formula/src/value/value.h"

namespace horavanta::formula {

// Returns the value of `node` or the first error met. Recursion depth follows
// the tree's depth, which build_formula_tree bounds.
[[nodiscard]] FormulaResult<Value> eval_node(const FormulaNode& node, const EvalContext& context);

// Applies `op` to the values of a node's children, in order. Fails with
// OperatorArity when the count does not suit the operator.
[[nodiscard]] FormulaResult<Value> eval_operator(const Operator& op, std::vector<Value> values, const EvalContext& context);

}
