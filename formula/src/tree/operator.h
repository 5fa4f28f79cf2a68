#pragma once

// Operators of the formula tree, with their precedence and arity.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "formula/src/value/value.h"

namespace horavanta::formula {

enum class OperatorKind : std::uint8_t {
    RootNode,
    Add,
    Sub,
    Neg,
    Mul,
    Div,
    Mod,
    Exp,
    Eq,
    Neq,
    Gt,
    Lt,
    Geq,
    Leq,
    And,
    Or,
    Not,
    Assign,
    AddAssign,
    SubAssign,
    MulAssign,
    DivAssign,
    ModAssign,
    ExpAssign,
    AndAssign,
    OrAssign,
    Tuple,
    Chain,
    Const,
    VariableIdentifierWrite,
    VariableIdentifierRead,
    FunctionIdentifier,
};

// An operator; `value` is the payload of Const, `identifier` that of the
// three identifier kinds, and both stay empty otherwise.
struct Operator {
    OperatorKind kind { OperatorKind::RootNode };
    Value value;
    std::string identifier;

    // An operator without payload, a constant, or one of the identifier kinds.
    [[nodiscard]] static Operator simple(OperatorKind kind) { return Operator { kind, {}, {} }; }
    [[nodiscard]] static Operator constant(Value value) { return Operator { OperatorKind::Const, std::move(value), {} }; }
    [[nodiscard]] static Operator variable_read(std::string identifier) { return Operator { OperatorKind::VariableIdentifierRead, {}, std::move(identifier) }; }
    [[nodiscard]] static Operator variable_write(std::string identifier) { return Operator { OperatorKind::VariableIdentifierWrite, {}, std::move(identifier) }; }
    [[nodiscard]] static Operator function(std::string identifier) { return Operator { OperatorKind::FunctionIdentifier, {}, std::move(identifier) }; }
};

// Returns the binding strength, higher binding tighter (RootNode and leaves 200).
[[nodiscard]] unsigned precedence(OperatorKind kind);

// Returns the most children a node of `kind` takes; nothing for Tuple and
// Chain, which take any number.
[[nodiscard]] std::optional<std::size_t> max_arity(OperatorKind kind);

// Const, VariableIdentifierWrite and VariableIdentifierRead.
[[nodiscard]] bool is_leaf(OperatorKind kind);
// Tuple and Chain.
[[nodiscard]] bool is_sequence(OperatorKind kind);
// Neg, Not and FunctionIdentifier.
[[nodiscard]] bool is_prefix(OperatorKind kind);
// Assign and FunctionIdentifier.
[[nodiscard]] bool is_right_to_left(OperatorKind kind);

// Returns the variant name: "Add", "RootNode", ...
[[nodiscard]] std::string_view operator_kind_name(OperatorKind kind);

// Returns the diagnostic form: the variant name, and for payloads
// "Const { value: Int(1) }" or "VariableIdentifierRead { identifier: \"x\" }".
[[nodiscard]] std::string debug_operator(const Operator& op);

// Same variant and equal payload (constants by value_eq).
[[nodiscard]] bool operators_equal(const Operator& left, const Operator& right);

}
