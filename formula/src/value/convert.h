#pragma once

// Conversions with which operators and built-ins demand a kind of value.
// Each reads the value without changing it; on failure the error holds a copy.

#include <cstdint>
#include <string>

#include "formula/src/error/error.h"
#include "formula/src/value/value.h"

namespace horavanta::formula {

// The bool of a Boolean; else ExpectedBoolean.
[[nodiscard]] FormulaResult<bool> to_boolean(const Value& value);

// The integer of an Int (a Float is not converted); else ExpectedInt.
[[nodiscard]] FormulaResult<std::int64_t> to_int(const Value& value);

// The float of a Float, or the float nearest to an Int (ties to even); else
// ExpectedNumber.
[[nodiscard]] FormulaResult<double> to_number(const Value& value);

// A copy of the text of a String; else ExpectedString.
[[nodiscard]] FormulaResult<std::string> to_text(const Value& value);

// A copy of the elements of a Tuple whose count lies in [range.low, range.high];
// ExpectedTupleInLengthRange for a tuple of another length, ExpectedTuple for
// any other kind.
[[nodiscard]] FormulaResult<Value::TupleType> to_bounded_tuple(const Value& value, LengthRange range);

// Nothing for a String, Float or Int; else ExpectedNumberOrString.
[[nodiscard]] FormulaResult<Ok> check_number_or_text(const Value& value);

}
