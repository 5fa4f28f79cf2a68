#pragma once

// The built-ins of each family, as rows of the name table. The families keep
// their functions private and hand out only these rows.

#include <span>
#include <string_view>

#include "formula/src/function/function.h"

namespace horavanta::formula::builtin {

// One row of the name table: a plain function or a float predicate's test,
// never both.
struct Entry {
    std::string_view name;
    BuiltinFunction::Plain function { nullptr };
    BuiltinFunction::FloatTest test { nullptr };
};

// min, max, the roundings, the "math::" functions and the float predicates.
[[nodiscard]] std::span<const Entry> numeric_entries();

// The bit operations on Int.
[[nodiscard]] std::span<const Entry> bitwise_entries();

// if and typeof.
[[nodiscard]] std::span<const Entry> choice_entries();

// len, contains and contains_any.
[[nodiscard]] std::span<const Entry> tuple_entries();

// The "str::" functions.
[[nodiscard]] std::span<const Entry> text_entries();

}
