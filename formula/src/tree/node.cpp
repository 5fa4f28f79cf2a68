/*
 * Implements the node constructor, a destructor that does not recurse, depth counting and the
 * nested diagnostic text. The destructor and tree_depth each keep their own work list, so chains
 * of any depth can be freed and measured on a fixed stack. write_tree, in contrast, recurses once
 * per tree level.
 */
#include "formula/src/tree/node.h"

#include <utility>

namespace horavanta::formula {

FormulaNode::FormulaNode(Operator op, std::vector<FormulaNode> children)
    : m_operator(std::move(op))
    , m_children(std::move(children))
{
}

FormulaNode::~FormulaNode()
{
    // Flatten the subtree into a work list so that destroying a deep chain
    // never recurses: every node popped from it has no children left.
    bool shallow = true;
    // When no child has children of its own, default member destruction goes only one level
    // deeper, so the work list is skipped; a leaf takes this path too.
    for (const auto& child : m_children)
        shallow = shallow && child.m_children.empty();
    if (shallow)
        return;
    // Moving a vector leaves its source empty, so the husks left in pending and in last.m_children
    // hold no children, and destroying them starts no further work.
    std::vector<FormulaNode> pending = std::move(m_children);
    while (!pending.empty()) {
        FormulaNode last = std::move(pending.back());
        pending.pop_back();
        for (auto& child : last.m_children)
            pending.push_back(std::move(child));
        // This leaves last childless, so its own destructor at the end of the iteration returns at
        // the shallow check.
        last.m_children.clear();
    }
}

std::size_t tree_depth(const FormulaNode& node)
{
    struct Entry {
        const FormulaNode* node;
        std::size_t depth;
    };
    // An explicit stack walks the tree depth-first; the visiting order does not matter because
    // only the maximum is kept. For example, a root over an Add with two leaves gives 3.
    std::vector<Entry> pending { { &node, 1 } };
    std::size_t deepest = 0;
    while (!pending.empty()) {
        auto [current, depth] = pending.back();
        pending.pop_back();
        deepest = std::max(deepest, depth);
        for (const auto& child : current->children())
            pending.push_back({ &child, depth + 1 });
    }
    return deepest;
}

namespace {

// Leaves write only their payload and return; calls and all other kinds then list their children,
// recursing once per level. A call of f on RootNode(Int(5)) writes "Call:f(RootNode(Int(5)))".
void write_tree(std::string& out, const FormulaNode& node)
{
    const auto& op = node.op();
    switch (op.kind) {
    case OperatorKind::Const:
        write_debug(out, op.value);
        return;
    case OperatorKind::VariableIdentifierRead:
        out.append(op.identifier);
        return;
    case OperatorKind::VariableIdentifierWrite:
        out.append("Write(").append(op.identifier).append(")");
        return;
    case OperatorKind::FunctionIdentifier:
        out.append("Call:").append(op.identifier);
        break;
    default:
        out.append(operator_kind_name(op.kind));
        break;
    }
    if (node.children().empty())
        return;
    out.push_back('(');
    bool first = true;
    for (const auto& child : node.children()) {
        if (!first)
            out.append(", ");
        first = false;
        write_tree(out, child);
    }
    out.push_back(')');
}

}

std::string debug_tree(const FormulaNode& node)
{
    std::string out;
    write_tree(out, node);
    return out;
}

}
