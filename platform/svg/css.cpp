#include <algorithm>
#include <optional>
#include <tuple>

#include "platform/svg/css_internal.h"
#include "platform/svg/values_internal.h"

namespace horavanta::platform::svg::detail {

namespace {

std::string without_comments(std::string_view text)
{
    std::string result;
    result.reserve(text.size());
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t open = text.find("/*", at);
        if (open == std::string_view::npos) {
            result.append(text.substr(at));
            break;
        }
        result.append(text.substr(at, open - at));
        result += ' ';
        const std::size_t close = text.find("*/", open + 2);
        if (close == std::string_view::npos)
            break;
        at = close + 2;
    }
    return result;
}

// The end of the run of `text` from `at` that holds no `stops` outside
// quotes, parentheses and brackets.
std::size_t scan_to(std::string_view text, std::size_t at, std::string_view stops)
{
    int nesting = 0;
    char quote = 0;
    for (; at < text.size(); ++at) {
        const char character = text[at];
        if (quote != 0) {
            if (character == '\\')
                ++at;
            else if (character == quote)
                quote = 0;
        } else if (character == '"' || character == '\'') {
            quote = character;
        } else if (character == '(' || character == '[') {
            ++nesting;
        } else if ((character == ')' || character == ']') && nesting > 0) {
            --nesting;
        } else if (nesting == 0 && stops.find(character) != std::string_view::npos) {
            return at;
        }
    }
    return text.size();
}

std::vector<std::string_view> split_top_level(std::string_view text, char separator)
{
    std::vector<std::string_view> pieces;
    std::size_t at = 0;
    while (at <= text.size()) {
        const std::size_t end = scan_to(text, at, std::string_view(&separator, 1));
        pieces.push_back(text.substr(at, end - at));
        at = end + 1;
    }
    return pieces;
}

// The position of the brace that closes the block opened just before `at`.
std::size_t block_end(std::string_view text, std::size_t at)
{
    int depth = 1;
    while (at < text.size()) {
        at = scan_to(text, at, "{}");
        if (at >= text.size())
            break;
        depth += text[at] == '{' ? 1 : -1;
        if (depth == 0)
            return at;
        ++at;
    }
    return text.size();
}

bool is_name_character(char character)
{
    return std::isalnum(static_cast<unsigned char>(character)) != 0 || character == '-' || character == '_'
        || static_cast<unsigned char>(character) >= 0x80;
}

using Simple = StyleSheets::Simple;
using Specificity = StyleSheets::Specificity;

struct Selector {
    std::vector<Simple> last;
    bool has_combinator { false };
    Specificity specificity;
};

// Reads one compound from `at`; gives false at its end.
bool read_simple(std::string_view text, std::size_t& at, Selector& selector)
{
    const auto name_from = [&](std::size_t start) {
        std::size_t end = start;
        while (end < text.size() && is_name_character(text[end]))
            ++end;
        at = end;
        return std::string(text.substr(start, end - start));
    };
    const char first = text[at];
    if (first == '#') {
        selector.last.push_back({ '#', name_from(at + 1) });
        ++selector.specificity.ids;
    } else if (first == '.') {
        selector.last.push_back({ '.', name_from(at + 1) });
        ++selector.specificity.classes;
    } else if (first == '*') {
        ++at;
    } else if (first == '[') {
        const std::size_t close = scan_to(text, at + 1, "]");
        const std::string_view inside = trim(text.substr(at + 1, close - at - 1));
        at = std::min(close + 1, text.size());
        ++selector.specificity.classes;
        const std::size_t equals = inside.find('=');
        if (equals == std::string_view::npos) {
            selector.last.push_back({ '[', std::string(inside) });
        } else if (equals > 0 && is_name_character(inside[equals - 1])) {
            std::string_view value = trim(inside.substr(equals + 1));
            if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
                value = value.substr(1, value.size() - 2);
            selector.last.push_back({ '[', std::string(trim(inside.substr(0, equals))), std::string(value), true });
        } else {
            selector.last.push_back({ '?', {} }); // ~=, ^=, |= and the like
        }
    } else if (first == ':') {
        const bool element = at + 1 < text.size() && text[at + 1] == ':';
        const std::string name = name_from(at + (element ? 2 : 1));
        if (at < text.size() && text[at] == '(')
            at = std::min(scan_to(text, at + 1, ")") + 1, text.size());
        if (element)
            ++selector.specificity.types;
        else
            ++selector.specificity.classes;
        selector.last.push_back({ name == "root" && !element ? ':' : '?', name });
    } else if (is_name_character(first)) {
        std::string name = name_from(at);
        if (at < text.size() && text[at] == '|') {
            // A namespace prefix: which one it names is not known here.
            name_from(at + 1);
            selector.last.push_back({ '?', {} });
        } else {
            selector.last.push_back({ 't', std::move(name) });
        }
        ++selector.specificity.types;
    } else {
        return false;
    }
    return true;
}

std::optional<Selector> parse_selector(std::string_view text)
{
    text = trim(text);
    if (text.empty())
        return std::nullopt;
    Selector selector;
    std::size_t at = 0;
    while (at < text.size()) {
        const char character = text[at];
        if (is_space(character) || character == '>' || character == '+' || character == '~') {
            while (at < text.size() && (is_space(text[at]) || text[at] == '>' || text[at] == '+' || text[at] == '~'))
                ++at;
            if (at < text.size()) {
                // Only the last compound is matched: start it afresh.
                selector.has_combinator = true;
                selector.last.clear();
            }
            continue;
        }
        if (character == '\\') {
            selector.last.push_back({ '?', {} });
            at += 2;
            continue;
        }
        if (!read_simple(text, at, selector))
            selector.last.push_back({ '?', std::string(1, text[at++]) });
    }
    return selector;
}

void parse_rules(std::string_view text, std::vector<StyleSheets::Rule>& rules, int depth)
{
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t end = scan_to(text, at, "{;}");
        if (end >= text.size())
            break;
        if (text[end] != '{') {
            at = end + 1;
            continue;
        }
        std::string_view prelude = trim(text.substr(at, end - at));
        // The markup a sheet may be wrapped in.
        for (const std::string_view wrapper : { "<!--", "-->" }) {
            while (prelude.starts_with(wrapper))
                prelude = trim(prelude.substr(wrapper.size()));
        }
        const std::size_t close = block_end(text, end + 1);
        const std::string_view block = text.substr(end + 1, close - end - 1);
        at = close + 1;
        if (prelude.starts_with('@')) {
            // Rules inside @media and the like may apply.
            if (depth < 8)
                parse_rules(block, rules, depth + 1);
            continue;
        }
        std::vector<Declaration> declarations = parse_declarations(block);
        if (declarations.empty())
            continue;
        for (const std::string_view piece : split_top_level(prelude, ',')) {
            if (std::optional<Selector> selector = parse_selector(piece))
                rules.push_back({ std::move(selector->last), selector->has_combinator, selector->specificity,
                    declarations });
        }
    }
}

