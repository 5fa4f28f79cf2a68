#pragma once

// Argument shapes shared by the built-in functions. Each reads the argument
// without changing it; on failure the error holds a copy of the offending
// value.

#include <cstddef>
#include <span>

#include "formula/src/error/error.h"
#include "formula/src/value/value.h"

namespace horavanta::formula {

// Returns the elements of a Tuple of any length (a view into `argument`);
// ExpectedTuple holding the argument for any other kind.
[[nodiscard]] FormulaResult<std::span<const Value>> to_tuple(const Value& argument);

// Returns the elements of a Tuple of exactly `length` elements (a view into
// `argument`); ExpectedTupleOfLength with the whole tuple for another length,
// ExpectedTuple holding the argument for any other kind.
[[nodiscard]] FormulaResult<std::span<const Value>> to_tuple_of_length(const Value& argument, std::size_t length);

}
