/*
 * Looks up built-in functions by name across five family tables, turning each table entry into a
 * BuiltinFunction. A BuiltinFunction either calls a plain function or converts its argument to a
 * number and applies a float test. find_builtin scans the families in table order. builtin_names
 * fills one static array on its first call and checks that the tables hold exactly builtin_count
 * names.
 */
#include "formula/src/function/function.h"

#include "formula/src/function/builtin/family.h"
#include "formula/src/value/convert.h"
#include "platform/base/verify.h"

namespace horavanta::formula {
namespace {

// The families in the order of the name table.
constexpr std::array families {
    builtin::numeric_entries,
    builtin::bitwise_entries,
    builtin::choice_entries,
    builtin::tuple_entries,
    builtin::text_entries,
};

BuiltinFunction from_entry(const builtin::Entry& entry)
{
    // An entry with a function becomes a plain built-in. Otherwise its test is used, and
    // float_predicate's verify stops a null test.
    return entry.function ? BuiltinFunction::plain(entry.function) : BuiltinFunction::float_predicate(entry.test);
}

}

BuiltinFunction BuiltinFunction::plain(Plain function)
{
    verify(function != nullptr, "a plain builtin needs a function");
    return BuiltinFunction(function, nullptr);
}

BuiltinFunction BuiltinFunction::float_predicate(FloatTest test)
{
    verify(test != nullptr, "a predicate builtin needs a test");
    return BuiltinFunction(nullptr, test);
}

FormulaResult<Value> BuiltinFunction::call(const Value& argument) const
{
    if (m_function)
        return m_function(argument);
    // HV_TRY returns to_number's error, as for a String argument, before the test ever runs.
    double number = HV_TRY(to_number(argument));
    return Value::from_boolean(m_test(number));
}

// A plain scan: the table is small and string_view compares lengths first.
std::optional<BuiltinFunction> find_builtin(std::string_view name)
{
    for (auto family : families) {
        for (const builtin::Entry& entry : family()) {
            // If two families held the same name, the earlier family in the table would win.
            if (entry.name == name)
                return from_entry(entry);
        }
    }
    return std::nullopt;
}

const std::array<std::string_view, builtin_count>& builtin_names()
{
    // A function-local static is initialised once, even when several threads make the first call
    // together, so later calls only read the array.
    static const std::array<std::string_view, builtin_count> names = [] {
        std::array<std::string_view, builtin_count> all {};
        std::size_t next = 0;
        for (auto family : families) {
            for (const builtin::Entry& entry : family()) {
                // A table that outgrows the count is a broken build, not bad input.
                verify(next < builtin_count, "more builtin functions than builtin_count");
                all[next++] = entry.name;
            }
        }
        // This catches tables that hold fewer names than the count.
        verify(next == builtin_count, "fewer builtin functions than builtin_count");
        return all;
    }();
    return names;
}

}
