/*
 * Builds an operator tree from a token list in one left-to-right pass. A stack holds the outer
 * RootNode, one RootNode per open bracket, and the Tuple or Chain sequences still being filled.
 * Each operand or operator is inserted along the right edge of the node on top, and precedence
 * decides whether a new operator descends or takes the previous operand as its child. Closing a
 * bracket folds the sequences above its group into that group and inserts the group as an operand
 * one level down. Depth is limited while building and once more over the finished tree.
 */
#include "formula/src/tree/build.h"

#include "platform/base/verify.h"

namespace horavanta::formula {

namespace {

// Relies on the plain and compound assignment kinds lying between Assign and OrAssign in
// TokenKind's order.
bool is_assignment(TokenKind kind) { return kind >= TokenKind::Assign && kind <= TokenKind::OrAssign; }

// Counts a closing bracket or any kind ordered at or after Identifier; the result decides whether
// a following minus is subtraction or negation.
bool ends_operand(TokenKind kind)
{
    return kind == TokenKind::RBrace || kind >= TokenKind::Identifier;
}

// An identifier followed by such a token is built as a function, as in f(a) or sin x.
bool starts_function_argument(TokenKind kind) { return kind == TokenKind::LBrace || kind >= TokenKind::Identifier; }

FormulaError too_deep() { return FormulaError::custom(std::string(formula_too_deep_message)); }

// Only operator, comma and semicolon tokens reach here, because handle deals with brackets and
// operands first; -1 and (-1 give Neg, while 2-1 and (2)-1 give Sub.
OperatorKind operator_for(TokenKind kind, bool after_operand)
{
    switch (kind) {
    case TokenKind::Plus:
        return OperatorKind::Add;
    case TokenKind::Minus:
        return after_operand ? OperatorKind::Sub : OperatorKind::Neg;
    case TokenKind::Star:
        return OperatorKind::Mul;
    case TokenKind::Slash:
        return OperatorKind::Div;
    case TokenKind::Percent:
        return OperatorKind::Mod;
    case TokenKind::Hat:
        return OperatorKind::Exp;
    case TokenKind::Eq:
        return OperatorKind::Eq;
    case TokenKind::Neq:
        return OperatorKind::Neq;
    case TokenKind::Gt:
        return OperatorKind::Gt;
    case TokenKind::Lt:
        return OperatorKind::Lt;
    case TokenKind::Geq:
        return OperatorKind::Geq;
    case TokenKind::Leq:
        return OperatorKind::Leq;
    case TokenKind::And:
        return OperatorKind::And;
    case TokenKind::Or:
        return OperatorKind::Or;
    case TokenKind::Not:
        return OperatorKind::Not;
    case TokenKind::Assign:
        return OperatorKind::Assign;
    case TokenKind::PlusAssign:
        return OperatorKind::AddAssign;
    case TokenKind::MinusAssign:
        return OperatorKind::SubAssign;
    case TokenKind::StarAssign:
        return OperatorKind::MulAssign;
    case TokenKind::SlashAssign:
        return OperatorKind::DivAssign;
    case TokenKind::PercentAssign:
        return OperatorKind::ModAssign;
    case TokenKind::HatAssign:
        return OperatorKind::ExpAssign;
    case TokenKind::AndAssign:
        return OperatorKind::AndAssign;
    case TokenKind::OrAssign:
        return OperatorKind::OrAssign;
    case TokenKind::Comma:
        return OperatorKind::Tuple;
    case TokenKind::Semicolon:
        return OperatorKind::Chain;
    default:
        verify_failed("token has no operator of its own");
    }
}

}

// Grows the tree token by token along its right edge. The stack holds the
// open groups (RootNodes) and the sequences being filled.
class TreeBuilder {
public:
    // Starts with the outer RootNode on the stack; each token is handled with the next one as
    // lookahead, and the kind of the previous token sets after_operand.
    FormulaResult<FormulaNode> build(std::vector<Token> tokens)
    {
        m_stack.emplace_back(Operator::simple(OperatorKind::RootNode));
        bool after_operand = false;
        for (std::size_t i = 0; i < tokens.size(); ++i) {
            auto& token = tokens[i];
            const Token* next = i + 1 < tokens.size() ? &tokens[i + 1] : nullptr;
            HV_TRY(handle(token, next, after_operand));
            after_operand = ends_operand(token.kind);
        }
        // Closing the outermost group folds any sequence left on top, as in a,b, into the outer
        // RootNode.
        HV_TRY(close_group());
        // More than one node left means a bracket stays open: a lone ( leaves the outer root and
        // an empty group.
        if (m_stack.size() >= 2)
            return Error { FormulaError::UnmatchedOpeningParenthesis {} };
        FormulaNode root = std::move(m_stack.back());
        m_stack.pop_back();
        // Left-grouped chains such as 1+1+...+1 grow deep without ever
        // descending, so the whole tree is measured once more at the end.
        if (tree_depth(root) > max_formula_depth)
            return Error { too_deep() };
        return root;
    }

private:
    static FormulaNode root_node() { return FormulaNode(Operator::simple(OperatorKind::RootNode)); }

