// Lengths and membership. Membership uses value equality, so 1 and 1.0 differ
// and a NaN is never found.

#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

#include "formula/src/function/builtin/arguments.h"
#include "formula/src/function/builtin/family.h"
#include "formula/src/value/convert.h"

namespace horavanta::formula::builtin {
namespace {

// Only these kinds may be searched for; the list order shows in the message.
bool is_simple(const Value& value)
{
    return value.is_string() || value.is_int() || value.is_float() || value.is_boolean();
}

FormulaError not_simple(const Value& value)
{
    return FormulaError::UnexpectedType { { ValueKind::String, ValueKind::Int, ValueKind::Float, ValueKind::Boolean }, value };
}

FormulaResult<std::span<const Value>> haystack_of(const Value& value)
{
    if (const Value::TupleType* elements = value.as_tuple())
        return std::span<const Value>(*elements);
    return Error { FormulaError(FormulaError::ExpectedTuple { value }) };
}

bool holds(std::span<const Value> haystack, const Value& needle)
{
    return std::any_of(haystack.begin(), haystack.end(), [&](const Value& element) { return value_eq(element, needle); });
}

FormulaResult<Value> length(const Value& argument)
{
    // Sizes of values in memory always fit an Int.
    if (const std::string* text = argument.as_string())
        return Value::from_int(static_cast<std::int64_t>(text->size()));
    if (const Value::TupleType* elements = argument.as_tuple())
        return Value::from_int(static_cast<std::int64_t>(elements->size()));
    return Error { FormulaError(FormulaError::UnexpectedType { { ValueKind::String, ValueKind::Tuple }, argument }) };
}

FormulaResult<Value> contains(const Value& argument)
{
    auto pair = HV_TRY(to_tuple_of_length(argument, 2));
    auto haystack = HV_TRY(haystack_of(pair[0]));
    const Value& needle = pair[1];
    if (!is_simple(needle))
        return Error { not_simple(needle) };
    return Value::from_boolean(holds(haystack, needle));
}

// Every needle is checked for its kind, also after one was found.
FormulaResult<Value> contains_any(const Value& argument)
{
    auto pair = HV_TRY(to_tuple_of_length(argument, 2));
    auto haystack = HV_TRY(haystack_of(pair[0]));
    auto needles = HV_TRY(haystack_of(pair[1]));
    bool found = false;
    for (const Value& needle : needles) {
        if (!is_simple(needle))
            return Error { not_simple(needle) };
        if (!found)
            found = holds(haystack, needle);
    }
    return Value::from_boolean(found);
}

constexpr std::array entries {
    Entry { "len", length },
    Entry { "contains", contains },
    Entry { "contains_any", contains_any },
};

}

std::span<const Entry> tuple_entries() { return entries; }

}
