#pragma once

// Table-driven checks of built-ins through whole formulas. Test-only header.

#include <span>
#include <string_view>

#include <gtest/gtest.h>

#include "formula/src/eval/context.h"
#include "formula/src/testing/eval_text.h"

namespace horavanta::formula::testing {

// A formula and the diagnostic form of its value ("Int(3)") or the message
// of its error.
struct FormulaCase {
    std::string_view formula;
    std::string_view expected;
};

inline void expect_formulas(std::span<const FormulaCase> cases, const EvalContext* context = nullptr)
{
    for (const FormulaCase& test_case : cases)
        EXPECT_EQ(eval_text(test_case.formula, context), test_case.expected) << "formula: " << test_case.formula;
}

}
