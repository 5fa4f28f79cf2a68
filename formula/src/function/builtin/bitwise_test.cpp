/*
 * Checks the bit built-ins through expect_formulas, which compares each formula's rendered result
 * or error with the expected text.
 */
#include <gtest/gtest.h>

#include "formula/src/function/builtin/formula_cases.h"

namespace horavanta::formula::testing {
namespace {

TEST(BitOperations, WorkOnTheBitsOfInts)
{
    // -1 has every bit set, so bitand with the largest Int returns it unchanged. bitnot of the
    // largest Int sets only the sign bit, giving smallest_int.
    const FormulaCase cases[] {
        { "bitand(6, 3)", "Int(2)" },
        { "bitor(6, 3)", "Int(7)" },
        { "bitxor(6, 3)", "Int(5)" },
        { "bitand(-1, 9223372036854775807)", "Int(9223372036854775807)" },
        { "bitnot(0)", "Int(-1)" },
        { "bitnot(9223372036854775807)", "Int(-9223372036854775808)" },
    };
    expect_formulas(cases);
}

// Counts are taken modulo 64; bits shifted out are lost, never an error.
TEST(BitOperations, ShiftByCountsModulo64)
{
    // A count of -1 is 63 modulo 64, so shl(1, -1) lands in the sign bit. smallest_int has zero
    // low bits, so it shifts by 0. shr is arithmetic: -16 becomes -4, and -1 stays -1. shr(16, 66)
    // shifts by 2.
    const FormulaCase cases[] {
        { "shl(1, 3)", "Int(8)" },
        { "shl(1, 64)", "Int(1)" },
        { "shl(1, 65)", "Int(2)" },
        { "shl(1, -1)", "Int(-9223372036854775808)" },
        { "shl(3, 63)", "Int(-9223372036854775808)" },
        { "shl(-1, 9223372036854775807)", "Int(-9223372036854775808)" },
        { "shl(5, -9223372036854775807 - 1)", "Int(5)" },
        { "shr(-16, 2)", "Int(-4)" },
        { "shr(-1, 63)", "Int(-1)" },
        { "shr(16, 2)", "Int(4)" },
        { "shr(16, 66)", "Int(4)" },
        { "shr(-9223372036854775807 - 1, -1)", "Int(-1)" },
    };
    expect_formulas(cases);
}

TEST(BitOperations, AcceptOnlyInts)
{
    // bitxor(1) fails the Tuple check. bitnot(1, 2) reports an Int error because bitnot takes its
    // whole argument as one Int.
    const FormulaCase cases[] {
        { "bitand(1.0, 1)", "Expected a Value::Int, but got Float(1.0)." },
        { "bitor(1, 1.0)", "Expected a Value::Int, but got Float(1.0)." },
        { "shl(true, 1.5)", "Expected a Value::Int, but got Boolean(true)." },
        { "bitnot(true)", "Expected a Value::Int, but got Boolean(true)." },
        { "bitnot(2.0)", "Expected a Value::Int, but got Float(2.0)." },
        { "bitxor(1)", "Expected a Value::Tuple, but got Int(1)." },
        { "shr(1, 2, 3)", "Expected a Value::Tuple of length 2, but got Tuple([Int(1), Int(2), Int(3)])." },
        { "bitnot(1, 2)", "Expected a Value::Int, but got Tuple([Int(1), Int(2)])." },
    };
    expect_formulas(cases);
}

}
}
