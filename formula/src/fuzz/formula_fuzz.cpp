// libFuzzer entry: arbitrary bytes through tokenizing, tree building and
// evaluation against a small context. Any crash or sanitizer report is a bug;
// errors are expected results.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "formula/src/eval/eval.h"
#include "formula/src/token/tokenize.h"
#include "formula/src/tree/build.h"

namespace {

namespace formula = horavanta::formula;

// Answers six variables and two functions, so formulas that name them reach evaluation with Ints,
// a String holding non-ASCII bytes, a Tuple and Empty. Any other variable gives nullopt and any
// other function gives UnboundFunction.
class FuzzContext final : public formula::EvalContext {
public:
    [[nodiscard]] std::optional<formula::Value> get_value(std::string_view identifier) const override
    {
        if (identifier == "__hour")
            return formula::Value::from_int(13);
        if (identifier == "__hour12")
            return formula::Value::from_int(1);
        if (identifier == "__timeformat")
            return formula::Value::from_int(12);
        if (identifier == "text")
            return formula::Value::from_string("#ff8800 \xc3\xa9");
        if (identifier == "pair")
            return formula::Value::from_tuple({ formula::Value::from_float(0.5), formula::Value::from_boolean(true) });
        if (identifier == "nothing")
            return formula::Value::empty();
        return std::nullopt;
    }

    [[nodiscard]] formula::FormulaResult<formula::Value> call_function(std::string_view identifier,
        const formula::Value& argument) const override
    {
        // echo returns its argument unchanged. fail returns a custom error, so errors raised by
        // context functions pass through evaluation.
        if (identifier == "echo")
            return argument;
        if (identifier == "fail")
            return horavanta::Error { formula::FormulaError::custom("write fail(anything)") };
        return horavanta::Error { formula::FormulaError::unbound_function(std::string(identifier)) };
    }
};

// Every text form must be writable for whatever comes out.
std::size_t consume(const formula::FormulaError& error) { return error.message().size(); }

// Building all three text forms runs every formatter on each evaluated value.
std::size_t consume(const formula::Value& value)
{
    return formula::debug_value(value).size() + formula::display_value(value).size()
        + formula::to_plain_string(value).size();
}

}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::string_view text(reinterpret_cast<const char*>(data), size);
    // Adding each size to a volatile keeps the compiler from discarding the formatting calls as
    // unused work.
    volatile std::size_t sink = 0;

    auto tokens = formula::tokenize_formula(text);
    // Each stage stops the run at its first error, but that error's message is still formatted.
    if (tokens.is_error()) {
        sink = sink + consume(tokens.error());
        return 0;
    }
    for (const auto& token : *tokens)
        sink = sink + formula::display_token(token).size();

    // Moving out of the result hands the token vector to the builder without copying it.
    auto tree = formula::build_formula_tree(std::move(tokens).value());
    if (tree.is_error()) {
        sink = sink + consume(tree.error());
        return 0;
    }
    sink = sink + formula::debug_tree(*tree).size();
    // Evaluating a copy also exercises FormulaNode's copy on every tree that builds.
    formula::FormulaNode copy = *tree;

    FuzzContext context;
    auto value = formula::eval_node(copy, context);
    if (value.is_error())
        sink = sink + consume(value.error());
    else
        sink = sink + consume(*value);
    // libFuzzer expects 0 whatever the outcome, including an error.
    return 0;
}
