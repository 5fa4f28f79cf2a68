/*
 * Checks that a value has the kind an operator or built-in needs and returns its contents.
 * Otherwise it returns an error that names the expected kind and carries the offending value. Only
 * to_number accepts a second kind, turning an Int into a float.
 */
#include "formula/src/value/convert.h"

namespace horavanta::formula {

FormulaResult<bool> to_boolean(const Value& value)
{
    if (const auto* boolean = value.as_boolean())
        return *boolean;
    return Error { FormulaError::ExpectedBoolean { value } };
}

FormulaResult<std::int64_t> to_int(const Value& value)
{
    if (const auto* integer = value.as_int())
        return *integer;
    return Error { FormulaError::ExpectedInt { value } };
}

// For example, Int 9007199254740993, one past 2^53, yields 9007199254740992.0.
FormulaResult<double> to_number(const Value& value)
{
    if (const auto* number = value.as_float())
        return *number;
    // The conversion rounds to nearest, ties to even, in the default mode.
    if (const auto* integer = value.as_int())
        return static_cast<double>(*integer);
    return Error { FormulaError::ExpectedNumber { value } };
}

FormulaResult<std::string> to_text(const Value& value)
{
    if (const auto* text = value.as_string())
        return *text;
    return Error { FormulaError::ExpectedString { value } };
}

FormulaResult<Value::TupleType> to_bounded_tuple(const Value& value, LengthRange range)
{
    const auto* elements = value.as_tuple();
    if (!elements)
        return Error { FormulaError::ExpectedTuple { value } };
    // Both bounds are inclusive: with low 2 and high 3, tuples of 2 or 3 elements pass and one of
    // 4 fails.
    if (elements->size() < range.low || elements->size() > range.high)
        return Error { FormulaError::ExpectedTupleInLengthRange { range, value } };
    return *elements;
}

FormulaResult<Ok> check_number_or_text(const Value& value)
{
    if (value.is_string() || value.is_number())
        return Ok {};
    return Error { FormulaError::ExpectedNumberOrString { value } };
}

}
