/*
 * Turns each formula error variant into its fixed English text and maps error kinds to their
 * names. message visits the payload with one lambda per variant; two helpers supply the shared
 * wording for count ranges and for "Expected a Value::X" errors. Values appear in two styles:
 * debug_value gives type-tagged forms such as Int(1), while display_value gives plain forms such
 * as 1 in the arithmetic errors. formula_error_kind_name reads a table kept in enum order, and a
 * compile-time check ties the variant's size to the kind count.
 */
#include "formula/src/error/error.h"

#include <fmt/format.h>

#include "platform/base/overloaded.h"

namespace horavanta::formula {

namespace {

using E = FormulaError;

// Prints one number when both ends match, else both: {2, 2} gives "2", {2, 3} gives "2 to 3".
std::string range_text(LengthRange range)
{
    if (range.low == range.high)
        return std::to_string(range.low);
    return fmt::format("{} to {}", range.low, range.high);
}

// Builds "Expected a Value::<what>, but got <debug form>."; what "Int" with a Float 2.0 gives
// "Expected a Value::Int, but got Float(2.0).".
std::string expected(std::string_view what, const Value& actual)
{
    return fmt::format("Expected a Value::{}, but got {}.", what, debug_value(actual));
}

}

std::string FormulaError::message() const
{
    // std::visit needs every lambda to return the same type, so the fixed texts are wrapped in
    // std::string to match what fmt::format returns.
    return std::visit(
        Overloaded {
            [](const E::OperatorArity& e) {
                return fmt::format("An operator expected {} arguments, but got {}.", e.expected, e.actual);
            },
            [](const E::FunctionArity& e) {
                // Goes through range_text, so an exact count reads "2" and a range reads "2 to 3".
                return fmt::format("A function expected {} arguments, but got {}.", range_text(e.expected), e.actual);
            },
            [](const E::ExpectedString& e) { return expected("String", e.actual); },
            [](const E::ExpectedInt& e) { return expected("Int", e.actual); },
            [](const E::ExpectedFloat& e) { return expected("Float", e.actual); },
            [](const E::ExpectedNumber& e) { return expected("Float or Value::Int", e.actual); },
            [](const E::ExpectedNumberOrString& e) {
                return fmt::format("Expected a Value::Number or a Value::String, but got {}.", debug_value(e.actual));
            },
            [](const E::ExpectedBoolean& e) { return expected("Boolean", e.actual); },
            [](const E::ExpectedTuple& e) { return expected("Tuple", e.actual); },
            [](const E::ExpectedTupleOfLength& e) {
                return fmt::format("Expected a Value::Tuple of length {}, but got {}.", e.expected_length, debug_value(e.actual));
            },
            [](const E::ExpectedTupleInLengthRange& e) {
                // Prints both ends directly instead of using range_text, so equal ends read "2 to
                // 2".
                return fmt::format("Expected a Value::Tuple of length {} to {}, but got {}.", e.expected_length.low,
                    e.expected_length.high, debug_value(e.actual));
            },
            [](const E::ExpectedEmpty& e) { return expected("Empty", e.actual); },
            [](const E::AppendToLeaf&) { return std::string("Tried to append a node to a leaf node."); },
            [](const E::AppendToHigherPrecedence&) {
                return std::string("Tried to append a node to another node with higher precedence.");
            },
            [](const E::UnboundVariable& e) {
                // debug_text quotes and escapes the identifier, so f followed by a newline shows
                // as "f\n" in quotes.
                return fmt::format("Variable identifier is not bound to anything by context: {}.", debug_text(e.identifier));
            },
            [](const E::UnboundFunction& e) {
                return fmt::format("Function identifier is not bound to anything by context: {}.", debug_text(e.identifier));
            },
            [](const E::UnexpectedType& e) {
                return fmt::format("Expected one of {}, but got {}.", debug_value_kinds(e.expected), debug_value(e.actual));
            },
            [](const E::OperatorTypeMismatch& e) {
                // debug_operator writes simple operators by name and others with their payload,
                // such as Const { value: Int(1) }.
                return fmt::format("The operator {} was called with a wrong combination of types: {}", debug_operator(e.op),
                    debug_value_kinds(e.kinds));
            },
            [](const E::UnmatchedOpeningParenthesis&) { return std::string("Found an unmatched opening parenthesis '('."); },
            [](const E::UnmatchedClosingParenthesis&) { return std::string("Found an unmatched closing parenthesis ')'."); },
            [](const E::UnmatchedDoubleQuote&) { return std::string("Found an unmatched double quote '\"'"); },
            [](const E::ParenthesisWithoutOperand&) {
                return std::string("Found an opening parenthesis that is preceded by something that does not take any "
                                   "arguments on the right, or found a closing parenthesis that is succeeded by something "
                                   "that does not take any arguments on the left.");
            },
            [](const E::DanglingPartialToken& e) {
                // With a following token the message names both; without one, it names only the
                // token left hanging at the end.
                if (e.next)
                    return fmt::format("Found a partial token '{}' that should not be followed by '{}'.",
                        display_partial_token(e.token), display_partial_token(*e.next));
                return fmt::format("Found a partial token '{}' that should be followed by another partial token.",
                    display_partial_token(e.token));
            },
            [](const E::AddFailed& e) {
                // display_value writes plain forms: integers as digits, strings in quotes, tuples
                // in parentheses, empty as ().
                return fmt::format("Error adding {} + {}", display_value(e.left), display_value(e.right));
            },
            [](const E::SubtractFailed& e) {
                return fmt::format("Error subtracting {} - {}", display_value(e.left), display_value(e.right));
            },
            [](const E::NegateFailed& e) { return fmt::format("Error negating -{}", display_value(e.value)); },
            [](const E::MultiplyFailed& e) {
                return fmt::format("Error multiplying {} * {}", display_value(e.left), display_value(e.right));
            },
            [](const E::DivideFailed& e) {
                return fmt::format("Error dividing {} / {}", display_value(e.left), display_value(e.right));
            },
            [](const E::ModuloFailed& e) {
                return fmt::format("Error modulating {} % {}", display_value(e.left), display_value(e.right));
            },
            [](const E::InvalidPattern& e) {
                // Both the pattern and the regex engine's message go through debug_text, so quotes
                // inside them come out escaped.
                return fmt::format("Regular expression {} is invalid: {}", debug_text(e.pattern), debug_text(e.message));
            },
            [](const E::ContextNotWritable&) { return std::string("Cannot manipulate context"); },
            [](const E::IllegalEscape& e) { return fmt::format("Illegal escape sequence: {}", e.sequence); },
            [](const E::BuiltinsCannotBeEnabled&) {
                return std::string("This context does not allow enabling builtin functions");
            },
            [](const E::BuiltinsCannotBeDisabled&) {
                return std::string("This context does not allow disabling builtin functions");
            },
            [](const E::IndexOutOfBounds&) { return std::string("Tried to access a tuple or string at an invalid index"); },
            [](const E::IntFromSizeOverflow& e) {
                return fmt::format("The usize {} does not fit into the chosen integer type", e.size);
            },
            [](const E::IntToSizeOverflow& e) {
                return fmt::format("The int {} does not fit into an usize on this platform", e.integer);
            },
            [](const E::RandomnessUnavailable&) {
                return std::string("The feature 'rand' must be enabled to use randomness");
            },
            [](const E::Custom& e) { return fmt::format("Error: {}", e.message); },
        },
        m_variant);
}

// Looks the name up by the enum's numeric value; a value past the table, which a cast can produce,
// gives "?".
std::string_view formula_error_kind_name(FormulaErrorKind kind)
{
    // Entries follow FormulaErrorKind order; because the array is sized by the count, an extra
    // entry fails to compile, while a missing one would be left as an empty view.
    static constexpr std::string_view names[formula_error_kind_count] = {
        "OperatorArity",
        "FunctionArity",
        "ExpectedString",
        "ExpectedInt",
        "ExpectedFloat",
        "ExpectedNumber",
        "ExpectedNumberOrString",
        "ExpectedBoolean",
        "ExpectedTuple",
        "ExpectedTupleOfLength",
        "ExpectedTupleInLengthRange",
        "ExpectedEmpty",
        "AppendToLeaf",
        "AppendToHigherPrecedence",
        "UnboundVariable",
        "UnboundFunction",
        "UnexpectedType",
        "OperatorTypeMismatch",
        "UnmatchedOpeningParenthesis",
        "UnmatchedClosingParenthesis",
        "UnmatchedDoubleQuote",
        "ParenthesisWithoutOperand",
        "DanglingPartialToken",
        "AddFailed",
        "SubtractFailed",
        "NegateFailed",
        "MultiplyFailed",
        "DivideFailed",
        "ModuloFailed",
        "InvalidPattern",
        "ContextNotWritable",
        "IllegalEscape",
        "BuiltinsCannotBeEnabled",
        "BuiltinsCannotBeDisabled",
        "IndexOutOfBounds",
        "IntFromSizeOverflow",
        "IntToSizeOverflow",
        "RandomnessUnavailable",
        "Custom",
    };
    auto index = static_cast<std::size_t>(kind);
    return index < formula_error_kind_count ? names[index] : std::string_view("?");
}

// kind() casts the variant index straight to the enum, so this keeps the alternatives, the enum
// and the name table the same length.
static_assert(std::variant_size_v<FormulaError::Variant> == formula_error_kind_count);

}
