// Compiling and evaluating typical face formulas. Run by hand on a Release
// build: hv_formula_bench.

#include <benchmark/benchmark.h>

#include <string_view>

#include "formula/src/eval/eval.h"
#include "formula/src/token/tokenize.h"
#include "formula/src/tree/build.h"

namespace {

namespace formula = horavanta::formula;

// Gives fixed clock values to the variables the formulas read. It has no functions of its own, so
// each call answers UnboundFunction and evaluation falls back to the built-ins.
class ClockContext final : public formula::EvalContext {
public:
    [[nodiscard]] std::optional<formula::Value> get_value(std::string_view identifier) const override
    {
        if (identifier == "__hour")
            return formula::Value::from_int(21);
        if (identifier == "__hour12")
            return formula::Value::from_int(9);
        if (identifier == "__minute")
            return formula::Value::from_int(47);
        if (identifier == "__second")
            return formula::Value::from_int(13);
        if (identifier == "__millisecond")
            return formula::Value::from_int(512);
        if (identifier == "__timeformat")
            return formula::Value::from_int(12);
        if (identifier == "__seconds")
            return formula::Value::from_boolean(true);
        if (identifier == "__color")
            return formula::Value::from_string("#30c0ff");
        return std::nullopt;
    }

    [[nodiscard]] formula::FormulaResult<formula::Value> call_function(std::string_view identifier,
        const formula::Value&) const override
    {
        return horavanta::Error { formula::FormulaError::unbound_function(std::string(identifier)) };
    }
};

// Indexed 0 to 3 by state.range(0), matching the DenseRange below.
constexpr std::string_view formulas[] = {
    "if((__timeformat) == 12, __hour12, __hour) / 10",
    "(__second * 1000 + __millisecond) * 0.006",
    "__seconds && !(__hour < 6 || __hour >= 22)",
    "if(__color == \"#30c0ff\", 0.5, 1.0) * math::sin(__minute / 60.0 * 6.283185307179586)",
};

// Unwraps both results without checking; every entry of formulas must compile.
formula::FormulaNode compile(std::string_view text)
{
    auto tokens = formula::tokenize_formula(text);
    auto tree = formula::build_formula_tree(std::move(tokens).value());
    return std::move(tree).value();
}

// Times tokenizing plus tree building on each iteration. DoNotOptimize keeps the built tree from
// being discarded.
void compile_formula(benchmark::State& state)
{
    auto text = formulas[static_cast<std::size_t>(state.range(0))];
    for (auto _ : state) {
        auto tree = formula::build_formula_tree(formula::tokenize_formula(text).value());
        benchmark::DoNotOptimize(tree);
    }
    state.SetLabel(std::string(text));
}

void evaluate_formula(benchmark::State& state)
{
    // Compiles once before the loop, so only eval_node is timed.
    auto tree = compile(formulas[static_cast<std::size_t>(state.range(0))]);
    ClockContext context;
    for (auto _ : state) {
        auto value = formula::eval_node(tree, context);
        benchmark::DoNotOptimize(value);
    }
    state.SetLabel(std::string(formulas[static_cast<std::size_t>(state.range(0))]));
}

// DenseRange(0, 3) runs each benchmark once for each formula index.
BENCHMARK(compile_formula)->DenseRange(0, 3);
BENCHMARK(evaluate_formula)->DenseRange(0, 3);

}