bool has_class(std::string_view classes, std::string_view name)
{
    const std::vector<std::string_view> names = words(classes);
    return std::find(names.begin(), names.end(), name) != names.end();
}

Match match_simple(xml::Node element, const Simple& simple)
{
    const auto yes_if = [](bool holds) { return holds ? Match::Yes : Match::No; };
    switch (simple.kind) {
    case 't':
        return yes_if(element.local_name() == simple.name);
    case '#':
        return yes_if(element.attribute("id") == std::optional<std::string_view>(simple.name));
    case '.':
        return yes_if(has_class(element.attribute("class").value_or(""), simple.name));
    case '[': {
        const std::optional<std::string_view> value = element.attribute(simple.name);
        return yes_if(value && (!simple.has_value || *value == simple.value));
    }
    case ':':
        return yes_if(!element.parent().has_value());
    default:
        return Match::Maybe;
    }
}

// Where a declaration stands in the cascade, lowest first.
struct Rank {
    bool important { false };
    int origin { 0 }; // 0 presentation attribute, 1 sheet, 2 style attribute
    Specificity specificity;
    std::size_t order { 0 };
    auto operator<=>(const Rank&) const = default;
};

struct Ranked {
    Rank rank;
    Candidate candidate;
};

// The declarations of a block that count: the last valid one, and the last
// valid important one (which no later plain one overrides).
void add_block(std::span<const Declaration> declarations, std::span<const std::string_view> properties,
    const IsValid& is_valid, Rank rank, std::vector<Ranked>& out)
{
    std::optional<Candidate> plain;
    std::optional<Candidate> important;
    for (const Declaration& declaration : declarations) {
        if (std::find(properties.begin(), properties.end(), declaration.name) == properties.end()
            || !is_valid(declaration.name, declaration.value))
            continue;
        (declaration.important ? important : plain) = Candidate { declaration.name, declaration.value };
    }
    if (plain)
        out.push_back({ rank, *plain });
    if (important) {
        rank.important = true;
        out.push_back({ rank, *important });
    }
}

}

