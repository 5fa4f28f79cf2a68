// Lookup and call costs of built-ins, as evaluation pays them on every call.

#include <benchmark/benchmark.h>

#include "formula/src/function/function.h"

namespace horavanta::formula {
namespace {

// "unknown" scans every entry of every family before it returns nothing, so it bounds the cost of
// a failed lookup.
void lookup(benchmark::State& state, std::string_view name)
{
    for (auto _ : state) {
        auto function = find_builtin(name);
        benchmark::DoNotOptimize(function);
    }
}
BENCHMARK_CAPTURE(lookup, first, std::string_view("min"));
BENCHMARK_CAPTURE(lookup, last, std::string_view("str::substring"));
BENCHMARK_CAPTURE(lookup, unknown, std::string_view("darken"));

void lookup_and_call(benchmark::State& state, std::string_view name, Value argument)
{
    for (auto _ : state) {
        // The optional is dereferenced unchecked, so every name given to this benchmark must be a
        // built-in.
        auto result = find_builtin(name)->call(argument);
        benchmark::DoNotOptimize(result);
    }
}
BENCHMARK_CAPTURE(lookup_and_call, math_sin, std::string_view("math::sin"), Value::from_float(1.0));
// The argument is a Tuple that mixes Int and Float members.
BENCHMARK_CAPTURE(lookup_and_call, max_of_three, std::string_view("max"),
    Value::from_tuple({ Value::from_int(1), Value::from_float(2.5), Value::from_int(3) }));
// The Tuple's members have three different kinds: Boolean, Int and String.
BENCHMARK_CAPTURE(lookup_and_call, if_else, std::string_view("if"),
    Value::from_tuple({ Value::from_boolean(false), Value::from_int(1), Value::from_string("#ff0000") }));

}
}