    Status<FormulaError> handle(Token& token, const Token* next, bool after_operand)
    {
        switch (token.kind) {
        case TokenKind::LBrace:
            // The stack size bounds bracket nesting before the walk in insert counts the remaining
            // levels.
            if (m_stack.size() >= max_formula_depth)
                return Error { too_deep() };
            m_stack.push_back(root_node());
            return Ok {};
        case TokenKind::RBrace: {
            // With only the outer RootNode on the stack, no bracket is open.
            if (m_stack.size() < 2)
                return Error { FormulaError::UnmatchedClosingParenthesis {} };
            HV_TRY(close_group());
            FormulaNode group = std::move(m_stack.back());
            m_stack.pop_back();
            // The closed group is inserted as an operand of whatever lies below it; for a,b) the
            // sequence folds into the outer root, the stack is left empty, and an unmatched
            // closing bracket is reported.
            return place(std::move(group));
        }
        case TokenKind::Float:
            return place(FormulaNode(Operator::constant(Value::from_float(token.float_value))));
        case TokenKind::Int:
            return place(FormulaNode(Operator::constant(Value::from_int(token.int_value))));
        case TokenKind::Boolean:
            return place(FormulaNode(Operator::constant(Value::from_boolean(token.boolean_value))));
        case TokenKind::String:
            return place(FormulaNode(Operator::constant(Value::from_string(std::move(token.text)))));
        case TokenKind::Identifier:
            // An identifier directly before an assignment is a variable to write; before an
            // opening bracket or an operand it names a function; otherwise it is a variable read.
            if (next && is_assignment(next->kind))
                return place(FormulaNode(Operator::variable_write(std::move(token.text))));
            if (next && starts_function_argument(next->kind))
                return place(FormulaNode(Operator::function(std::move(token.text))));
            return place(FormulaNode(Operator::variable_read(std::move(token.text))));
        default:
            return place(FormulaNode(Operator::simple(operator_for(token.kind, after_operand))));
        }
    }

    // A plain node goes into the top node, or into the element being filled when the top is a
    // sequence.
    Status<FormulaError> place(FormulaNode node)
    {
        if (is_sequence(node.op().kind))
            return place_sequence(std::move(node));
        if (m_stack.empty())
            return Error { FormulaError::UnmatchedClosingParenthesis {} };
        FormulaNode& top = m_stack.back();
        FormulaNode& target = is_sequence(top.op().kind) ? top.m_children.back() : top;
        return insert(target, std::move(node));
    }

    // Takes the top node off the stack and extends it, wraps it or folds it below, repeating until
    // one of these applies; for a,b the stack [Root{a}] becomes [Root{}, Tuple{Root{a}, Root{}}],
    // and b then fills the Tuple's last element.
    Status<FormulaError> place_sequence(FormulaNode node)
    {
        auto kind = node.op().kind;
        while (true) {
            if (m_stack.empty())
                return Error { FormulaError::UnmatchedClosingParenthesis {} };
            FormulaNode top = std::move(m_stack.back());
            m_stack.pop_back();
            auto top_kind = top.op().kind;
            // Another separator of the same kind just opens a new empty element.
            if (top_kind == kind) {
                top.m_children.push_back(root_node());
                m_stack.push_back(std::move(top));
                return Ok {};
            }
            // The group so far becomes the first element, and a fresh RootNode is left under the
            // sequence to receive it when the group closes.
            if (top_kind == OperatorKind::RootNode) {
                node.m_children.push_back(std::move(top));
                node.m_children.push_back(root_node());
                m_stack.push_back(root_node());
                m_stack.push_back(std::move(node));
                return Ok {};
            }
            if (top_kind == OperatorKind::Chain) {
                // A tuple inside a chain takes the chain's last element.
                node.m_children.push_back(std::move(top.m_children.back()));
                top.m_children.pop_back();
                node.m_children.push_back(root_node());
                m_stack.push_back(std::move(top));
                m_stack.push_back(std::move(node));
                return Ok {};
            }
            // A tuple followed by a semicolon is complete: fold it into the
            // node below and try again there.
            if (m_stack.empty())
                return Error { FormulaError::UnmatchedClosingParenthesis {} };
            // For a,b;c the Tuple is folded into the RootNode below, and the next round wraps that
            // root in the Chain.
            m_stack.back().m_children.push_back(std::move(top));
        }
    }

