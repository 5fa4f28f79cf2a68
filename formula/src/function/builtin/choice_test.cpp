/*
 * Checks if and typeof through whole formulas, comparing each result's diagnostic text or error
 * message with a table. A condition of another kind, or a wrong number of arguments, fails the
 * call. A branch that fails also fails the call, even when it is not the one chosen.
 */
#include <gtest/gtest.h>

#include "formula/src/function/builtin/formula_cases.h"

namespace horavanta::formula::testing {
namespace {

TEST(If, PicksABranchOfAnyKind)
{
    const FormulaCase cases[] {
        { "if(true, 1, 2)", "Int(1)" },
        { "if(false, 1, 2.5)", "Float(2.5)" },
        { R"(if(false, 1, "a"))", R"(String("a"))" },
        { "if(1 < 2, (1, 2), ())", "Tuple([Int(1), Int(2)])" },
        { "if(false, (1, 2), ())", "Empty" },
    };
    expect_formulas(cases);
}

TEST(If, ChecksShapeThenCondition)
{
    // One argument is not a tuple, so if(1) and if() fail on the kind, while two or four arguments
    // fail on the length.
    const FormulaCase cases[] {
        { "if(1, 2, 3)", "Expected a Value::Boolean, but got Int(1)." },
        { "if(true, 1)", "Expected a Value::Tuple of length 3, but got Tuple([Boolean(true), Int(1)])." },
        { "if(true, 1, 2, 3)", "Expected a Value::Tuple of length 3, but got Tuple([Boolean(true), Int(1), Int(2), Int(3)])." },
        { "if(1)", "Expected a Value::Tuple, but got Int(1)." },
        { "if()", "Expected a Value::Tuple, but got Empty." },
    };
    expect_formulas(cases);
}

// Both branches are evaluated before the choice is made.
TEST(If, DoesNotShieldAFailingBranch)
{
    TableContext context;
    // With x at 0, 1 / x fails even though the condition is false and the other branch would give
    // 0.
    context.set_variable("x", Value::from_int(0));
    const FormulaCase cases[] {
        { "if(x > 0, 1 / x, 0)", "Error dividing 1 / 0" },
        { "if(true, 1, y)", "Variable identifier is not bound to anything by context: \"y\"." },
    };
    expect_formulas(cases, &context);
}

TEST(Typeof, NamesEveryKind)
{
    const FormulaCase cases[] {
        { "typeof(1)", R"(String("int"))" },
        { "typeof(1.0)", R"(String("float"))" },
        { "typeof(1, 2)", R"(String("tuple"))" },
        { R"(typeof(""))", R"(String("string"))" },
        { "typeof(true)", R"(String("boolean"))" },
        { "typeof()", R"(String("empty"))" },
    };
    expect_formulas(cases);
}

}
}
