// Rules are indexed on the id, class or type of their last compound, so that
// an element looks only at the rules that can match it: the sheets of a face
// of 40,000 elements and 40,000 rules are matched in milliseconds instead of
// tens of seconds.

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <unordered_map>

#include "platform/svg/css_internal.h"
#include "platform/svg/values_internal.h"

namespace horavanta::platform::svg::detail {

using Simple = StyleSheets::Simple;
using Specificity = StyleSheets::Specificity;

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

// What the sheets give a property: the winner among the rules sure to
// apply, and the rules that may apply and would win over it.
struct SheetCascade {
    std::optional<Ranked> sure;
    std::vector<Ranked> unsure;
};

// The URL values that rules give one property.
struct UrlValues {
    std::optional<std::pair<Rank, std::string_view>> sure;
    std::vector<std::pair<Rank, std::string_view>> unsure;
};

// The rules of one part of the index that apply to the elements of one
// signature, and what they give the properties asked of them so far.
struct MatchedRules {
    std::vector<std::uint32_t> sure; // in sheet order
    std::vector<std::uint32_t> maybe;
    mutable std::unordered_map<std::string, SheetCascade> cascades; // by the properties asked
    mutable std::optional<std::unordered_map<std::string, UrlValues>> url_values; // by property, lower case
};

namespace {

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

// The declarations of a block that count: the last valid one, and the last
// valid important one (which no later plain one overrides).
void add_block(std::span<const Declaration> declarations, std::span<const std::string_view> properties,
    const IsValid& is_valid, Rank rank, std::vector<Ranked>& out)
{
    std::optional<Candidate> plain;
    std::optional<Candidate> important;
    for (const Declaration& declaration : declarations) {
        const auto property = std::find_if(properties.begin(), properties.end(),
            [&](std::string_view name) { return equals_ignoring_case(name, declaration.name); });
        if (property == properties.end() || !is_valid(*property, declaration.value))
            continue;
        (declaration.important ? important : plain) = Candidate { std::string(*property), std::string(declaration.value) };
    }
    if (plain)
        out.push_back({ rank, *plain });
    if (important) {
        rank.important = true;
        out.push_back({ rank, *important });
    }
}

void add_keyed(std::span<const StyleSheets::Keyed> keyed, std::string_view key, std::vector<std::uint32_t>& out)
{
    const auto [begin, end] = std::equal_range(keyed.begin(), keyed.end(), StyleSheets::Keyed { key, 0 },
        [](const StyleSheets::Keyed& a, const StyleSheets::Keyed& b) { return a.key < b.key; });
    for (auto at = begin; at != end; ++at)
        out.push_back(at->rule);
}

}

void StyleSheets::sort_index()
{
    for (std::vector<std::string_view>* names : { &m_tested_attributes, &m_named_ids, &m_named_classes }) {
        std::sort(names->begin(), names->end());
        names->erase(std::unique(names->begin(), names->end()), names->end());
    }
    for (Index* index : { &m_all, &m_with_url }) {
        for (std::vector<Keyed>* keyed : { &index->ids, &index->classes, &index->types }) {
            std::sort(keyed->begin(), keyed->end(),
                [](const Keyed& a, const Keyed& b) { return std::tie(a.key, a.rule) < std::tie(b.key, b.rule); });
        }
    }
}

std::span<const Declaration> StyleSheets::declarations(const Rule& rule) const
{
    return std::span<const Declaration>(m_declarations).subspan(rule.first_declaration, rule.declaration_count);
}

Match StyleSheets::matches(xml::Node element, const Rule& rule) const
{
    // The root has neither ancestors nor sibling elements to match.
    if (rule.has_combinator && !element.parent())
        return Match::No;
    Match match = rule.has_combinator ? Match::Maybe : Match::Yes;
    for (const Simple& simple : std::span<const Simple>(m_simples).subspan(rule.first_simple, rule.simple_count))
        match = std::min(match, match_simple(element, simple));
    return match;
}

// The rules of `index` whose key `element` has, in sheet order: of the broad
// part (rules without a key or keyed on a type) or of the narrow one.
void StyleSheets::candidates(xml::Node element, const Index& index, bool broad, std::vector<std::uint32_t>& out) const
{
    out.clear();
    if (broad) {
        out = index.unkeyed;
        add_keyed(index.types, element.local_name(), out);
        std::sort(out.begin(), out.end());
        return;
    }
    if (const std::optional<std::string_view> id = element.attribute("id"))
        add_keyed(index.ids, *id, out);
    if (const std::optional<std::string_view> classes = element.attribute("class")) {
        std::vector<std::string_view> names = words(*classes);
        std::sort(names.begin(), names.end());
        names.erase(std::unique(names.begin(), names.end()), names.end());
        for (const std::string_view name : names)
            add_keyed(index.classes, name, out);
    }
    std::sort(out.begin(), out.end());
}

// Of the rules that share a block, only the one that ranks highest counts:
// a block given to thousands of selectors is read once.
void StyleSheets::keep_highest_of_each_block(std::vector<std::uint32_t>& rules) const
{
    const auto by_block_then_rank = [this](std::uint32_t a, std::uint32_t b) {
        const Rule& first = m_rules[a];
        const Rule& second = m_rules[b];
        return std::tie(first.first_declaration, first.specificity, a)
            < std::tie(second.first_declaration, second.specificity, b);
    };
    std::sort(rules.begin(), rules.end(), by_block_then_rank);
    std::size_t kept = 0;
    for (std::size_t at = 0; at < rules.size(); ++at) {
        const bool last_of_block = at + 1 == rules.size()
            || m_rules[rules[at + 1]].first_declaration != m_rules[rules[at]].first_declaration;
        if (last_of_block)
            rules[kept++] = rules[at];
    }
    rules.resize(kept);
    std::sort(rules.begin(), rules.end());
}

// What tells an element apart for the rules: its name, the id and classes
// that rules name, whether it is the root, and the attributes that rules
// test.
// The broad part's rules name no id or class; the narrow part has none for
// an element whose id and classes no rule names.
std::string StyleSheets::signature(xml::Node element, bool broad) const
{
    std::string key(broad ? "b" : "n");
    key += element.local_name();
    key += '\x1f';
    const auto named = [](const std::vector<std::string_view>& names, std::string_view name) {
        return std::binary_search(names.begin(), names.end(), name);
    };
    const std::size_t start = key.size();
    if (const std::optional<std::string_view> id = element.attribute("id"); !broad && id && named(m_named_ids, *id))
        key += *id;
    key += '\x1f';
    if (const std::optional<std::string_view> classes = element.attribute("class"); !broad && classes) {
        std::vector<std::string_view> names = words(*classes);
        std::sort(names.begin(), names.end());
        names.erase(std::unique(names.begin(), names.end()), names.end());
        for (const std::string_view name : names) {
            if (named(m_named_classes, name)) {
                key += name;
                key += ' ';
            }
        }
    }
    if (!broad && key.size() == start + 1)
        return "n";
    key += '\x1f';
    key += element.parent() ? '1' : '0';
    if (m_tested_attributes.empty())
        return key;
    for (const xml::Attribute& attribute : element.attributes()) {
        if (!attribute.prefix.empty()
            || !std::binary_search(m_tested_attributes.begin(), m_tested_attributes.end(), attribute.local_name))
            continue;
        key += '\x1f';
        key += attribute.local_name;
        key += '=';
        key += attribute.value;
    }
    return key;
}

std::shared_ptr<const MatchedRules> StyleSheets::matched(xml::Node element, const Index& index, bool broad,
    std::unordered_map<std::string, std::shared_ptr<const MatchedRules>>& cache) const
{
    std::string key = signature(element, broad);
    if (const auto known = cache.find(key); known != cache.end())
        return known->second;
    auto rules = std::make_shared<MatchedRules>();
    std::vector<std::uint32_t> found;
    if (key != "n")
        candidates(element, index, broad, found);
    for (const std::uint32_t rule : found) {
        const Match match = matches(element, m_rules[rule]);
        if (match != Match::No)
            (match == Match::Yes ? rules->sure : rules->maybe).push_back(rule);
    }
    keep_highest_of_each_block(rules->sure);
    keep_highest_of_each_block(rules->maybe);
    // With the map's node and the shared pointer's block.
    if (keeps(sizeof(MatchedRules) + 128 + key.size() + 4 * (rules->sure.size() + rules->maybe.size())))
        cache.emplace(std::move(key), rules);
    return rules;
}

// What is kept for elements alike stays within a few times the sheets'
// size, so that elements that rules can all tell apart cost little more
// than without it.
bool StyleSheets::keeps(std::size_t bytes) const
{
    if (m_kept + bytes > 8 * m_sheet_bytes + (std::size_t { 1 } << 20))
        return false;
    m_kept += bytes;
    return true;
}

ElementStyle StyleSheets::style_of(xml::Node element) const
{
    ElementStyle style;
    for (const bool broad : { true, false })
        style.m_parts[broad ? 0 : 1] = matched(element, m_all, broad, m_matched);
    if (const std::optional<std::string_view> attribute = element.attribute("style")) {
        std::string_view text = *attribute;
        if (text.find("/*") != std::string_view::npos) {
            style.m_style_text = std::make_unique<std::string>(without_comments(text));
            text = *style.m_style_text;
        }
        parse_declarations(text, style.m_style);
    }
    return style;
}

// What the rules of one part give `properties`, kept for the part's next
// element where the bound allows.
SheetCascade StyleSheets::sheet_cascade(const MatchedRules& part, const std::string& asked,
    std::span<const std::string_view> properties, const IsValid& is_valid) const
{
    if (const auto known = part.cascades.find(asked); known != part.cascades.end())
        return known->second;
    SheetCascade sheet;
    std::vector<Ranked> sure;
    for (const auto& [rules, out] : { std::pair { &part.sure, &sure }, std::pair { &part.maybe, &sheet.unsure } }) {
        for (const std::uint32_t index : *rules) {
            const Rule& rule = m_rules[index];
            add_block(declarations(rule), properties, is_valid,
                Rank { false, 1, rule.specificity, index + std::size_t { 1 } }, *out);
        }
    }
    // Below the best sure one, no rule can win.
    for (const Ranked& ranked : sure) {
        if (!sheet.sure || ranked.rank >= sheet.sure->rank)
            sheet.sure = ranked;
    }
    if (sheet.sure)
        std::erase_if(sheet.unsure, [&](const Ranked& ranked) { return !(ranked.rank > sheet.sure->rank); });
    if (keeps(128 + asked.size() + (sheet.unsure.size() + 1) * (sizeof(Ranked) + 32)))
        part.cascades.emplace(asked, sheet);
    return sheet;
}

Cascaded StyleSheets::cascade(xml::Node element, const ElementStyle& style,
    std::span<const std::string_view> properties, std::string_view attribute, const IsValid& is_valid) const
{
    std::string asked;
    for (const std::string_view property : properties) {
        asked += property;
        asked += ',';
    }
    std::vector<Ranked> sure;
    std::vector<Ranked> unsure;
    if (!attribute.empty()) {
        if (const std::optional<std::string_view> value = element.attribute(attribute);
            value && is_valid(attribute, *value))
            sure.push_back({ Rank {}, Candidate { std::string(attribute), std::string(*value) } });
    }
    for (const std::shared_ptr<const MatchedRules>& part : style.m_parts) {
        SheetCascade sheet = sheet_cascade(*part, asked, properties, is_valid);
        if (sheet.sure)
            sure.push_back(std::move(*sheet.sure));
        unsure.insert(unsure.end(), std::make_move_iterator(sheet.unsure.begin()),
            std::make_move_iterator(sheet.unsure.end()));
    }
    add_block(style.m_style, properties, is_valid, Rank { false, 2, {}, 0 }, sure);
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

std::unordered_map<std::string, UrlValues> StyleSheets::url_values(const MatchedRules& part) const
{
    if (part.url_values)
        return *part.url_values;
    std::unordered_map<std::string, UrlValues> given;
    for (const bool sure : { true, false }) {
        for (const std::uint32_t index : sure ? part.sure : part.maybe) {
            const Rule& rule = m_rules[index];
            for (const Declaration& declaration : declarations(rule)) {
                if (declaration.value.find("url(") == std::string_view::npos)
                    continue;
                std::string property(declaration.name);
                std::transform(property.begin(), property.end(), property.begin(),
                    [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; });
                const Rank rank { declaration.important, 1, rule.specificity, index + std::size_t { 1 } };
                UrlValues& of = given[property];
                if (sure && (!of.sure || rank >= of.sure->first))
                    of.sure = { rank, declaration.value };
                else if (!sure && (!of.sure || rank > of.sure->first))
                    of.unsure.emplace_back(rank, declaration.value);
            }
        }
    }
    std::size_t bytes = sizeof(given);
    for (const auto& [property, of] : given)
        bytes += 64 + property.size() + sizeof(UrlValues) + of.unsure.size() * sizeof(of.unsure.front());
    if (keeps(bytes))
        part.url_values = given;
    return given;
}

void StyleSheets::for_each_url_value(xml::Node element, const std::function<void(std::string_view)>& visit) const
{
    if (m_with_url.unkeyed.empty() && m_with_url.ids.empty() && m_with_url.classes.empty() && m_with_url.types.empty())
        return;
    // By property: the best sure value of either part, and those that may
    // win over it.
    std::unordered_map<std::string, UrlValues> given;
    for (const bool broad : { true, false }) {
        for (auto& [property, of] : url_values(*matched(element, m_with_url, broad, m_matched_with_url))) {
            UrlValues& into = given[property];
            if (of.sure && (!into.sure || of.sure->first >= into.sure->first))
                into.sure = of.sure;
            into.unsure.insert(into.unsure.end(), of.unsure.begin(), of.unsure.end());
        }
    }
    for (const auto& [property, of] : given) {
        std::vector<std::string_view> values;
        if (of.sure)
            values.push_back(of.sure->second);
        for (const auto& [rank, value] : of.unsure) {
            if (!of.sure || rank > of.sure->first)
                values.push_back(value);
        }
        std::sort(values.begin(), values.end());
        values.erase(std::unique(values.begin(), values.end()), values.end());
        for (const std::string_view value : values)
            visit(value);
    }
}

}
