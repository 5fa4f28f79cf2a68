/*
 * Checks the numeric built-ins through whole formulas: min and max with their mixing of Int and
 * Float, the roundings, math::abs, the math functions and the float predicates. Most tests compare
 * the diagnostic text of a result or error with a table through expect_formulas. One test instead
 * tokenizes, builds and evaluates each formula itself, so that doubles can be compared within a
 * few units in the last place. NaN, infinities, negative zero and the ends of the Int range are
 * chosen to pin down which kind each result has.
 */
#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "formula/src/function/builtin/formula_cases.h"

namespace horavanta::formula::testing {
namespace {

// Reused by several tests, since each numeric function here reports a Boolean argument with this
// same text.
constexpr std::string_view expected_number_boolean = "Expected a Value::Float or Value::Int, but got Boolean(true).";

TEST(MinMax, PickTheExtremeKeepingItsKind)
{
    // min(1, 2.5) gives Int(1), because the winner keeps its own kind. 9223372036854775807 widens
    // to 9223372036854775808.0, which is below 9.3e18, so that Float wins max and loses min
    // against 1e19.
    const FormulaCase cases[] {
        { "min(3, 1.5)", "Float(1.5)" },
        { "min(1, 2.5)", "Int(1)" },
        { "max(1, 2, 3)", "Int(3)" },
        { "max(-1, -2.5)", "Int(-1)" },
        // An Int and a Float of equal amount give the Float.
        { "min(2, 2.0)", "Float(2.0)" },
        { "max(2, 2.0)", "Float(2.0)" },
        { "max(9223372036854775807, 9.3e18)", "Float(9.3e18)" },
        { "min(9223372036854775807, 1e19)", "Int(9223372036854775807)" },
        // NaN elements are ignored.
        { "min(nan, 1.5)", "Float(1.5)" },
        { "max(1, nan)", "Int(1)" },
    };
    expect_formulas(cases);
}

// Only a kind that occurs among the elements takes part: Floats beyond the Int
// range are not beaten by the Int start.
TEST(MinMax, StartValuesTakePartOnlyForKindsSeen)
{
    // With only Floats seen, the Int start is left out. Otherwise min(1e19, 2e19) would set 1e19
    // against the largest Int, widened to about 9.22e18, and return the Int. Two NaNs count as no
    // number, so the Int start decides.
    const FormulaCase cases[] {
        { "min(1e19, 2e19)", "Float(1e19)" },
        { "max(-1e19, -2e19)", "Float(-1e19)" },
        { "min(inf, inf)", "Float(inf)" },
        { "max(-inf, -inf)", "Float(-inf)" },
        { "min(nan, nan)", "Int(9223372036854775807)" },
        { "max(nan, nan)", "Int(-9223372036854775808)" },
    };
    expect_formulas(cases);

    TableContext context;
    // () evaluates to Empty, so an empty tuple is supplied through a variable instead.
    context.set_variable("none", Value::from_tuple({}));
    const FormulaCase empty[] {
        { "min(none)", "Int(9223372036854775807)" },
        { "max(none)", "Int(-9223372036854775808)" },
    };
    // With no elements neither kind is seen, and the Int start values come back unchanged.
    expect_formulas(empty, &context);
}

TEST(MinMax, RefuseWhatIsNotATupleOfNumbers)
{
    // One argument is not a tuple, so min(5) fails. Within a tuple the first non-number is the one
    // named, as max(1, "a", true) shows.
    const FormulaCase cases[] {
        { "min(5)", "Expected a Value::Tuple, but got Int(5)." },
        { "max()", "Expected a Value::Tuple, but got Empty." },
        { "min(1, true, 2)", expected_number_boolean },
        { R"(max(1, "a", true))", R"(Expected a Value::Float or Value::Int, but got String("a").)" },
        { "min(1, (2, 3))", "Expected a Value::Float or Value::Int, but got Tuple([Int(2), Int(3)])." },
    };
    expect_formulas(cases);
}

TEST(Roundings, GiveFloatsAlsoForInts)
{
    // Every rounding gives a Float, even from an Int. ceil(-0.5) keeps the sign as -0.0, and round
    // takes halves away from zero. 9007199254740993 is first read as the nearest double,
    // 9007199254740992, before it is rounded.
    const FormulaCase cases[] {
        { "floor(3)", "Float(3.0)" },
        { "floor(-0.5)", "Float(-1.0)" },
        { "ceil(-0.5)", "Float(-0.0)" },
        { "ceil(1.25)", "Float(2.0)" },
        { "round(2.5)", "Float(3.0)" },
        { "round(-2.5)", "Float(-3.0)" },
        { "round(2.4999)", "Float(2.0)" },
        { "round(9007199254740993)", "Float(9007199254740992.0)" },
        { "floor(true)", expected_number_boolean },
        { R"(ceil("1"))", R"(Expected a Value::Float or Value::Int, but got String("1").)" },
    };
    expect_formulas(cases);
}

TEST(Abs, KeepsTheKind)
{
    // The smallest Int is written as a subtraction because 9223372036854775808 itself lies beyond
    // the Int range.
    const FormulaCase cases[] {
        { "math::abs(-3)", "Int(3)" },
        { "math::abs(3)", "Int(3)" },
        { "math::abs(-2.5)", "Float(2.5)" },
        { "math::abs(-0.0)", "Float(0.0)" },
        { "math::abs(-inf)", "Float(inf)" },
        { "math::abs(-9223372036854775807)", "Int(9223372036854775807)" },
        // The smallest Int has no positive counterpart: the same error as negating it.
        { "math::abs(-9223372036854775807 - 1)", "Error negating --9223372036854775808" },
        { "math::abs(true)", expected_number_boolean },
        { "math::abs(1, 2)", "Expected a Value::Float or Value::Int, but got Tuple([Int(1), Int(2)])." },
    };
    expect_formulas(cases);
}

// Results outside the real numbers are Floats, never errors.
TEST(MathFunctions, GiveExactFloats)
{
    // Points outside a function's domain and poles give NaN or an infinity as a Float.
    // math::log(1000, 10) loses its last bit through the change of base, and math::log(8, 1)
    // divides by ln 1, which is 0.
    const FormulaCase cases[] {
        { "math::sqrt(4)", "Float(2.0)" },
        { "math::sqrt(-1)", "Float(NaN)" },
        { "math::ln(0)", "Float(-inf)" },
        { "math::ln(1)", "Float(0.0)" },
        { "math::log2(8)", "Float(3.0)" },
        { "math::log10(1000)", "Float(3.0)" },
        { "math::log(1000, 10)", "Float(2.9999999999999996)" },
        { "math::log(8, 1)", "Float(inf)" },
        { "math::exp(0)", "Float(1.0)" },
        { "math::exp2(10)", "Float(1024.0)" },
        { "math::exp(1000)", "Float(inf)" },
        { "math::pow(2, 10)", "Float(1024.0)" },
        { "math::pow(-8, 0.5)", "Float(NaN)" },
        { "math::pow(0, -1)", "Float(inf)" },
        { "math::hypot(3, 4)", "Float(5.0)" },
        { "math::atan2(1, 0)", "Float(1.5707963267948966)" },
        { "math::atan2(0, -1)", "Float(3.141592653589793)" },
        { "math::cos(0)", "Float(1.0)" },
        { "math::sin(-0.0)", "Float(-0.0)" },
        { "math::acos(2)", "Float(NaN)" },
        { "math::asin(1)", "Float(1.5707963267948966)" },
        { "math::acosh(1)", "Float(0.0)" },
        { "math::cosh(0)", "Float(1.0)" },
        { "math::tanh(inf)", "Float(1.0)" },
        { "math::sinh(-inf)", "Float(-inf)" },
        { "math::asinh(-inf)", "Float(-inf)" },
        { "math::atanh(0.5)", "Float(0.5493061443340548)" },
        { "math::atanh(1)", "Float(inf)" },
        { "math::atanh(-1)", "Float(-inf)" },
        { "math::atanh(2)", "Float(NaN)" },
    };
    expect_formulas(cases);
}

// The last bit of these follows the platform's mathematics library.
TEST(MathFunctions, FollowTheStandardFunctions)
{
    // Holds the expected result as a double rather than as text, so it can be compared
    // numerically.
    struct Case {
        std::string_view formula;
        double expected;
    };
    const Case cases[] {
        { "math::sin(1)", 0.8414709848078965 },
        { "math::cos(1)", 0.5403023058681398 },
        { "math::tan(1)", 1.5574077246549023 },
        { "math::asin(0.5)", 0.5235987755982989 },
        { "math::acos(0.5)", 1.0471975511965979 },
        { "math::atan(1)", 0.7853981633974483 },
        { "math::sinh(1)", 1.1752011936438014 },
        { "math::cosh(1)", 1.5430806348152437 },
        { "math::tanh(1)", 0.7615941559557649 },
        { "math::asinh(1)", 0.881373587019543 },
        { "math::acosh(2)", 1.3169578969248166 },
        { "math::atanh(0.25)", 0.25541281188299536 },
        { "math::exp(1)", 2.718281828459045 },
        { "math::ln(10)", 2.302585092994046 },
        { "math::exp2(0.5)", 1.4142135623730951 },
        { "math::log2(10)", 3.321928094887362 },
        { "math::log10(2)", 0.3010299956639812 },
        { "math::cbrt(2)", 1.2599210498948732 },
        { "math::cbrt(-27)", -3.0 },
        { "math::sqrt(2)", 1.4142135623730951 },
        { "math::pow(2, 0.5)", 1.4142135623730951 },
        { "math::hypot(1, 1)", 1.4142135623730951 },
        { "math::atan2(-1, -1)", -2.356194490192345 },
    };
    // Runs tokenizing, tree building and evaluation by hand, because expect_formulas compares text
    // only. Each stage is asserted, so a failure names its formula.
    for (const Case& test_case : cases) {
        auto tokens = tokenize_formula(test_case.formula);
        ASSERT_TRUE(tokens.has_value()) << test_case.formula;
        auto tree = build_formula_tree(std::move(tokens).value());
        ASSERT_TRUE(tree.has_value()) << test_case.formula;
        EmptyContext context;
        auto value = eval_node(*tree, context);
        // On a failed evaluation, the error message is printed next to the formula.
        ASSERT_TRUE(value.has_value()) << test_case.formula << ": " << value.error().message();
        ASSERT_TRUE(value->is_float()) << test_case.formula;
        // EXPECT_DOUBLE_EQ tolerates a few units in the last place, which absorbs differences
        // between mathematics libraries in the final bit.
        EXPECT_DOUBLE_EQ(*value->as_float(), test_case.expected) << test_case.formula;
    }
}

TEST(MathFunctions, CheckTheirArguments)
{
    // Shape is checked before the elements: math::pow(2) fails on the kind, three arguments fail
    // on the length, and only then is each element converted in order.
    const FormulaCase cases[] {
        { "math::sqrt(true)", expected_number_boolean },
        { "math::ln()", "Expected a Value::Float or Value::Int, but got Empty." },
        { "math::pow(2)", "Expected a Value::Tuple, but got Int(2)." },
        { "math::pow(1, 2, 3)", "Expected a Value::Tuple of length 2, but got Tuple([Int(1), Int(2), Int(3)])." },
        // The offending element alone, the first one first.
        { "math::pow(2, true)", expected_number_boolean },
        { R"(math::log(true, "x"))", expected_number_boolean },
        { R"(math::hypot(1, "x"))", R"(Expected a Value::Float or Value::Int, but got String("x").)" },
        { "math::atan2((1, 2), 1)", "Expected a Value::Float or Value::Int, but got Tuple([Int(1), Int(2)])." },
    };
    expect_formulas(cases);
}

TEST(FloatPredicates, TestTheNumberAsAFloat)
{
    // An Int is accepted and tested as a Float, so the largest Int is finite and not infinite.
    // 5e-324 is subnormal and zero is neither subnormal nor normal, so both give false.
    const FormulaCase cases[] {
        { "math::is_nan(nan)", "Boolean(true)" },
        { "math::is_nan(1)", "Boolean(false)" },
        { "math::is_finite(5)", "Boolean(true)" },
        { "math::is_finite(nan)", "Boolean(false)" },
        { "math::is_finite(-inf)", "Boolean(false)" },
        { "math::is_infinite(-inf)", "Boolean(true)" },
        { "math::is_infinite(9223372036854775807)", "Boolean(false)" },
        { "math::is_normal(0)", "Boolean(false)" },
        { "math::is_normal(1)", "Boolean(true)" },
        { "math::is_normal(5e-324)", "Boolean(false)" },
        { "math::is_normal(inf)", "Boolean(false)" },
        { "math::is_nan(true)", expected_number_boolean },
        { "math::is_normal(1, 2)", "Expected a Value::Float or Value::Int, but got Tuple([Int(1), Int(2)])." },
    };
    expect_formulas(cases);
}

}
}
