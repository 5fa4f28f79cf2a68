/*
 * Tests that formulas become the expected operator trees and that the depth limit holds. Each
 * table row pairs a formula with the text tree_text returns for it: a tree, or the message when
 * building fails. The loops compare each row and print the formula on a mismatch. The depth tests
 * use eval_text instead, which prefixes failures with "Error: ". One test builds a chain by hand
 * to check destruction and tree_depth far past the limit, and the last test pins values from the
 * operator table.
 */
#include <gtest/gtest.h>

#include "formula/src/testing/eval_text.h"
#include "formula/src/tree/build.h"

namespace horavanta::formula {
namespace {

using testing::eval_text;
using testing::tree_text;

// One table row: the source formula and the exact text expected back for it.
struct Case {
    const char* formula;
    const char* tree;
};

TEST(TreeShape, PrecedenceAndGrouping)
{
    // Every formula is wrapped in one RootNode, and each parenthesised group adds another, as "(1
    // + 2) * 3" shows. Operators of equal precedence group from the left, even ^ in "2 ^ 3 ^ 2". A
    // prefix minus binds looser than ^, so "-2 ^ 2" negates the power.
    const Case cases[] = {
        { "", "RootNode" },
        { "()", "RootNode(RootNode)" },
        { "1 + 2 * 3", "RootNode(Add(Int(1), Mul(Int(2), Int(3))))" },
        { "(1 + 2) * 3", "RootNode(Mul(RootNode(Add(Int(1), Int(2))), Int(3)))" },
        { "a - b - c", "RootNode(Sub(Sub(a, b), c))" },
        { "2 ^ 3 ^ 2", "RootNode(Exp(Exp(Int(2), Int(3)), Int(2)))" },
        { "-2 ^ 2", "RootNode(Neg(Exp(Int(2), Int(2))))" },
        { "2 * -3", "RootNode(Mul(Int(2), Neg(Int(3))))" },
        { "a -1", "RootNode(Sub(a, Int(1)))" },
        { "(-1)", "RootNode(RootNode(Neg(Int(1))))" },
        { "!a == b", "RootNode(Eq(Not(a), b))" },
        { "a || b && c == d + e", "RootNode(Or(a, And(b, Eq(c, Add(d, e)))))" },
        { "a < b != c >= d", "RootNode(Geq(Neq(Lt(a, b), c), d))" },
        { "a = b = c", "RootNode(Assign(Write(a), Assign(Write(b), c)))" },
        { "a += 1", "RootNode(AddAssign(Write(a), Int(1)))" },
        { "x = 1", "RootNode(Assign(Write(x), Int(1)))" },
        { "a / b % c * d", "RootNode(Mul(Mod(Div(a, b), c), d))" },
        { "a - b + c", "RootNode(Add(Sub(a, b), c))" },
        { "a + b * c - d", "RootNode(Sub(Add(a, Mul(b, c)), d))" },
        { "a > b <= c == d", "RootNode(Eq(Leq(Gt(a, b), c), d))" },
        { "!a && b || c", "RootNode(Or(And(Not(a), b), c))" },
        { "!a ^ b", "RootNode(Not(Exp(a, b)))" },
        { "-a * b", "RootNode(Mul(Neg(a), b))" },
        { "a * b ^ c", "RootNode(Mul(a, Exp(b, c)))" },
        { "a, b = c", "RootNode(Tuple(RootNode(a), RootNode(Assign(Write(b), c))))" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(tree_text(c.formula), c.tree) << c.formula;
}

// Only the plain assignment groups from the right; the compound ones share
// its precedence but group from the left, also when mixed with it.
TEST(TreeShape, OnlyPlainAssignmentGroupsFromTheRight)
{
    // A compound assignment takes the whole left side as its target, so "a = b += c" groups as (a
    // = b) += c. Every name left of an assignment operator becomes a Write.
    const Case cases[] = {
        { "a += b += c", "RootNode(AddAssign(AddAssign(Write(a), Write(b)), c))" },
        { "a = b += c", "RootNode(AddAssign(Assign(Write(a), Write(b)), c))" },
        { "a += b = c", "RootNode(Assign(AddAssign(Write(a), Write(b)), c))" },
        { "a = b, c", "RootNode(Tuple(RootNode(Assign(Write(a), b)), RootNode(c)))" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(tree_text(c.formula), c.tree) << c.formula;
}

// A minus subtracts after a closing parenthesis, an identifier or a literal,
// and negates everywhere else.
TEST(TreeShape, MinusSubtractsOnlyAfterAnOperand)
{
    // The last two rows show that a comma and a semicolon each start a new operand, so the minus
    // after them negates.
    const Case cases[] = {
        { "-1", "RootNode(Neg(Int(1)))" },
        { "(1) -2", "RootNode(Sub(RootNode(Int(1)), Int(2)))" },
        { "f(1) -1", "RootNode(Sub(Call:f(RootNode(Int(1))), Int(1)))" },
        { "true -1", "RootNode(Sub(Boolean(true), Int(1)))" },
        { "\"a\" -1", "RootNode(Sub(String(\"a\"), Int(1)))" },
        { "1 - -2", "RootNode(Sub(Int(1), Neg(Int(2))))" },
        { "1, -2", "RootNode(Tuple(RootNode(Int(1)), RootNode(Neg(Int(2)))))" },
        { "x; -1", "RootNode(Chain(RootNode(x), RootNode(Neg(Int(1)))))" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(tree_text(c.formula), c.tree) << c.formula;
}

TEST(TreeShape, FunctionCalls)
{
    // A name followed by an operand becomes a call with one child, and with parentheses that child
    // is a RootNode. Calls bind tighter than +, so "f 1 + 2" applies f to 1 only, and they nest to
    // the right in "f g x". A name followed by a minus or a comma stays a plain read.
    const Case cases[] = {
        { "f(5)", "RootNode(Call:f(RootNode(Int(5))))" },
        { "f 5", "RootNode(Call:f(Int(5)))" },
        { "f (5)", "RootNode(Call:f(RootNode(Int(5))))" },
        { "f g x", "RootNode(Call:f(Call:g(x)))" },
        { "f -1", "RootNode(Sub(f, Int(1)))" },
        { "f 1 + 2", "RootNode(Add(Call:f(Int(1)), Int(2)))" },
        { "f()", "RootNode(Call:f(RootNode))" },
        { "f(a, b)", "RootNode(Call:f(RootNode(Tuple(RootNode(a), RootNode(b)))))" },
        { "-f(1) ^ 2", "RootNode(Neg(Exp(Call:f(RootNode(Int(1))), Int(2))))" },
        { "f \"s\"", "RootNode(Call:f(String(\"s\")))" },
        { "f true", "RootNode(Call:f(Boolean(true)))" },
        { "f 2.5", "RootNode(Call:f(Float(2.5)))" },
        { "f, 1", "RootNode(Tuple(RootNode(f), RootNode(Int(1))))" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(tree_text(c.formula), c.tree) << c.formula;
}

// Repeated commas or semicolons append to one Tuple or Chain instead of nesting. Each element sits
// in its own RootNode, and an empty slot, as in "1,,2" or after a trailing comma, is a bare
// RootNode. A semicolon binds looser than a comma, so "a; b, c; d" is one Chain holding a Tuple.
TEST(TreeShape, TuplesAndChainsStayFlat)
{
    const Case cases[] = {
        { "1, 2, 3", "RootNode(Tuple(RootNode(Int(1)), RootNode(Int(2)), RootNode(Int(3))))" },
        { "1,,2", "RootNode(Tuple(RootNode(Int(1)), RootNode, RootNode(Int(2))))" },
        { "1,", "RootNode(Tuple(RootNode(Int(1)), RootNode))" },
        { "a; b, c", "RootNode(Chain(RootNode(a), Tuple(RootNode(b), RootNode(c))))" },
        { "a, b; c", "RootNode(Chain(RootNode(Tuple(RootNode(a), RootNode(b))), RootNode(c)))" },
        { "(a, b; c)", "RootNode(RootNode(Chain(RootNode(Tuple(RootNode(a), RootNode(b))), RootNode(c))))" },
        { "a; b, c; d", "RootNode(Chain(RootNode(a), Tuple(RootNode(b), RootNode(c)), RootNode(d)))" },
        { "1 + 2, 3", "RootNode(Tuple(RootNode(Add(Int(1), Int(2))), RootNode(Int(3))))" },
        { "(1, 2), 3", "RootNode(Tuple(RootNode(RootNode(Tuple(RootNode(Int(1)), RootNode(Int(2))))), RootNode(Int(3))))" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(tree_text(c.formula), c.tree) << c.formula;
}

TEST(TreeShape, Errors)
{
    const char* unmatched_open = "Found an unmatched opening parenthesis '('.";
    const char* unmatched_close = "Found an unmatched closing parenthesis ')'.";
    const char* leaf = "Tried to append a node to a leaf node.";
    const char* without_operand
        = "Found an opening parenthesis that is preceded by something that does not take any arguments on the right, "
          "or found a closing parenthesis that is succeeded by something that does not take any arguments on the left.";
    // Two operands in a row, as in "1 2" or "2 f(3)", fail with the leaf message. A parenthesis
    // right after a literal, a sum or a closed group fails with the long message, so "f(1)(2)" is
    // not a second call.
    const Case cases[] = {
        { "(1", unmatched_open },
        { "((1)", unmatched_open },
        { "1)", unmatched_close },
        { ")", unmatched_close },
        { "1, 2)", unmatched_close },
        { "1 2", leaf },
        { "x !y", leaf },
        { "2 f(3)", leaf },
        { "1 (2)", without_operand },
        { "1 + 2 (3)", without_operand },
        { "f(1)(2)", without_operand },
        { "(1)(2)", without_operand },
    };
    for (const auto& c : cases)
        EXPECT_EQ(tree_text(c.formula), c.tree) << c.formula;
}

TEST(TreeDepth, DeepFormulasFailCleanly)
{
    const std::string too_deep = std::string("Error: ") + std::string(formula_too_deep_message);
    auto repeat = [](std::string_view piece, std::size_t count) {
        std::string out;
        for (std::size_t i = 0; i < count; ++i)
            out += piece;
        return out;
    };
    // Each formula nests far past max_formula_depth in its own way: groups, prefix operators,
    // calls, left-grouped sums and powers, right-grouped assignments, or tuples and chains inside
    // groups. The sum of 257 ones already fails, because its 256 Adds between root and leaf make
    // 258 levels.
    const std::string cases[] = {
        repeat("(", 100000) + "1" + repeat(")", 100000),
        repeat("(", 100000),
        repeat("-", 100000) + "1",
        repeat("!", 100000) + "true",
        repeat("f ", 100000) + "1",
        "1" + repeat(" + 1", 100000),
        "1" + repeat(" + 1", 256),
        "1" + repeat(" ^ 1", 300),
        "x" + repeat(" = x", 100000),
        repeat("(1, ", 100000) + "1" + repeat(")", 100000),
        repeat("1; (", 100000) + "1" + repeat(")", 100000),
    };
    // Only the first 40 characters are printed, since the formulas run to hundreds of thousands of
    // characters.
    for (const auto& formula : cases)
        EXPECT_EQ(eval_text(formula), too_deep) << formula.substr(0, 40);
}

TEST(TreeDepth, FormulasWithinTheLimitEvaluate)
{
    // 100 groups give 102 levels: the root, one RootNode per pair of parentheses, and the leaf.
    auto nested = std::string(100, '(') + "1" + std::string(100, ')');
    EXPECT_EQ(eval_text(nested), "Int(1)");
    // Two hundred additions give 202 levels, within the limit of 256, and evaluate to Int(201).
    std::string sum = "1";
    for (int i = 0; i < 200; ++i)
        sum += " + 1";
    EXPECT_EQ(eval_text(sum), "Int(201)");
    // Building the sum again directly exposes the tree, so its depth can be checked. The defaulted
    // copy copies child vectors level by level, and comparing it with the original by text shows
    // it is complete.
    auto tokens = tokenize_formula(sum);
    ASSERT_TRUE(tokens.has_value()) << tokens.error().message();
    auto tree = build_formula_tree(std::move(tokens).value());
    ASSERT_TRUE(tree.has_value());
    EXPECT_LE(tree_depth(*tree), max_formula_depth);
    FormulaNode copy = *tree;
    EXPECT_EQ(debug_tree(copy), debug_tree(*tree));
}

TEST(TreeDepth, DestroyingAHandBuiltChainDoesNotRecurse)
{
    // The chain bypasses the builder and its depth limit: the constant plus 1,000,000 Neg wrappers
    // make 1,000,001 levels. The test passes only if tree_depth and the destruction of node at
    // scope end both finish without exhausting the stack.
    FormulaNode node(Operator::constant(Value::from_int(1)));
    for (int i = 0; i < 1'000'000; ++i) {
        std::vector<FormulaNode> children;
        children.push_back(std::move(node));
        node = FormulaNode(Operator::simple(OperatorKind::Neg), std::move(children));
    }
    EXPECT_EQ(tree_depth(node), 1'000'001u);
}

TEST(Operators, PrecedenceArityAndDiagnosticForms)
{
    // Chain binds loosest, then Tuple, then the assignments, while a call binds tighter than every
    // operator kind except RootNode and the leaves.
    EXPECT_EQ(precedence(OperatorKind::Chain), 0u);
    EXPECT_EQ(precedence(OperatorKind::Tuple), 40u);
    EXPECT_EQ(precedence(OperatorKind::OrAssign), 50u);
    EXPECT_EQ(precedence(OperatorKind::FunctionIdentifier), 190u);
    EXPECT_EQ(max_arity(OperatorKind::Tuple), std::nullopt);
    EXPECT_EQ(max_arity(OperatorKind::Neg), 1u);
    EXPECT_EQ(debug_operator(Operator::simple(OperatorKind::Mod)), "Mod");
    EXPECT_EQ(debug_operator(Operator::constant(Value::from_string("a"))), "Const { value: String(\"a\") }");
    EXPECT_EQ(debug_operator(Operator::variable_read("x")), "VariableIdentifierRead { identifier: \"x\" }");
    EXPECT_EQ(debug_operator(Operator::variable_write("x")), "VariableIdentifierWrite { identifier: \"x\" }");
    // Equality needs the same kind as well as the same identifier, so a read and a write of x
    // differ.
    EXPECT_TRUE(operators_equal(Operator::variable_read("x"), Operator::variable_read("x")));
    EXPECT_FALSE(operators_equal(Operator::variable_read("x"), Operator::variable_write("x")));
}

}
}
