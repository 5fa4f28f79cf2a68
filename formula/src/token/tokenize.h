#pragma once

#include <string_view>
#include <vector>

#include "formula/src/error/error.h"
#include "formula/src/token/token.h"

namespace horavanta::formula {

// Returns the tokens of a formula's UTF-8 text in order, or the first error:
// UnmatchedDoubleQuote, IllegalEscape, DanglingPartialToken, or Custom
// "unmatched inline comment". Comments and white space give no token;
// malformed UTF-8 is read as U+FFFD.
[[nodiscard]] FormulaResult<std::vector<Token>> tokenize_formula(std::string_view formula);

}
