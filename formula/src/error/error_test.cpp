/*
 * Checks that every FormulaError variant formats to its exact English text and that kind numbering
 * follows the variant order. The first test pairs payloads with their expected messages and counts
 * the distinct kinds seen, so it fails if any variant lacks a case. The second checks kind(), the
 * name lookup, the unbound_function shorthand and get_if returning null for another variant.
 */
#include <gtest/gtest.h>

#include <set>

#include "formula/src/error/error.h"

namespace horavanta::formula {
namespace {

using E = FormulaError;

TEST(FormulaErrorMessages, EveryVariantHasItsText)
{
    // A one-element tuple shared by several cases: its debug form is Tuple([Int(1)]), its display
    // form (1).
    const auto tuple = Value::from_tuple({ Value::from_int(1) });
    // Some variants appear twice to cover both branches of their formatting, such as a single
    // count against a range, or a partial token with and without a follower.
    const std::pair<FormulaError, const char*> cases[] = {
        { E::OperatorArity { 2, 1 }, "An operator expected 2 arguments, but got 1." },
        { E::FunctionArity { { 2, 2 }, 3 }, "A function expected 2 arguments, but got 3." },
        { E::FunctionArity { { 2, 3 }, 1 }, "A function expected 2 to 3 arguments, but got 1." },
        { E::ExpectedString { Value::from_int(1) }, "Expected a Value::String, but got Int(1)." },
        { E::ExpectedInt { Value::from_float(2.0) }, "Expected a Value::Int, but got Float(2.0)." },
        { E::ExpectedFloat { Value::from_int(1) }, "Expected a Value::Float, but got Int(1)." },
        { E::ExpectedNumber { Value::empty() }, "Expected a Value::Float or Value::Int, but got Empty." },
        { E::ExpectedNumberOrString { Value::from_boolean(true) },
            "Expected a Value::Number or a Value::String, but got Boolean(true)." },
        { E::ExpectedBoolean { Value::from_string("x") }, "Expected a Value::Boolean, but got String(\"x\")." },
        { E::ExpectedTuple { Value::from_int(5) }, "Expected a Value::Tuple, but got Int(5)." },
        { E::ExpectedTupleOfLength { 3, tuple }, "Expected a Value::Tuple of length 3, but got Tuple([Int(1)])." },
        { E::ExpectedTupleInLengthRange { { 2, 3 }, tuple },
            "Expected a Value::Tuple of length 2 to 3, but got Tuple([Int(1)])." },
        { E::ExpectedEmpty { Value::from_int(1) }, "Expected a Value::Empty, but got Int(1)." },
        { E::AppendToLeaf {}, "Tried to append a node to a leaf node." },
        { E::AppendToHigherPrecedence {}, "Tried to append a node to another node with higher precedence." },
        { E::UnboundVariable { "x" }, "Variable identifier is not bound to anything by context: \"x\"." },
        { E::UnboundFunction { "f\n" }, "Function identifier is not bound to anything by context: \"f\\n\"." },
        { E::UnexpectedType { { ValueKind::String, ValueKind::Tuple }, Value::from_int(1) },
            "Expected one of [String, Tuple], but got Int(1)." },
        { E::OperatorTypeMismatch { Operator::simple(OperatorKind::Add), { ValueKind::String, ValueKind::Int } },
            "The operator Add was called with a wrong combination of types: [String, Int]" },
        { E::OperatorTypeMismatch { Operator::constant(Value::from_int(1)), {} },
            "The operator Const { value: Int(1) } was called with a wrong combination of types: []" },
        { E::OperatorTypeMismatch { Operator::function("f"), { ValueKind::Empty } },
            "The operator FunctionIdentifier { identifier: \"f\" } was called with a wrong combination of types: [Empty]" },
        { E::UnmatchedOpeningParenthesis {}, "Found an unmatched opening parenthesis '('." },
        { E::UnmatchedClosingParenthesis {}, "Found an unmatched closing parenthesis ')'." },
        { E::UnmatchedDoubleQuote {}, "Found an unmatched double quote '\"'" },
        { E::ParenthesisWithoutOperand {},
            "Found an opening parenthesis that is preceded by something that does not take any arguments on the right, "
            "or found a closing parenthesis that is succeeded by something that does not take any arguments on the "
            "left." },
        { E::DanglingPartialToken { PartialToken::single(PartialTokenKind::Ampersand),
              PartialToken::literal_run("b") },
            "Found a partial token '&' that should not be followed by 'b'." },
        { E::DanglingPartialToken { PartialToken::single(PartialTokenKind::VerticalBar), std::nullopt },
            "Found a partial token '|' that should be followed by another partial token." },
        { E::AddFailed { Value::from_int(INT64_MAX), Value::from_int(1) }, "Error adding 9223372036854775807 + 1" },
        { E::SubtractFailed { Value::from_string("a"), Value::from_float(0.5) }, "Error subtracting \"a\" - 0.5" },
        { E::NegateFailed { Value::from_int(INT64_MIN) }, "Error negating --9223372036854775808" },
        { E::MultiplyFailed { Value::from_float(1e21), tuple }, "Error multiplying 1000000000000000000000 * (1)" },
        { E::DivideFailed { Value::from_int(1), Value::from_int(0) }, "Error dividing 1 / 0" },
        { E::ModuloFailed { Value::from_int(1), Value::empty() }, "Error modulating 1 % ()" },
        { E::InvalidPattern { "[a", "unclosed \"class\"" },
            "Regular expression \"[a\" is invalid: \"unclosed \\\"class\\\"\"" },
        { E::ContextNotWritable {}, "Cannot manipulate context" },
        { E::IllegalEscape { "\\n" }, "Illegal escape sequence: \\n" },
        { E::BuiltinsCannotBeEnabled {}, "This context does not allow enabling builtin functions" },
        { E::BuiltinsCannotBeDisabled {}, "This context does not allow disabling builtin functions" },
        { E::IndexOutOfBounds {}, "Tried to access a tuple or string at an invalid index" },
        { E::IntFromSizeOverflow { 18446744073709551615u },
            "The usize 18446744073709551615 does not fit into the chosen integer type" },
        { E::IntToSizeOverflow { -1 }, "The int -1 does not fit into an usize on this platform" },
        { E::RandomnessUnavailable {}, "The feature 'rand' must be enabled to use randomness" },
        { E::Custom { "write darken(color, share)" }, "Error: write darken(color, share)" },
    };
    // Kinds go into a set, so repeats count once and the size reaches formula_error_kind_count
    // only when all 39 variants appear.
    std::set<FormulaErrorKind> seen;
    for (const auto& [error, message] : cases) {
        // The kind's name in the failure output shows which case differed.
        EXPECT_EQ(error.message(), message) << formula_error_kind_name(error.kind());
        seen.insert(error.kind());
    }
    EXPECT_EQ(seen.size(), formula_error_kind_count);
}

TEST(FormulaErrorMessages, KindFollowsVariantOrder)
{
    EXPECT_EQ(FormulaError(E::OperatorArity { 1, 0 }).kind(), FormulaErrorKind::OperatorArity);
    // Custom is the last alternative, index 38 of 39.
    EXPECT_EQ(static_cast<int>(FormulaError(E::Custom { "x" }).kind()), 38);
    EXPECT_EQ(formula_error_kind_name(FormulaErrorKind::DanglingPartialToken), "DanglingPartialToken");
    // The shorthand stores an UnboundFunction payload, which get_if reads back.
    auto error = FormulaError::unbound_function("g");
    ASSERT_NE(error.get_if<E::UnboundFunction>(), nullptr);
    EXPECT_EQ(error.get_if<E::UnboundFunction>()->identifier, "g");
    // get_if of another payload type yields nullptr instead of throwing.
    EXPECT_EQ(error.get_if<E::Custom>(), nullptr);
}

}
}
