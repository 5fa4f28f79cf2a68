#pragma once

// The built-in functions of the formula language and their lookup by name.
// Every built-in is a pure function of its one argument: several arguments
// arrive as one Tuple, none as Empty.

#include <array>
#include <optional>
#include <string_view>

#include "formula/src/error/error.h"
#include "formula/src/value/value.h"

namespace horavanta::formula {

// One built-in function, owned by its caller. Copying is cheap and calling
// never changes the object, so it may be called any number of times.
class BuiltinFunction {
public:
    // A built-in that holds no data.
    using Plain = FormulaResult<Value> (*)(const Value& argument);
    // The test a float predicate applies to its number.
    using FloatTest = bool (*)(double number);

    // Returns a function that calls `function`, which must not be null.
    [[nodiscard]] static BuiltinFunction plain(Plain function);
    // Returns a predicate that reads its argument as a number (an Int becomes
    // the nearest Float) and gives the Boolean of `test`, which must not be null.
    [[nodiscard]] static BuiltinFunction float_predicate(FloatTest test);

    // Returns the function's result for `argument`, or the error of the first
    // argument check that fails. Never changes `argument`.
    [[nodiscard]] FormulaResult<Value> call(const Value& argument) const;

    // Returns an independent copy that behaves identically.
    [[nodiscard]] BuiltinFunction clone() const { return *this; }

private:
    BuiltinFunction(Plain function, FloatTest test)
        : m_function(function)
        , m_test(test)
    {
    }

    Plain m_function { nullptr };
    FloatTest m_test { nullptr };
};

// The number of built-in names.
inline constexpr std::size_t builtin_count = 49;

// Returns the built-in named exactly `name` (byte for byte: case, blanks and
// the "math::" and "str::" prefixes count), or nothing for any other name.
[[nodiscard]] std::optional<BuiltinFunction> find_builtin(std::string_view name);

// Returns every built-in name, in the order of the name table.
[[nodiscard]] const std::array<std::string_view, builtin_count>& builtin_names();

}
