/*
 * Turns the CSS of an SVG document into flat tables that StyleSheets matches against. The text of
 * style elements, and of data: URL sheets named by processing instructions or @ statements, is
 * stripped of comments, kept, and cut into rules. The top-level scanners skip quoted and bracketed
 * runs, so separators inside strings, url() or attribute tests split nothing. Each selector keeps
 * only its last compound and its summed specificity. add_rule files each rule under one id, class
 * or type key, or none, and read sorts the index once every sheet is in.
 */
#include <algorithm>
#include <cctype>
#include <optional>

#include "platform/svg/checks.h"
#include "platform/svg/css_internal.h"
#include "platform/svg/images_internal.h"
#include "platform/svg/values_internal.h"

namespace horavanta::platform::svg::detail {

namespace {

// The end of the run of `text` from `at` that holds no `stops` outside
// quotes, parentheses and brackets.
std::size_t scan_to(std::string_view text, std::size_t at, std::string_view stops)
{
    // Parentheses and brackets are counted together. A closer with nothing open is tested against
    // stops like any other character, which is how a stop of "]" or ")" is found.
    int nesting = 0;
    char quote = 0;
    for (; at < text.size(); ++at) {
        const char character = text[at];
        if (quote != 0) {
            // Inside quotes a backslash skips the next character, so an escaped quote does not end
            // the string, and no stop is looked for.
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

template <typename Visit> void for_each_top_level(std::string_view text, char separator, Visit&& visit)
{
    std::size_t at = 0;
    // The loop runs while at <= size so that a trailing or empty piece is visited too: "a;b;"
    // gives "a", "b" and "", and an empty text gives one empty piece.
    while (at <= text.size()) {
        const std::size_t end = scan_to(text, at, std::string_view(&separator, 1));
        visit(text.substr(at, end - at));
        at = end + 1;
    }
}

// The position of the brace that closes the block opened just before `at`.
std::size_t block_end(std::string_view text, std::size_t at)
{
    int depth = 1;
    while (at < text.size()) {
        at = scan_to(text, at, "{}");
        if (at >= text.size())
            break;
        // Braces inside quotes or brackets are not counted, since scan_to passes over them; an
        // unclosed block runs to the end.
        depth += text[at] == '{' ? 1 : -1;
        if (depth == 0)
            return at;
        ++at;
    }
    return text.size();
}

bool is_name_character(char character)
{
    // Bytes from 0x80 up count as name characters, so multibyte UTF-8 names are read whole.
    return std::isalnum(static_cast<unsigned char>(character)) != 0 || character == '-' || character == '_'
        || static_cast<unsigned char>(character) >= 0x80;
}

using Simple = StyleSheets::Simple;
using Specificity = StyleSheets::Specificity;

// Only the last compound is kept for matching. Specificity sums every compound, and has_combinator
// tells that earlier compounds were dropped.
struct Selector {
    std::vector<Simple> last; // the last compound
    bool has_combinator { false };
    Specificity specificity;
};

// Reads one compound from `at`; gives false at its end.
bool read_simple(std::string_view text, std::size_t& at, Selector& selector)
{
    // Moves at past the name. The name may be empty, as for a lone '#'.
    const auto name_from = [&](std::size_t start) {
        std::size_t end = start;
        while (end < text.size() && is_name_character(text[end]))
            ++end;
        at = end;
        return text.substr(start, end - start);
    };
    // Callers keep at below text.size(). Each branch that returns true moves at forward; false
    // leaves it on the unread character.
    const char first = text[at];
    if (first == '#') {
        selector.last.push_back({ '#', false, name_from(at + 1) });
        ++selector.specificity.ids;
    } else if (first == '.') {
        selector.last.push_back({ '.', false, name_from(at + 1) });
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
            selector.last.push_back({ '[', false, inside });
        } else if (equals > 0 && is_name_character(inside[equals - 1])) {
            std::string_view value = trim(inside.substr(equals + 1));
            if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
                value = value.substr(1, value.size() - 2);
            selector.last.push_back({ '[', true, trim(inside.substr(0, equals)), value });
        } else {
            selector.last.push_back({ '?' }); // ~=, ^=, |= and the like
        }
    } else if (first == ':') {
        // '::' marks a pseudo-element, counted as a type; a single ':' is a pseudo-class, counted
        // as a class.
        const bool element = at + 1 < text.size() && text[at + 1] == ':';
        const std::string_view name = name_from(at + (element ? 2 : 1));
        // An argument list such as :not(...) is skipped to its closing parenthesis; its contents
        // are neither tested nor counted.
        if (at < text.size() && text[at] == '(')
            at = std::min(scan_to(text, at + 1, ")") + 1, text.size());
        if (element)
            ++selector.specificity.types;
        else
            ++selector.specificity.classes;
        // Only :root is tested. Every other pseudo becomes '?', which match_simple answers with
        // Maybe.
        selector.last.push_back({ name == "root" && !element ? ':' : '?', false, name });
    } else if (is_name_character(first)) {
        const std::string_view name = name_from(at);
        if (at < text.size() && text[at] == '|') {
            // A namespace prefix: which one it names is not known here.
            name_from(at + 1);
            selector.last.push_back({ '?' });
        } else {
            selector.last.push_back({ 't', false, name });
        }
        ++selector.specificity.types;
    } else {
        return false;
    }
    return true;
}

// Reads into `selector`, kept between calls for its memory; false when
// `text` holds none.
bool parse_selector(std::string_view text, Selector& selector)
{
    text = trim(text);
    // Moving last out and back keeps its buffer for the next selector while everything else is
    // reset.
    selector = { std::move(selector.last), false, {} };
    selector.last.clear();
    if (text.empty())
        return false;
    std::size_t at = 0;
    while (at < text.size()) {
        const char character = text[at];
        // A run of whitespace and > + ~ is one combinator; which kind it was is not kept.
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
        // An escape is not decoded: it becomes an unknown test, and the backslash and the
        // character after it are skipped.
        if (character == '\\') {
            selector.last.push_back({ '?' });
            at += 2;
            continue;
        }
        // A character no branch reads, such as ')' or '|', becomes an unknown test, so the loop
        // still moves on.
        if (!read_simple(text, at, selector))
            selector.last.push_back({ '?', false, text.substr(at++, 1) });
    }
    // For "svg > g.a" this leaves last as type g and class a, with has_combinator set and
    // specificity of two types and one class.
    return true;
}

std::string_view without_wrappers(std::string_view prelude)
{
    prelude = trim(prelude);
    // The markup a sheet may be wrapped in.
    for (const std::string_view wrapper : { "<!--", "-->" }) {
        while (prelude.starts_with(wrapper))
            prelude = trim(prelude.substr(wrapper.size()));
    }
    return prelude;
}

// The bytes of a data: URL that librsvg loads as a style sheet.
std::optional<std::string> sheet_in(std::string_view url)
{
    std::optional<DataUrl> decoded = decode_data_url(url);
    if (!decoded || decoded->mime != "text/css")
        return std::nullopt;
    return std::move(decoded->bytes);
}

}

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

void parse_declarations(std::string_view block, std::vector<Declaration>& out)
{
    // Semicolons inside quotes or brackets, as in a url(...) value, do not end a declaration.
    for_each_top_level(block, ';', [&](std::string_view piece) {
        const std::size_t colon = piece.find(':');
        if (colon == std::string_view::npos)
            return;
        const std::string_view name = trim(piece.substr(0, colon));
        std::string_view value = trim(piece.substr(colon + 1));
        bool important = false;
        // Only the last '!' is tested, and space after it is allowed: "red ! IMPORTANT" gives red,
        // marked important.
        if (const std::size_t bang = value.rfind('!'); bang != std::string_view::npos
            && equals_ignoring_case(trim(value.substr(bang + 1)), "important")) {
            important = true;
            value = trim(value.substr(0, bang));
        }
        // librsvg drops a declaration without a value.
        if (!name.empty() && !value.empty())
            out.push_back({ name, value, important });
    });
}

// Reads sheets into a StyleSheets: each selector of a block becomes a rule
// that shares the block's declarations.
class StyleSheets::Parser {
public:
    explicit Parser(StyleSheets& sheets)
        : m_sheets(sheets)
    {
    }

    // `depth`: how many imports deep the sheet lies.
    void sheet(std::string_view text, std::size_t depth)
    {
        // Each text sits behind its own pointer, so its address stays put as m_texts grows. The
        // selector names taken from it, and the text an outer call to rules is still walking when
        // an import adds a sheet, stay valid.
        m_sheets.m_texts.push_back(std::make_unique<const std::string>(without_comments(text)));
        m_sheets.m_sheet_bytes += m_sheets.m_texts.back()->size();
        rules(*m_sheets.m_texts.back(), depth, 0);
    }

private:
    void rules(std::string_view text, std::size_t depth, int nesting)
    {
        std::size_t at = 0;
        while (at < text.size()) {
            // A prelude ends at the first top-level '{', ';' or '}'. A ';' or '}' there marks a
            // statement or a stray closer, not a block.
            const std::size_t end = scan_to(text, at, "{;}");
            const std::string_view prelude = without_wrappers(text.substr(at, end - at));
            if (end >= text.size() || text[end] != '{') {
                if (prelude.starts_with('@'))
                    statement(prelude, depth);
                at = end + 1;
                continue;
            }
            const std::size_t close = block_end(text, end + 1);
            const std::string_view block = text.substr(end + 1, close - end - 1);
            at = close + 1;
            // The contents of an at-rule block are read as if they stood at the top, up to eight
            // levels deep; deeper blocks are dropped.
            if (prelude.starts_with('@')) {
                // Rules inside @media and the like may apply.
                if (nesting < 8)
                    rules(block, depth, nesting + 1);
                continue;
            }
            const auto first = static_cast<std::uint32_t>(m_sheets.m_declarations.size());
            parse_declarations(block, m_sheets.m_declarations);
            const auto count = static_cast<std::uint32_t>(m_sheets.m_declarations.size() - first);
            // A block with no usable declaration adds no rules, and its selectors record no named
            // ids, classes or attributes.
            if (count == 0)
                continue;
            const bool has_url = std::any_of(m_sheets.m_declarations.begin() + first, m_sheets.m_declarations.end(),
                [](const Declaration& declaration) { return declaration.value.find("url(") != std::string_view::npos; });
            // For "a, b.c {...}" two rules share one range of declarations; an empty piece, as in
            // "a, {", adds none.
            for_each_top_level(prelude, ',', [&](std::string_view piece) {
                if (parse_selector(piece, m_selector))
                    add_rule(first, count, has_url);
            });
        }
    }

    // An @import, wherever it stands and whatever media it names (librsvg
    // loads only some of them), counts.
    void statement(std::string_view text, std::size_t depth)
    {
        // Past max_embedding_depth no further sheet is loaded, which bounds a chain of sheets that
        // import one another.
        if (depth >= max_embedding_depth)
            return;
        for (const std::string_view url : data_urls_in(text)) {
            if (const std::optional<std::string> bytes = sheet_in(url))
                sheet(*bytes, depth + 1);
        }
    }

    void add_rule(std::uint32_t first_declaration, std::uint32_t declaration_count, bool has_url)
    {
        std::vector<Simple>& simples = m_selector.last;
        // The key: an id before a class before a type, which narrows most.
        std::optional<std::size_t> key;
        // For "g.a#b" the key is #b, and g and .a are stored as the rule's tests.
        for (const char kind : { '#', '.', 't' }) {
            const auto found
                = std::find_if(simples.begin(), simples.end(), [&](const Simple& simple) { return simple.kind == kind; });
            if (found != simples.end()) {
                key = static_cast<std::size_t>(found - simples.begin());
                break;
            }
        }
        const auto rule_index = static_cast<std::uint32_t>(m_sheets.m_rules.size());
        Rule rule { static_cast<std::uint32_t>(m_sheets.m_simples.size()), 0, first_declaration, declaration_count,
            m_selector.specificity, m_selector.has_combinator, has_url };
        for (std::size_t index = 0; index < simples.size(); ++index) {
            const Simple& simple = simples[index];
            // Names are recorded for signature even when the simple is the key; sort_index later
            // sorts and dedups these lists.
            if (simple.kind == '[' || simple.kind == '#' || simple.kind == '.')
                (simple.kind == '[' ? m_sheets.m_tested_attributes
                        : simple.kind == '#' ? m_sheets.m_named_ids
                                             : m_sheets.m_named_classes)
                    .push_back(simple.name);
            // The key is not tested again, because an element reaches this rule through the index
            // only when it has that id, class or type.
            if (index == key)
                continue;
            m_sheets.m_simples.push_back(simples[index]);
            ++rule.simple_count;
        }
        m_sheets.m_rules.push_back(rule);
        for (Index* index : { &m_sheets.m_all, has_url ? &m_sheets.m_with_url : nullptr }) {
            if (index == nullptr)
                continue;
            // A rule with no id, class or type, as for "*" or "[x]", goes in unkeyed and is tried
            // on every element.
            if (!key) {
                index->unkeyed.push_back(rule_index);
                continue;
            }
            const Simple& simple = simples[*key];
            std::vector<Keyed>& keyed
                = simple.kind == '#' ? index->ids : simple.kind == '.' ? index->classes : index->types;
            keyed.push_back({ simple.name, rule_index });
        }
    }

    StyleSheets& m_sheets;
    Selector m_selector;
};

StyleSheets StyleSheets::read(const xml::Document& document, const std::function<bool(xml::Node)>& is_drawn)
{
    StyleSheets sheets;
    Parser parser(sheets);
    for (const xml::Node node : document.nodes()) {
        if (!is_drawn(node))
            continue;
        // Data: URL sheets linked by a processing instruction are read at depth 1, as one import
        // deep.
        if (node.kind() == xml::NodeKind::ProcessingInstruction) {
            for (const std::string& link : style_sheet_links(node)) {
                if (const std::optional<std::string> bytes = sheet_in(link))
                    parser.sheet(*bytes, 1);
            }
            continue;
        }
        if (!node.is_element() || node.local_name() != "style")
            continue;
        // Only direct text children are joined; text inside child elements is left out.
        std::string text;
        for (const xml::Node child : node.children()) {
            if (child.kind() == xml::NodeKind::Text)
                text += child.text();
        }
        parser.sheet(text, 0);
    }
    // The keyed lists are sorted only once every sheet is in, as the equal_range lookups in
    // matching need.
    sheets.sort_index();
    return sheets;
}

}
