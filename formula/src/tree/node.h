#pragma once

// A node of the operator tree: an operator and its ordered children.

#include <vector>

#include "formula/src/tree/operator.h"

namespace horavanta::formula {

class TreeBuilder;

// Trees from build_formula_tree are at most `max_formula_depth` levels deep,
// so recursive walks over them (evaluation, copying, formatting) stay within
// a small stack. Destruction never recurses, whatever the depth.
class FormulaNode {
public:
    // A node of `op` with `children` in order; it owns them.
    explicit FormulaNode(Operator op, std::vector<FormulaNode> children = {});
    FormulaNode(const FormulaNode&) = default;
    FormulaNode(FormulaNode&&) noexcept = default;
    FormulaNode& operator=(const FormulaNode&) = default;
    FormulaNode& operator=(FormulaNode&&) noexcept = default;
    ~FormulaNode();

    // The node's operator and its children, read-only once built.
    [[nodiscard]] const Operator& op() const { return m_operator; }
    [[nodiscard]] const std::vector<FormulaNode>& children() const { return m_children; }

private:
    friend class TreeBuilder;

    Operator m_operator;
    std::vector<FormulaNode> m_children;
};

// The deepest nesting build_formula_tree accepts (a lone leaf has depth 1 below
// its root). Real faces stay far below it.
inline constexpr std::size_t max_formula_depth = 256;

// Returns the number of levels of the tree below and including `node`,
// computed without recursion.
[[nodiscard]] std::size_t tree_depth(const FormulaNode& node);

// Returns a nested text of the tree for diagnostics and tests: each node as
// its variant name with its children in parentheses, except that a Const is
// its value's diagnostic form, a variable read its bare identifier, a variable
// write "Write(x)" and a call "Call:f(...)". 1 + x gives
// "RootNode(Add(Int(1), x))".
[[nodiscard]] std::string debug_tree(const FormulaNode& node);

}
