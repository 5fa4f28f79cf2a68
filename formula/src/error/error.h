#pragma once

// The one error type of the formula engine. Every variant has a fixed English
// message (FormulaError::message); errors own copies of what they name.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <type_traits>
#include <utility>
#include <string>
#include <variant>
#include <vector>

#include "formula/src/token/token.h"
#include "platform/base/result.h"
#include "formula/src/tree/operator.h"
#include "formula/src/value/value.h"

namespace horavanta::formula {

// An inclusive range of counts.
struct LengthRange {
    std::size_t low { 0 };
    std::size_t high { 0 };
};

// The variants, in order; FormulaError::kind() gives one of these.
enum class FormulaErrorKind : std::uint8_t {
    OperatorArity,
    FunctionArity,
    ExpectedString,
    ExpectedInt,
    ExpectedFloat,
    ExpectedNumber,
    ExpectedNumberOrString,
    ExpectedBoolean,
    ExpectedTuple,
    ExpectedTupleOfLength,
    ExpectedTupleInLengthRange,
    ExpectedEmpty,
    AppendToLeaf,
    AppendToHigherPrecedence,
    UnboundVariable,
    UnboundFunction,
    UnexpectedType,
    OperatorTypeMismatch,
    UnmatchedOpeningParenthesis,
    UnmatchedClosingParenthesis,
    UnmatchedDoubleQuote,
    ParenthesisWithoutOperand,
    DanglingPartialToken,
    AddFailed,
    SubtractFailed,
    NegateFailed,
    MultiplyFailed,
    DivideFailed,
    ModuloFailed,
    InvalidPattern,
    ContextNotWritable,
    IllegalEscape,
    BuiltinsCannotBeEnabled,
    BuiltinsCannotBeDisabled,
    IndexOutOfBounds,
    IntFromSizeOverflow,
    IntToSizeOverflow,
    RandomnessUnavailable,
    Custom,
};

inline constexpr std::size_t formula_error_kind_count = 39;

class FormulaError {
public:
    // Payloads, one struct per variant, named as the variant.
    struct OperatorArity { std::size_t expected; std::size_t actual; };
    struct FunctionArity { LengthRange expected; std::size_t actual; };
    struct ExpectedString { Value actual; };
    struct ExpectedInt { Value actual; };
    struct ExpectedFloat { Value actual; };
    struct ExpectedNumber { Value actual; };
    struct ExpectedNumberOrString { Value actual; };
    struct ExpectedBoolean { Value actual; };
    struct ExpectedTuple { Value actual; };
    struct ExpectedTupleOfLength { std::size_t expected_length; Value actual; };
    struct ExpectedTupleInLengthRange { LengthRange expected_length; Value actual; };
    struct ExpectedEmpty { Value actual; };
    struct AppendToLeaf { };
    struct AppendToHigherPrecedence { };
    struct UnboundVariable { std::string identifier; };
    struct UnboundFunction { std::string identifier; };
    struct UnexpectedType { std::vector<ValueKind> expected; Value actual; };
    struct OperatorTypeMismatch { Operator op; std::vector<ValueKind> kinds; };
    struct UnmatchedOpeningParenthesis { };
    struct UnmatchedClosingParenthesis { };
    struct UnmatchedDoubleQuote { };
    struct ParenthesisWithoutOperand { };
    struct DanglingPartialToken { PartialToken token; std::optional<PartialToken> next; };
    struct AddFailed { Value left; Value right; };
    struct SubtractFailed { Value left; Value right; };
    struct NegateFailed { Value value; };
    struct MultiplyFailed { Value left; Value right; };
    struct DivideFailed { Value left; Value right; };
    struct ModuloFailed { Value left; Value right; };
    struct InvalidPattern { std::string pattern; std::string message; };
    struct ContextNotWritable { };
    struct IllegalEscape { std::string sequence; };
    struct BuiltinsCannotBeEnabled { };
    struct BuiltinsCannotBeDisabled { };
    struct IndexOutOfBounds { };
    struct IntFromSizeOverflow { std::size_t size; };
    struct IntToSizeOverflow { std::int64_t integer; };
    struct RandomnessUnavailable { };
    struct Custom { std::string message; };

    // Alternatives in FormulaErrorKind order.
    using Variant = std::variant<OperatorArity, FunctionArity, ExpectedString, ExpectedInt, ExpectedFloat,
        ExpectedNumber, ExpectedNumberOrString, ExpectedBoolean, ExpectedTuple, ExpectedTupleOfLength,
        ExpectedTupleInLengthRange, ExpectedEmpty, AppendToLeaf, AppendToHigherPrecedence, UnboundVariable,
        UnboundFunction, UnexpectedType, OperatorTypeMismatch, UnmatchedOpeningParenthesis,
        UnmatchedClosingParenthesis, UnmatchedDoubleQuote, ParenthesisWithoutOperand, DanglingPartialToken,
        AddFailed, SubtractFailed, NegateFailed, MultiplyFailed, DivideFailed, ModuloFailed, InvalidPattern,
        ContextNotWritable, IllegalEscape, BuiltinsCannotBeEnabled, BuiltinsCannotBeDisabled, IndexOutOfBounds,
        IntFromSizeOverflow, IntToSizeOverflow, RandomnessUnavailable, Custom>;

    // Builds an error from one payload: FormulaError(FormulaError::Custom { "text" }).
    template<typename Payload>
        requires std::is_constructible_v<Variant, Payload&&>
    FormulaError(Payload&& payload)
        : m_variant(std::forward<Payload>(payload))
    {
    }

    // Shorthands for the two errors that contexts raise themselves.
    [[nodiscard]] static FormulaError unbound_function(std::string identifier) { return UnboundFunction { std::move(identifier) }; }
    [[nodiscard]] static FormulaError custom(std::string message) { return Custom { std::move(message) }; }

    // Returns which variant this is; its number is the variant's place.
    [[nodiscard]] FormulaErrorKind kind() const { return static_cast<FormulaErrorKind>(m_variant.index()); }
    // Returns the payload, for std::visit.
    [[nodiscard]] const Variant& variant() const { return m_variant; }

    // Returns the payload when the error is of that variant, else nullptr.
    template<typename Payload>
    [[nodiscard]] const Payload* get_if() const { return std::get_if<Payload>(&m_variant); }

    // Returns the display text, e.g. "Expected a Value::Int, but got Float(2.0)."
    [[nodiscard]] std::string message() const;

private:
    Variant m_variant;
};

// The result of a fallible engine step.
template<typename T = Value>
using FormulaResult = Result<T, FormulaError>;

// Returns the name of a variant, e.g. "UnboundFunction".
[[nodiscard]] std::string_view formula_error_kind_name(FormulaErrorKind kind);

}