std::vector<Declaration> parse_declarations(std::string_view block)
{
    const std::string text = without_comments(block);
    std::vector<Declaration> declarations;
    for (const std::string_view piece : split_top_level(text, ';')) {
        const std::size_t colon = piece.find(':');
        if (colon == std::string_view::npos)
            continue;
        std::string name(trim(piece.substr(0, colon)));
        std::transform(name.begin(), name.end(), name.begin(),
            [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; });
        std::string_view value = trim(piece.substr(colon + 1));
        bool important = false;
        if (const std::size_t bang = value.rfind('!'); bang != std::string_view::npos
            && equals_ignoring_case(trim(value.substr(bang + 1)), "important")) {
            important = true;
            value = trim(value.substr(0, bang));
        }
        if (!name.empty())
            declarations.push_back({ std::move(name), std::string(value), important });
    }
    return declarations;
}

StyleSheets StyleSheets::read(const xml::Document& document, const std::function<bool(xml::Node)>& is_drawn)
{
    StyleSheets sheets;
    for (const xml::Node node : document.nodes()) {
        if (!node.is_element() || node.local_name() != "style" || !is_drawn(node))
            continue;
        std::string text;
        for (const xml::Node child : node.children()) {
            if (child.kind() == xml::NodeKind::Text)
                text += child.text();
        }
        parse_rules(without_comments(text), sheets.m_rules, 0);
    }
    return sheets;
}

Match StyleSheets::matches(xml::Node element, const Rule& rule)
{
    // The root has neither ancestors nor sibling elements to match.
    if (rule.has_combinator && !element.parent())
        return Match::No;
    Match match = rule.has_combinator ? Match::Maybe : Match::Yes;
    for (const Simple& simple : rule.last)
        match = std::min(match, match_simple(element, simple));
    return match;
}

Cascaded StyleSheets::cascade(xml::Node element, std::span<const std::string_view> properties,
    std::string_view attribute, const IsValid& is_valid) const
{
    std::vector<Ranked> sure;
    std::vector<Ranked> unsure;
    if (!attribute.empty()) {
        if (const std::optional<std::string_view> value = element.attribute(attribute);
            value && is_valid(attribute, *value))
            sure.push_back({ Rank {}, Candidate { std::string(attribute), std::string(*value) } });
    }
    for (std::size_t index = 0; index < m_rules.size(); ++index) {
        const Rule& rule = m_rules[index];
        const Match match = matches(element, rule);
        if (match == Match::No)
            continue;
        add_block(rule.declarations, properties, is_valid, Rank { false, 1, rule.specificity, index + 1 },
            match == Match::Yes ? sure : unsure);
    }
    if (const std::optional<std::string_view> style = element.attribute("style"))
        add_block(parse_declarations(*style), properties, is_valid, Rank { false, 2, {}, 0 }, sure);
    Cascaded cascaded;
    std::optional<Rank> winner;
    for (const Ranked& ranked : sure) {
        if (!winner || ranked.rank >= *winner) {
            winner = ranked.rank;
            cascaded.candidates = { ranked.candidate };
        }
    }
    cascaded.inherits = !winner.has_value();
    for (const Ranked& ranked : unsure) {
        if (!winner || ranked.rank > *winner)
            cascaded.candidates.push_back(ranked.candidate);
    }
    return cascaded;
}

void StyleSheets::for_each_value_with(
    xml::Node element, std::string_view needle, const std::function<void(std::string_view)>& visit) const
{
    for (const Rule& rule : m_rules) {
        const bool holds = std::any_of(rule.declarations.begin(), rule.declarations.end(),
            [&](const Declaration& declaration) { return declaration.value.find(needle) != std::string::npos; });
        if (!holds || matches(element, rule) == Match::No)
            continue;
        for (const Declaration& declaration : rule.declarations) {
            if (declaration.value.find(needle) != std::string::npos)
                visit(declaration.value);
        }
    }
}

}
