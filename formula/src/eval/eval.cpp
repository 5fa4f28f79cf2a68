/*
 * Evaluates an operator tree bottom-up. eval_node evaluates the children left to right, stops at
 * the first error through HV_TRY, and passes the values to eval_operator. eval_operator checks the
 * value count against the operator's arity, then dispatches to the helpers for addition, the other
 * arithmetic, negation, comparison and function calls. Two Ints use checked integer arithmetic,
 * where overflow, a zero divisor and smallest_int / -1 become errors; any other pair of numbers is
 * computed as double. Variables and functions are read from the context, and a function the
 * context reports as UnboundFunction is then looked up among the built-ins.
 */
#include "formula/src/eval/eval.h"

#include <cmath>
#include <limits>

#include "formula/src/function/function.h"
#include "formula/src/value/convert.h"

namespace horavanta::formula {

namespace {

using Values = std::vector<Value>;
using E = FormulaError;

// The one Int whose negation, or whose division by -1, does not fit in int64.
constexpr std::int64_t smallest_int = std::numeric_limits<std::int64_t>::min();

// Checks both operands before choosing a case, so Boolean, Empty and Tuple fail with the
// number-or-text error. A String paired with a number passes those checks but matches no case, and
// ends in OperatorTypeMismatch. Example: 1 + 0.5 skips the Int case and gives Float(1.5).
FormulaResult<Value> add(Values& values)
{
    const Value& left = values[0];
    const Value& right = values[1];
    HV_TRY(check_number_or_text(left));
    HV_TRY(check_number_or_text(right));
    if (left.is_string() && right.is_string())
        return Value::from_string(*left.as_string() + *right.as_string());
    if (left.is_int() && right.is_int()) {
        std::int64_t sum = 0;
        // The builtin stores the wrapped sum and returns true on overflow, so 9223372036854775807
        // + 1 reports AddFailed instead of wrapping.
        if (__builtin_add_overflow(*left.as_int(), *right.as_int(), &sum))
            return Error { E::AddFailed { left, right } };
        return Value::from_int(sum);
    }
    if (left.is_number() && right.is_number())
        return Value::from_float(*to_number(left) + *to_number(right));
    return Error { E::OperatorTypeMismatch { Operator::simple(OperatorKind::Add), { left.kind(), right.kind() } } };
}

FormulaResult<Value> arithmetic(OperatorKind kind, Values& values)
{
    const Value& left = values[0];
    const Value& right = values[1];
    // Both conversions run first, even when the integer branch follows, so any non-number fails
    // here with the left operand checked first: "a" - 1 reports the String.
    double a = HV_TRY(to_number(left));
    double b = HV_TRY(to_number(right));

    // Integer results only when both are Int. C++ truncates toward zero, and the remainder takes
    // the dividend's sign: -7 / 2 is -3, -7 % 2 is -1, 7 % -2 is 1.
    if (left.is_int() && right.is_int()) {
        std::int64_t x = *left.as_int();
        std::int64_t y = *right.as_int();
        std::int64_t result = 0;
        switch (kind) {
        case OperatorKind::Sub:
            if (__builtin_sub_overflow(x, y, &result))
                return Error { E::SubtractFailed { left, right } };
            return Value::from_int(result);
        case OperatorKind::Mul:
            if (__builtin_mul_overflow(x, y, &result))
                return Error { E::MultiplyFailed { left, right } };
            return Value::from_int(result);
        case OperatorKind::Div:
            // Both would trap in hardware rather than give a value.
            if (y == 0 || (x == smallest_int && y == -1))
                return Error { E::DivideFailed { left, right } };
            return Value::from_int(x / y);
        // eval_operator only passes Sub, Mul, Div and Mod here, so default is Mod.
        default:
            if (y == 0 || (x == smallest_int && y == -1))
                return Error { E::ModuloFailed { left, right } };
            return Value::from_int(x % y);
        }
    }

    // IEEE rules apply: 1.0 / 0 is inf and 0.0 / 0 is NaN. fmod(5, 0.0) is NaN, and fmod keeps the
    // dividend's sign, so -7.5 % 2 is -1.5.
    switch (kind) {
    case OperatorKind::Sub:
        return Value::from_float(a - b);
    case OperatorKind::Mul:
        return Value::from_float(a * b);
    case OperatorKind::Div:
        return Value::from_float(a / b);
    default:
        return Value::from_float(std::fmod(a, b));
    }
}

// Converts first only to reject non-numbers. Floats negate their sign bit, so 0.0 becomes -0.0.
FormulaResult<Value> negate(const Value& value)
{
    double number = HV_TRY(to_number(value));
    if (const auto* integer = value.as_int()) {
        if (*integer == smallest_int)
            return Error { E::NegateFailed { value } };
        return Value::from_int(-*integer);
    }
    return Value::from_float(-number);
}

FormulaResult<Value> compare(OperatorKind kind, const Values& values)
{
    const Value& left = values[0];
    const Value& right = values[1];
    // Checks both sides before any conversion. A Tuple therefore reports the number-or-text error,
    // while a String against a number passes here and fails later in to_number.
    HV_TRY(check_number_or_text(left));
    HV_TRY(check_number_or_text(right));

    // Generic lambda, instantiated for std::string, int64 and double. The default branch serves
    // Leq.
    auto decide = [kind](const auto& a, const auto& b) {
        switch (kind) {
        case OperatorKind::Gt:
            return a > b;
        case OperatorKind::Lt:
            return a < b;
        case OperatorKind::Geq:
            return a >= b;
        default:
            return a <= b;
        }
    };
    // std::string compares its bytes as unsigned char, as the language wants.
    if (left.is_string() && right.is_string())
        return Value::from_boolean(decide(*left.as_string(), *right.as_string()));
    // Two Ints compare exactly, with no rounding through double beyond 2^53. Any NaN operand makes
    // every ordering false.
    if (left.is_int() && right.is_int())
        return Value::from_boolean(decide(*left.as_int(), *right.as_int()));
    double a = HV_TRY(to_number(left));
    double b = HV_TRY(to_number(right));
    return Value::from_boolean(decide(a, b));
}

// A value, or any error other than UnboundFunction, is returned as the context gave it, so a
// context can shadow a built-in. Only UnboundFunction falls through, whatever name it carries, and
// the final error names the formula's identifier.
FormulaResult<Value> call_function(const std::string& identifier, const Value& argument, const EvalContext& context)
{
    auto answer = context.call_function(identifier, argument);
    if (answer.has_value() || answer.error().kind() != FormulaErrorKind::UnboundFunction)
        return answer;
    if (auto builtin = find_builtin(identifier))
        return builtin->call(argument);
    return Error { E::UnboundFunction { identifier } };
}

// RootNode, Tuple and Chain take any count. The range check relies on the assignment kinds being
// contiguous from Assign to OrAssign; it lets every assignment reach ContextNotWritable whatever
// its operand count, so a bare "=" gives that error.
std::optional<std::size_t> expected_count(OperatorKind kind)
{
    switch (kind) {
    case OperatorKind::RootNode:
    case OperatorKind::Tuple:
    case OperatorKind::Chain:
        return std::nullopt;
    default:
        if (kind >= OperatorKind::Assign && kind <= OperatorKind::OrAssign)
            return std::nullopt;
        return max_arity(kind);
    }
}

}

FormulaResult<Value> eval_operator(const Operator& op, std::vector<Value> values, const EvalContext& context)
{
    // Example: "1 +" leaves Add with one value, so max_arity 2 against size 1 gives OperatorArity
    // {2, 1}.
    if (auto count = expected_count(op.kind); count && *count != values.size())
        return Error { E::OperatorArity { *count, values.size() } };

    switch (op.kind) {
    // An empty formula, a comment alone or "()" yields Empty.
    case OperatorKind::RootNode:
        if (values.empty())
            return Value::empty();
        return std::move(values.front());
    case OperatorKind::Add:
        return add(values);
    case OperatorKind::Sub:
    case OperatorKind::Mul:
    case OperatorKind::Div:
    case OperatorKind::Mod:
        return arithmetic(op.kind, values);
    case OperatorKind::Neg:
        return negate(values[0]);
    // Always Float, even for two Ints: 2 ^ 10 gives Float(1024.0).
    case OperatorKind::Exp: {
        double base = HV_TRY(to_number(values[0]));
        double exponent = HV_TRY(to_number(values[1]));
        return Value::from_float(std::pow(base, exponent));
    }
    // Equality uses value_eq rather than compare, so any kinds, Tuples and Empty included, may be
    // tested.
    case OperatorKind::Eq:
        return Value::from_boolean(value_eq(values[0], values[1]));
    case OperatorKind::Neq:
        return Value::from_boolean(!value_eq(values[0], values[1]));
    case OperatorKind::Gt:
    case OperatorKind::Lt:
    case OperatorKind::Geq:
    case OperatorKind::Leq:
        return compare(op.kind, values);
    // Both operands are already evaluated, so there is no short-circuit: false && y still fails on
    // y.
    case OperatorKind::And:
    case OperatorKind::Or: {
        bool left = HV_TRY(to_boolean(values[0]));
        bool right = HV_TRY(to_boolean(values[1]));
        return Value::from_boolean(op.kind == OperatorKind::And ? left && right : left || right);
    }
    case OperatorKind::Not:
        return Value::from_boolean(!HV_TRY(to_boolean(values[0])));
    case OperatorKind::Tuple:
        return Value::from_tuple(std::move(values));
    // Only the last value is kept, so 1; 2 gives Int(2). Earlier elements matter only through
    // their errors. The empty check is needed because expected_count skips Chain.
    case OperatorKind::Chain:
        if (values.empty())
            return Error { E::OperatorArity { 1, 0 } };
        return std::move(values.back());
    case OperatorKind::Const:
        return op.value;
    // Evaluates to the identifier's own name as a String.
    case OperatorKind::VariableIdentifierWrite:
        return Value::from_string(op.identifier);
    case OperatorKind::VariableIdentifierRead:
        if (auto value = context.get_value(op.identifier))
            return std::move(*value);
        return Error { E::UnboundVariable { op.identifier } };
    // After the arity check, values[0] is the one argument.
    case OperatorKind::FunctionIdentifier:
        return call_function(op.identifier, values[0], context);
    default: // the nine assignments: formulas never write to their context
        return Error { E::ContextNotWritable {} };
    }
}

// The reserve sizes the vector once for all children. A child's error returns at once, so later
// siblings are never evaluated.
FormulaResult<Value> eval_node(const FormulaNode& node, const EvalContext& context)
{
    std::vector<Value> values;
    values.reserve(node.children().size());
    for (const auto& child : node.children())
        values.push_back(HV_TRY(eval_node(child, context)));
    return eval_operator(node.op(), std::move(values), context);
}

}
