/*
 * Checks len, contains and contains_any through whole formulas. Kinds must match for a value to be
 * found, NaN is never found, and nested tuples are not searched. The error cases show that the
 * haystack is checked before the needle, and that each needle must be a String, Int, Float or
 * Boolean.
 */
#include <gtest/gtest.h>

#include "formula/src/function/builtin/formula_cases.h"

namespace horavanta::formula::testing {
namespace {

// The message for a two-element tuple given as a needle, reused wherever a tuple needle is
// refused.
constexpr std::string_view not_simple_pair = "Expected one of [String, Int, Float, Boolean], but got Tuple([Int(3), Int(4)]).";

TEST(Len, CountsBytesOrElements)
{
    TableContext context;
    // () evaluates to Empty, so an empty tuple is supplied through a variable.
    context.set_variable("none", Value::from_tuple({}));
    // len counts bytes of a String, so "héllo" gives 6, and only the top-level elements of a
    // tuple, so (1, (2, 3)) gives 2.
    const FormulaCase cases[] {
        { R"(len("héllo"))", "Int(6)" },
        { R"(len(""))", "Int(0)" },
        { "len((1, (2, 3)))", "Int(2)" },
        { "len(none)", "Int(0)" },
        { "len(5)", "Expected one of [String, Tuple], but got Int(5)." },
        { "len()", "Expected one of [String, Tuple], but got Empty." },
    };
    expect_formulas(cases, &context);
}

TEST(Contains, FindsEqualValuesOnly)
{
    // A Boolean never equals an Int, so true is not found among false and 0. In ((1, 2), 3), 3 is
    // found only at the top level.
    const FormulaCase cases[] {
        { "contains((1, 2, 3), 2)", "Boolean(true)" },
        { "contains((1, 2, 3), 2.0)", "Boolean(false)" },
        { "contains((nan, 1), nan)", "Boolean(false)" },
        { R"(contains(("a", "b"), "b"))", "Boolean(true)" },
        { "contains(((1, 2), 3), 3)", "Boolean(true)" },
        { "contains((false, 0), true)", "Boolean(false)" },
    };
    expect_formulas(cases);
}

TEST(Contains, ChecksHaystackBeforeNeedle)
{
    // contains(1, (1, 2)) reports the haystack, although the needle is wrong too. An empty needle
    // is Empty, not a tuple, and is refused as not simple.
    const FormulaCase cases[] {
        { "contains(1, 1)", "Expected a Value::Tuple, but got Int(1)." },
        { "contains(1, (1, 2))", "Expected a Value::Tuple, but got Int(1)." },
        { "contains((1, 2), (3, 4))", not_simple_pair },
        { "contains((1, 2), ())", "Expected one of [String, Int, Float, Boolean], but got Empty." },
        { "contains(5)", "Expected a Value::Tuple, but got Int(5)." },
        { "contains(1, 2, 3)", "Expected a Value::Tuple of length 2, but got Tuple([Int(1), Int(2), Int(3)])." },
    };
    expect_formulas(cases);
}

TEST(ContainsAny, FindsAnyNeedleButChecksThemAll)
{
    TableContext context;
    context.set_variable("none", Value::from_tuple({}));
    // An empty haystack still checks every needle, so the nested tuple fails the call even though
    // nothing could be found. contains_any((1, 2)) takes Int(1) as its haystack.
    const FormulaCase cases[] {
        { "contains_any((1, 2), (3, 2))", "Boolean(true)" },
        { "contains_any((1, 2), (3, 4))", "Boolean(false)" },
        { "contains_any((1, 2), none)", "Boolean(false)" },
        { "contains_any(none, (1, 2))", "Boolean(false)" },
        // A needle of a wrong kind fails the call even after a match.
        { "contains_any((1, 2), (2, (3, 4)))", not_simple_pair },
        { "contains_any(none, (1, (3, 4)))", not_simple_pair },
        { "contains_any((1, 2), 2)", "Expected a Value::Tuple, but got Int(2)." },
        { "contains_any(1, 2)", "Expected a Value::Tuple, but got Int(1)." },
        { "contains_any((1, 2))", "Expected a Value::Tuple, but got Int(1)." },
    };
    expect_formulas(cases, &context);
}

}
}
