/*
 * Answers fixed questions about each operator kind: its binding strength, the most children it
 * takes, its class (leaf, sequence, prefix or right-to-left), its variant name, its diagnostic
 * form and payload-aware equality. Every function depends only on its arguments and shares no
 * state.
 */
#include "formula/src/tree/operator.h"

#include <array>

namespace horavanta::formula {

namespace {

// This count must equal the number of OperatorKind enumerators, and kind_names must list them in
// declaration order. operator_kind_name indexes the array by the enum's underlying value, so a new
// kind needs an entry in both places.
constexpr std::size_t operator_kind_count = 32;

constexpr std::array<std::string_view, operator_kind_count> kind_names = {
    "RootNode",
    "Add",
    "Sub",
    "Neg",
    "Mul",
    "Div",
    "Mod",
    "Exp",
    "Eq",
    "Neq",
    "Gt",
    "Lt",
    "Geq",
    "Leq",
    "And",
    "Or",
    "Not",
    "Assign",
    "AddAssign",
    "SubAssign",
    "MulAssign",
    "DivAssign",
    "ModAssign",
    "ExpAssign",
    "AndAssign",
    "OrAssign",
    "Tuple",
    "Chain",
    "Const",
    "VariableIdentifierWrite",
    "VariableIdentifierRead",
    "FunctionIdentifier",
};

}

// Exp ranks above Neg and Not, so "-2 ^ 2" negates a power. FunctionIdentifier ranks above every
// binary operator, so "f 1 + 2" adds 2 to the call's result. Chain at 0 groups loosest of all.
unsigned precedence(OperatorKind kind)
{
    switch (kind) {
    case OperatorKind::RootNode:
    case OperatorKind::Const:
    case OperatorKind::VariableIdentifierWrite:
    case OperatorKind::VariableIdentifierRead:
        return 200;
    case OperatorKind::FunctionIdentifier:
        return 190;
    case OperatorKind::Exp:
        return 120;
    case OperatorKind::Neg:
    case OperatorKind::Not:
        return 110;
    case OperatorKind::Mul:
    case OperatorKind::Div:
    case OperatorKind::Mod:
        return 100;
    case OperatorKind::Add:
    case OperatorKind::Sub:
        return 95;
    case OperatorKind::Eq:
    case OperatorKind::Neq:
    case OperatorKind::Gt:
    case OperatorKind::Lt:
    case OperatorKind::Geq:
    case OperatorKind::Leq:
        return 80;
    case OperatorKind::And:
        return 75;
    case OperatorKind::Or:
        return 70;
    case OperatorKind::Tuple:
        return 40;
    case OperatorKind::Chain:
        return 0;
    // Any kind without its own case also gets 50.
    default: // the nine assignments
        return 50;
    }
}

// Binary operators and assignments fall to the default of 2. RootNode takes at most one child, but
// "()" shows it may also have none.
std::optional<std::size_t> max_arity(OperatorKind kind)
{
    switch (kind) {
    case OperatorKind::Tuple:
    case OperatorKind::Chain:
        return std::nullopt;
    case OperatorKind::Const:
    case OperatorKind::VariableIdentifierWrite:
    case OperatorKind::VariableIdentifierRead:
        return 0;
    case OperatorKind::RootNode:
    case OperatorKind::Neg:
    case OperatorKind::Not:
    case OperatorKind::FunctionIdentifier:
        return 1;
    default:
        return 2;
    }
}

bool is_leaf(OperatorKind kind)
{
    return kind == OperatorKind::Const || kind == OperatorKind::VariableIdentifierWrite
        || kind == OperatorKind::VariableIdentifierRead;
}

bool is_sequence(OperatorKind kind) { return kind == OperatorKind::Tuple || kind == OperatorKind::Chain; }

bool is_prefix(OperatorKind kind)
{
    return kind == OperatorKind::Neg || kind == OperatorKind::Not || kind == OperatorKind::FunctionIdentifier;
}

// Only these two nest to the right, as "a = b = c" and "f g x" show; compound assignments share
// Assign's precedence but group from the left.
bool is_right_to_left(OperatorKind kind) { return kind == OperatorKind::Assign || kind == OperatorKind::FunctionIdentifier; }

std::string_view operator_kind_name(OperatorKind kind)
{
    // A value outside the enumerators, which only a cast could produce, maps to "?" instead of
    // indexing past the table.
    auto index = static_cast<std::size_t>(kind);
    return index < operator_kind_count ? kind_names[index] : std::string_view("?");
}

// Kinds without a payload give the bare name. Identifiers go through write_debug_text, so quotes
// and control characters in them appear escaped.
std::string debug_operator(const Operator& op)
{
    std::string out(operator_kind_name(op.kind));
    switch (op.kind) {
    case OperatorKind::Const:
        out.append(" { value: ");
        write_debug(out, op.value);
        out.append(" }");
        break;
    case OperatorKind::VariableIdentifierWrite:
    case OperatorKind::VariableIdentifierRead:
    case OperatorKind::FunctionIdentifier:
        out.append(" { identifier: ");
        write_debug_text(out, op.identifier);
        out.append(" }");
        break;
    default:
        break;
    }
    return out;
}

// Payload fields that a kind does not use are ignored. Constants use value_eq, so Int 1 and Float
// 1.0 differ, and a NaN constant is unequal even to itself.
bool operators_equal(const Operator& left, const Operator& right)
{
    if (left.kind != right.kind)
        return false;
    switch (left.kind) {
    case OperatorKind::Const:
        return value_eq(left.value, right.value);
    case OperatorKind::VariableIdentifierWrite:
    case OperatorKind::VariableIdentifierRead:
    case OperatorKind::FunctionIdentifier:
        return left.identifier == right.identifier;
    default:
        return true;
    }
}

}