    // Walks down the right edge from `start` until a node has room or the new node must take over
    // the last child.
    Status<FormulaError> insert(FormulaNode& start, FormulaNode node)
    {
        const auto kind = node.op().kind;
        FormulaNode* current = &start;
        // The open groups and sequences each nest one level at least.
        std::size_t depth = m_stack.size();
        while (true) {
            auto current_kind = current->op().kind;
            if (is_leaf(current_kind))
                return Error { FormulaError::AppendToLeaf {} };
            auto arity = max_arity(current_kind);
            // A node without a maximum arity always has room.
            if (!arity || current->m_children.size() < *arity) {
                current->m_children.push_back(std::move(node));
                return Ok {};
            }
            FormulaNode& last = current->m_children.back();
            auto last_kind = last.op().kind;
            // Descends when the last child binds more loosely than the new node, when the new node
            // is a prefix operator, or when both share a precedence and group right to left, so
            // equal right-to-left operators nest to the right.
            bool descend = precedence(last_kind) < precedence(kind) || is_prefix(kind)
                || (precedence(last_kind) == precedence(kind) && is_right_to_left(last_kind) && is_right_to_left(kind));
            if (descend) {
                // Each step down adds a level to the count started from the stack size; reaching
                // max_formula_depth stops the walk.
                if (++depth >= max_formula_depth)
                    return Error { too_deep() };
                current = &last;
                continue;
            }
            // A leaf cannot take over the last child, so it reports AppendToLeaf.
            if (is_leaf(kind))
                return Error { FormulaError::AppendToLeaf {} };
            // A closed bracket group may take over the last child only when the group is empty and
            // that child is not itself a group; the other cases report ParenthesisWithoutOperand.
            if (current_kind == OperatorKind::RootNode && kind == OperatorKind::RootNode)
                return Error { FormulaError::ParenthesisWithoutOperand {} };
            if (kind == OperatorKind::RootNode && (!node.m_children.empty() || last_kind == OperatorKind::RootNode))
                return Error { FormulaError::ParenthesisWithoutOperand {} };
            // The new node takes the last child as its first operand and replaces it: with Add{1,
            // 2} as the last child and a new operator that does not descend, the operator gets
            // Add{1, 2} as its first child and takes Add's place.
            FormulaNode taken = std::move(last);
            node.m_children.push_back(std::move(taken));
            current->m_children.back() = std::move(node);
            return Ok {};
        }
    }

    // Folds the sequences on top of the stack into the group below them and
    // leaves that group on top.
    Status<FormulaError> close_group()
    {
        // Appends each sequence on top to the node below it, so a Tuple inside a Chain becomes the
        // Chain's last element, until a RootNode is on top.
        while (true) {
            if (m_stack.empty())
                return Error { FormulaError::UnmatchedClosingParenthesis {} };
            FormulaNode top = std::move(m_stack.back());
            m_stack.pop_back();
            if (top.op().kind == OperatorKind::RootNode) {
                // A group with more than one child has operands with no operator between them.
                if (top.m_children.size() > 1)
                    return Error { FormulaError::ParenthesisWithoutOperand {} };
                m_stack.push_back(std::move(top));
                return Ok {};
            }
            if (m_stack.empty())
                return Error { FormulaError::UnmatchedClosingParenthesis {} };
            m_stack.back().m_children.push_back(std::move(top));
        }
    }

    // The bottom entry is the outer RootNode; entries above it are bracket groups and sequences
    // being filled, in nesting order.
    std::vector<FormulaNode> m_stack;
};

FormulaResult<FormulaNode> build_formula_tree(std::vector<Token> tokens)
{
    TreeBuilder builder;
    return builder.build(std::move(tokens));
}

}
