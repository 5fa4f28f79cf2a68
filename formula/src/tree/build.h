#pragma once

#include <string_view>
#include <vector>

#include "formula/src/error/error.h"
#include "formula/src/token/token.h"
#include "formula/src/tree/node.h"

namespace horavanta::formula {

// The text of the Custom error for a formula nested deeper than
// max_formula_depth.
inline constexpr std::string_view formula_too_deep_message = "the formula is nested more than 256 levels deep";

// Returns the operator tree of `tokens`, always a RootNode, or the first error:
// AppendToLeaf, UnmatchedOpeningParenthesis, UnmatchedClosingParenthesis,
// ParenthesisWithoutOperand, or Custom (formula_too_deep_message) for a tree
// deeper than max_formula_depth.
[[nodiscard]] FormulaResult<FormulaNode> build_formula_tree(std::vector<Token> tokens);

}
