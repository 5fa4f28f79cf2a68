/*
 * Checks the text built-ins through whole formulas: full Unicode case mapping, White_Space
 * trimming, the plain text form of values, and substring with its byte offsets, bounds and
 * argument order. Strings made of special white space characters are bound as variables in a
 * TableContext and referred to by name. Every failed substring bound shares one message, so the
 * tests can tell only whether a call failed, not which bound broke.
 */
#include <gtest/gtest.h>

#include "formula/src/function/builtin/formula_cases.h"

namespace horavanta::formula::testing {
namespace {

// Shared by every bounds case below, whichever bound is broken.
constexpr std::string_view out_of_bounds = "Tried to access a tuple or string at an invalid index";

TEST(CaseMapping, UsesFullUnicodeMappings)
{
    // A mapping can change the length: ß uppercases to SS, so the result is longer than the input.
    // Wrong kinds and extra arguments fail on the String kind.
    const FormulaCase cases[] {
        { R"(str::to_uppercase("straße"))", R"(String("STRASSE"))" },
        { R"(str::to_uppercase("abc1"))", R"(String("ABC1"))" },
        { R"(str::to_lowercase("ÀB"))", R"(String("àb"))" },
        { R"(str::to_lowercase("ΟΔΟΣ"))", R"(String("οδος"))" },
        { R"(str::to_lowercase(""))", R"(String(""))" },
        { "str::to_lowercase(5)", "Expected a Value::String, but got Int(5)." },
        { R"(str::to_uppercase("a", "b"))", R"(Expected a Value::String, but got Tuple([String("a"), String("b")]).)" },
    };
    expect_formulas(cases);
}

TEST(Trim, DropsWhiteSpaceAtBothEndsOnly)
{
    TableContext context;
    // Leading no-break space, tab, CR, LF and space, and trailing em space and U+0085, are all
    // White_Space and are dropped. The double space inside stays.
    context.set_variable("spaced", value_from_text("\u00a0\t\r\n a  b\u2003\u0085"));
    // Text made only of white space trims to an empty String.
    context.set_variable("blank", value_from_text(" \u3000 "));
    const FormulaCase cases[] {
        { R"(str::trim(" a b "))", R"(String("a b"))" },
        { "str::trim(spaced)", R"(String("a  b"))" },
        { "str::trim(blank)", R"(String(""))" },
        { "str::trim(5)", "Expected a Value::String, but got Int(5)." },
    };
    expect_formulas(cases, &context);
}

TEST(From, WritesThePlainTextForm)
{
    // A top-level String comes back without quotes, but inside a tuple Strings keep theirs. Floats
    // print with the digits they need, as 0.1 + 0.2 shows, and 3.0 prints as 3.
    const FormulaCase cases[] {
        { "str::from(5)", R"(String("5"))" },
        { "str::from(-5)", R"(String("-5"))" },
        { "str::from(true)", R"(String("true"))" },
        { "str::from()", R"x(String("()"))x" },
        { R"(str::from("a"))", R"(String("a"))" },
        { "str::from(0.1 + 0.2)", R"(String("0.30000000000000004"))" },
        { "str::from(3.0)", R"(String("3"))" },
        { R"(str::from(1, "a"))", R"x(String("(1, \"a\")"))x" },
    };
    expect_formulas(cases);
}

TEST(Substring, CutsAtByteOffsets)
{
    // Offsets count bytes. é takes two, so in "héllo" the text "llo" starts at 3. An end equal to
    // the length, or equal to the start, is allowed.
    const FormulaCase cases[] {
        { R"(str::substring("hello", 1, 3))", R"(String("el"))" },
        { R"(str::substring("hello", 2))", R"(String("llo"))" },
        { R"(str::substring("hello", 5))", R"(String(""))" },
        { R"(str::substring("hello", 2, 2))", R"(String(""))" },
        { R"(str::substring("hello", 0, 5))", R"(String("hello"))" },
        { R"(str::substring("héllo", 3))", R"(String("llo"))" },
        { R"(str::substring("héllo", 1, 3))", R"(String("é"))" },
    };
    expect_formulas(cases);
}

TEST(Substring, RefusesOffsetsOutsideTheTextOrInsideACharacter)
{
    // The largest Int as a start is compared unsigned against the size and fails like any start
    // past the end. In "héllo", offset 2 falls inside é and is refused.
    const FormulaCase cases[] {
        { R"(str::substring("hello", 3, 2))", out_of_bounds },
        { R"(str::substring("hello", 0, 6))", out_of_bounds },
        { R"(str::substring("hello", 6))", out_of_bounds },
        { R"(str::substring("hello", -1))", out_of_bounds },
        { R"(str::substring("hello", 1, -1))", out_of_bounds },
        { R"(str::substring("hello", 9223372036854775807))", out_of_bounds },
        // The start is tested before the end is read.
        { R"(str::substring("hello", -1, "x"))", out_of_bounds },
        { R"(str::substring("héllo", 2))", out_of_bounds },
        { R"(str::substring("héllo", 0, 2))", out_of_bounds },
    };
    expect_formulas(cases);
}

TEST(Substring, ChecksShapeThenElementsInOrder)
{
    // Errors follow argument order: shape, then the text, then start and end, each of which must
    // be an Int, so 1.0 is refused. A start of 9 is not range-checked before the end is converted,
    // so the String end is reported.
    const FormulaCase cases[] {
        { R"(str::substring("hello"))", R"(Expected a Value::Tuple, but got String("hello").)" },
        { R"(str::substring("hello", 1, 2, 3))",
            R"(Expected a Value::Tuple of length 2 to 3, but got Tuple([String("hello"), Int(1), Int(2), Int(3)]).)" },
        { "str::substring(5, 1)", "Expected a Value::String, but got Int(5)." },
        { R"(str::substring("hello", 1.0))", "Expected a Value::Int, but got Float(1.0)." },
        { R"(str::substring("hello", 1, 2.0))", "Expected a Value::Int, but got Float(2.0)." },
        { R"(str::substring("hello", 9, "x"))", R"(Expected a Value::Int, but got String("x").)" },
    };
    expect_formulas(cases);
}

}
}
