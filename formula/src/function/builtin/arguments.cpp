/*
 * Checks that a built-in's argument is a Tuple, and optionally that it has a given length, then
 * returns a span over its elements. The span views the argument's storage, so it must not outlive
 * the argument. to_tuple_of_length builds on to_tuple, so a non-Tuple reports ExpectedTuple before
 * any length check.
 */
#include "formula/src/function/builtin/arguments.h"

namespace horavanta::formula {

FormulaResult<std::span<const Value>> to_tuple(const Value& argument)
{
    const Value::TupleType* elements = argument.as_tuple();
    if (!elements)
        return Error { FormulaError(FormulaError::ExpectedTuple { argument }) };
    return std::span<const Value>(*elements);
}

FormulaResult<std::span<const Value>> to_tuple_of_length(const Value& argument, std::size_t length)
{
    auto elements = HV_TRY(to_tuple(argument));
    if (elements.size() != length)
        return Error { FormulaError(FormulaError::ExpectedTupleOfLength { length, argument }) };
    return elements;
}

}
