/*
 * Tests evaluation end to end. eval_text turns formula text into the debug rendering of its value,
 * or into the message of its error, so each case pairs source text with expected text. The tests
 * cover Int and Float arithmetic, integer faults, comparisons and logic, tuples and chains, and
 * context variables and functions with fallback to built-ins. They also cover type, arity and
 * assignment errors, tokenizer and tree errors passing through unchanged, direct calls to
 * eval_operator, and one tree evaluated concurrently on several threads.
 */
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "formula/src/testing/eval_text.h"

namespace horavanta::formula {
namespace {

using testing::eval_text;

// One case: formula source and the exact text eval_text must return.
struct Case {
    const char* formula;
    const char* expected;
};

// Forwards context to eval_text, the default null included. Each failure streams the formula so a
// mismatch names its case.
void expect_all(const std::vector<Case>& cases, const EvalContext* context = nullptr)
{
    for (const auto& c : cases)
        EXPECT_EQ(eval_text(c.formula, context), c.expected) << "formula: " << c.formula;
}

// Results stay Int only when both operands are Int. 2 ^ 3 ^ 2 giving 64 shows ^ groups left to
// right ((2^3)^2), and -2 ^ 2 giving -4 shows negation applies to the power's result.
// 9223372036854775807 + 1.0 takes the double path, so the Int rounds to 2^63.
TEST(Evaluation, ArithmeticOnIntsAndFloats)
{
    expect_all({
        { "1 + 2", "Int(3)" },
        { "1 + 2 * 3", "Int(7)" },
        { "(1 + 2) * 3", "Int(9)" },
        { "10 - 4 - 3", "Int(3)" },
        { "7 / 2", "Int(3)" },
        { "-7 / 2", "Int(-3)" },
        { "-7 % 2", "Int(-1)" },
        { "7 % -2", "Int(1)" },
        { "7 / 2.0", "Float(3.5)" },
        { "-7.5 % 2", "Float(-1.5)" },
        { "1.0 / 0", "Float(inf)" },
        { "-1 / 0.0", "Float(-inf)" },
        { "0.0 / 0", "Float(NaN)" },
        { "5 % 0.0", "Float(NaN)" },
        { "0.1 + 0.2", "Float(0.30000000000000004)" },
        { "1 + 0.5", "Float(1.5)" },
        { "2 * 1.5", "Float(3.0)" },
        { "2 ^ 10", "Float(1024.0)" },
        { "2 ^ 0.5", "Float(1.4142135623730951)" },
        { "2 ^ 3 ^ 2", "Float(64.0)" },
        { "-2 ^ 2", "Float(-4.0)" },
        { "(-8) ^ 0.5", "Float(NaN)" },
        { "0 ^ -1", "Float(inf)" },
        { "-(3)", "Int(-3)" },
        { "--3", "Int(3)" },
        { "-0.0", "Float(-0.0)" },
        { "2 * -3", "Int(-6)" },
        { "9223372036854775807 + 1.0", "Float(9.223372036854776e18)" },
        { "\"ab\" + \"cd\"", "String(\"abcd\")" },
    });
}

// Each fault sits just past a bound. 4611686018427387904 is 2^62, so times 2 reaches 2^63 and
// overflows, while -2^62 * 2 is exactly smallest_int and fits. The formulas build smallest_int as
// -9223372036854775807 - 1.
TEST(Evaluation, IntegerFaultsAreErrorsNotTraps)
{
    expect_all({
        { "9223372036854775807 + 1", "Error adding 9223372036854775807 + 1" },
        { "-9223372036854775807 - 2", "Error subtracting -9223372036854775807 - 2" },
        { "4611686018427387904 * 2", "Error multiplying 4611686018427387904 * 2" },
        { "1 / 0", "Error dividing 1 / 0" },
        { "1 % 0", "Error modulating 1 % 0" },
        { "(-9223372036854775807 - 1) / -1", "Error dividing -9223372036854775808 / -1" },
        { "(-9223372036854775807 - 1) % -1", "Error modulating -9223372036854775808 % -1" },
        { "-(-9223372036854775807 - 1)", "Error negating --9223372036854775808" },
        // Results that just fit are no faults.
        { "-9223372036854775807 - 1", "Int(-9223372036854775808)" },
        { "-4611686018427387904 * 2", "Int(-9223372036854775808)" },
        { "(-9223372036854775807 - 1) / 1", "Int(-9223372036854775808)" },
        { "(-9223372036854775807 - 1) % 2", "Int(0)" },
        { "1 - 1.5", "Float(-0.5)" },
    });
}

// 1 == 1.0 is false while 1 < 1.5 is true: equality tells Int from Float, but ordering converts
// both to double. Strings order by bytes, so "10" < "9", and a lead byte above 0x7F sorts after
// "z". Any NaN comparison is false. The last two cases show that ! binds tighter than == and &&
// tighter than ||.
TEST(Evaluation, ComparisonsAndLogic)
{
    expect_all({
        { "1 == 1.0", "Boolean(false)" },
        { "1 != 1.0", "Boolean(true)" },
        { "(1, \"a\") == (1, \"a\")", "Boolean(true)" },
        { "() == ()", "Boolean(true)" },
        { "1 < 1.5", "Boolean(true)" },
        { "2 >= 2.0", "Boolean(true)" },
        { "3 > 2", "Boolean(true)" },
        { "3 <= 2", "Boolean(false)" },
        { "\"10\" < \"9\"", "Boolean(true)" },
        { "\"ab\" < \"abc\"", "Boolean(true)" },
        { "\"\xc3\xa9\" > \"z\"", "Boolean(true)" },
        { "0.0 / 0 < 1", "Boolean(false)" },
        { "0.0 / 0 >= 0.0 / 0", "Boolean(false)" },
        { "true && false", "Boolean(false)" },
        { "true || false", "Boolean(true)" },
        { "!true", "Boolean(false)" },
        { "!true == false", "Boolean(true)" },
        { "1 < 2 && 2 < 3", "Boolean(true)" },
        { "false || true && false", "Boolean(false)" },
    });
}

// A comma builds a Tuple and fills each empty slot, trailing ones included, with Empty. A
// semicolon binds looser than a comma, so 1; 2, 3 keeps the Tuple (2, 3) as the chain's last
// value.
TEST(Evaluation, SequencesAndGroups)
{
    expect_all({
        { "1, 2", "Tuple([Int(1), Int(2)])" },
        { "1, 2, 3", "Tuple([Int(1), Int(2), Int(3)])" },
        { "1,,2", "Tuple([Int(1), Empty, Int(2)])" },
        { "1,", "Tuple([Int(1), Empty])" },
        { "(1, 2), 3", "Tuple([Tuple([Int(1), Int(2)]), Int(3)])" },
        { "1; 2", "Int(2)" },
        { "1; 2, 3", "Tuple([Int(2), Int(3)])" },
        { "1, 2; 3", "Int(3)" },
        { "(1, 2; 3)", "Int(3)" },
        { "", "Empty" },
        { " /* only a comment */ ", "Empty" },
        { "()", "Empty" },
        { "((()))", "Empty" },
    });
}

TEST(Evaluation, VariablesAndFunctionsComeFromTheContext)
{
    // The context defines "twice" and a "min" that shadows the built-in min; "max" is not defined,
    // so it falls back to the built-in.
    testing::TableContext context;
    context.set_variable("x", Value::from_int(4))
        .set_variable("name", Value::from_string("clock"))
        .set_function("twice", [](const Value& argument) -> FormulaResult<Value> {
            if (const auto* integer = argument.as_int())
                return Value::from_int(*integer * 2);
            return Error { FormulaError::custom("twice wants an Int") };
        })
        .set_function("min", [](const Value&) -> FormulaResult<Value> { return Value::from_string("mine"); });
    // twice x + 1 giving 9 shows a function applied by juxtaposition binds tighter than +. x = y
    // fails on y rather than on the assignment because children are evaluated first. x -1 is a
    // subtraction, giving 3.
    expect_all(
        {
            { "x * 2", "Int(8)" },
            { "name + \"s\"", "String(\"clocks\")" },
            { "twice(x)", "Int(8)" },
            { "twice x + 1", "Int(9)" },
            { "twice twice x", "Int(16)" },
            { "twice(true)", "Error: twice wants an Int" },
            { "min(1, 2)", "String(\"mine\")" },
            { "max(1, 2)", "Int(2)" },
            { "y", "Variable identifier is not bound to anything by context: \"y\"." },
            { "nothing(1)", "Function identifier is not bound to anything by context: \"nothing\"." },
            { "false && y", "Variable identifier is not bound to anything by context: \"y\"." },
            { "x = y", "Variable identifier is not bound to anything by context: \"y\"." },
            { "x -1", "Int(3)" },
        },
        &context);
}

// The context answers UnboundFunction under a different name. call_function checks only the error
// kind, so the built-in floor still runs.
TEST(Evaluation, ContextAnswersOtherThanUnboundHideBuiltins)
{
    testing::TableContext context;
    context.set_function("floor", [](const Value&) -> FormulaResult<Value> {
        return Error { FormulaError::UnboundFunction { "someone else" } };
    });
    // Whatever identifier the context's UnboundFunction names, the builtin is tried.
    EXPECT_EQ(eval_text("floor(2.5)", &context), "Float(2.0)");
    // f is unknown to the context and to the built-ins, and the error names "f".
    EXPECT_EQ(eval_text("f()", &context), "Function identifier is not bound to anything by context: \"f\".");
}

// Add reports non-number-or-text operands, and reports a mismatch for a String mixed with a
// number. The other arithmetic, ^ and ordering report through to_number. 2 < "a" names the right
// operand because the left one converts. (1, 2) < 3 fails the number-or-text check that runs
// before any conversion.
TEST(Evaluation, TypeErrorsName)
{
    expect_all({
        { "\"a\" + 1", "The operator Add was called with a wrong combination of types: [String, Int]" },
        { "1.5 + \"a\"", "The operator Add was called with a wrong combination of types: [Float, String]" },
        { "true + 1", "Expected a Value::Number or a Value::String, but got Boolean(true)." },
        { "1 + ()", "Expected a Value::Number or a Value::String, but got Empty." },
        { "\"a\" - 1", "Expected a Value::Float or Value::Int, but got String(\"a\")." },
        { "1 * (1, 2)", "Expected a Value::Float or Value::Int, but got Tuple([Int(1), Int(2)])." },
        { "-\"a\"", "Expected a Value::Float or Value::Int, but got String(\"a\")." },
        { "true ^ 2", "Expected a Value::Float or Value::Int, but got Boolean(true)." },
        { "\"a\" < 2", "Expected a Value::Float or Value::Int, but got String(\"a\")." },
        { "2 < \"a\"", "Expected a Value::Float or Value::Int, but got String(\"a\")." },
        { "(1, 2) < 3", "Expected a Value::Number or a Value::String, but got Tuple([Int(1), Int(2)])." },
        { "true && 1", "Expected a Value::Boolean, but got Int(1)." },
        { "1 || true", "Expected a Value::Boolean, but got Int(1)." },
        { "!0", "Expected a Value::Boolean, but got Int(0)." },
    });
}

// "=" alone still gives ContextNotWritable, because expected_count skips the arity check for
// assignments. A bare f is a variable read, not a call.
TEST(Evaluation, ArityAndAssignmentErrors)
{
    expect_all({
        { "1 +", "An operator expected 2 arguments, but got 1." },
        { "-", "An operator expected 1 arguments, but got 0." },
        { "!", "An operator expected 1 arguments, but got 0." },
        { "f", "Variable identifier is not bound to anything by context: \"f\"." },
        { "x = 1", "Cannot manipulate context" },
        { "x += 1", "Cannot manipulate context" },
        { "x &&= true", "Cannot manipulate context" },
        { "=", "Cannot manipulate context" },
    });
}

// Failures from tokenizing and tree building come back through eval_text as their own messages.
TEST(Evaluation, TokenizerAndTreeErrorsReachTheCaller)
{
    expect_all({
        { "\"open", "Found an unmatched double quote '\"'" },
        { "\"a\\n\"", "Illegal escape sequence: \\n" },
        { "\"a\\", "Illegal escape sequence: \\" },
        { "1 /* open", "Error: unmatched inline comment" },
        { "a & b", "Found a partial token '&' that should not be followed by ' '." },
        { "a |", "Found a partial token '|' that should be followed by another partial token." },
        { "1 2", "Tried to append a node to a leaf node." },
        { "(1", "Found an unmatched opening parenthesis '('." },
        { "1)", "Found an unmatched closing parenthesis ')'." },
        { "1, 2)", "Found an unmatched closing parenthesis ')'." },
        { "1 (2)",
            "Found an opening parenthesis that is preceded by something that does not take any arguments on the right, "
            "or found a closing parenthesis that is succeeded by something that does not take any arguments on the "
            "left." },
    });
}

// The chain's children are all evaluated before the chain, so the first failing element's error is
// the result.
TEST(Evaluation, ChainFailsWithItsFirstFailingElement)
{
    EXPECT_EQ(eval_text("1 / 0; 2"), "Error dividing 1 / 0");
    EXPECT_EQ(eval_text("y; 2"), "Variable identifier is not bound to anything by context: \"y\".");
}

TEST(Evaluation, ChainWithoutValuesIsAnArityError)
{
    // A Chain with no values, built directly, reaches the explicit empty check in eval_operator's
    // Chain case.
    Operator chain = Operator::simple(OperatorKind::Chain);
    EmptyContext context;
    auto result = eval_operator(chain, {}, context);
    ASSERT_TRUE(result.is_error());
    EXPECT_EQ(result.error().message(), "An operator expected 1 arguments, but got 0.");
}

TEST(Evaluation, WriteIdentifierEvaluatesToItsName)
{
    EmptyContext context;
    // A write identifier with no children evaluates to its name.
    auto result = eval_operator(Operator::variable_write("hour"), {}, context);
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(debug_value(*result), "String(\"hour\")");
}

// Four threads share one tree read-only, each with its own context holding x = 0, 4, 8, 12.
// Expected: x=0 gives -0 + 3 = 3, x=4 gives -4 + 3 = -1, x=8 gives 16 + 3 = 19, x=12 gives 24 + 3
// = 27. Each thread writes only its own slot of results, which is read after every join.
TEST(Evaluation, SameTreeEvaluatesOnSeveralThreads)
{
    // Nothing in evaluation is shared, so concurrent runs agree.
    auto tokens = tokenize_formula("if(x > 5, x * 2, -x) + max(1, 2, 3)");
    ASSERT_TRUE(tokens.has_value()) << tokens.error().message();
    auto tree = build_formula_tree(std::move(tokens).value());
    ASSERT_TRUE(tree.has_value());
    std::vector<std::thread> threads;
    std::vector<std::string> results(4);
    for (std::size_t t = 0; t < results.size(); ++t) {
        threads.emplace_back([&, t] {
            testing::TableContext context;
            context.set_variable("x", Value::from_int(static_cast<std::int64_t>(t) * 4));
            for (int i = 0; i < 200; ++i) {
                auto value = eval_node(*tree, context);
                results[t] = value ? debug_value(*value) : value.error().message();
            }
        });
    }
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(results, (std::vector<std::string> { "Int(3)", "Int(-1)", "Int(19)", "Int(27)" }));
}

}
}
