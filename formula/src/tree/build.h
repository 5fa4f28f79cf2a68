#pragma once

#include <string_view>
#include <vector>

#include "formula/src/error/error.h"
#include "formula/src/token/token.h"
#include "formula/src/tree/node.h"

namespace horavanta::formula {

// The text of the Custom error for a tree deeper than max_formula_depth.
// Each operator of a chain such as 1 + 1 + 1 adds a level as a bracket does,
// so the text names both.
inline constexpr std::string_view formula_too_deep_message
    = "the formula is too deep: it nests brackets or chains operators beyond the limit of 256 levels";

// Returns the operator tree of `tokens`, always a RootNode, or the first error:
// AppendToLeaf, UnmatchedOpeningParenthesis, UnmatchedClosingParenthesis,
// ParenthesisWithoutOperand, or Custom (formula_too_deep_message) for a tree
// deeper than max_formula_depth.
[[nodiscard]] FormulaResult<FormulaNode> build_formula_tree(std::vector<Token> tokens);

}
