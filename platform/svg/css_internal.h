#pragma once

// Enough of CSS to bound what a property can be: the declarations of style
// attributes and of the style sheets librsvg loads, and the cascade between
// them and the presentation attributes. Selectors are matched only where
// that is sure (the last compound of a selector, and the root, which has no
// ancestors and no siblings); elsewhere a rule "may apply". Internal to the
// SVG layer.

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/xml/xml.h"

namespace horavanta::platform::svg::detail {

// A declaration as written, viewing the text it was read from.
struct Declaration {
    std::string_view name; // compare ignoring case
    std::string_view value; // without white space around and without "!important"
    bool important { false };
};

// `text` with each comment replaced by a space.
[[nodiscard]] std::string without_comments(std::string_view text);

// Appends the declarations of a block without comments, in order: a style
// attribute, or what lies between the braces of a rule.
void parse_declarations(std::string_view block, std::vector<Declaration>& out);

// The data: URLs of the sheets that a processing instruction's data names
// when it is an <?xml-stylesheet?> (its href, references resolved); librsvg
// loads a sheet only from a data: URL of the type text/css.
[[nodiscard]] std::vector<std::string> style_sheet_links(xml::Node instruction);

enum class Match : std::uint8_t {
    No,
    Maybe,
    Yes,
};

// A value that a property may get: which property or attribute sets it (a
// shorthand such as `font` sets `font-size` too) and the text.
struct Candidate {
    std::string property;
    std::string value;
};

// What the cascade may give an element for a property: the winner among the
// declarations sure to apply, and each declaration of a rule that may apply
// and would win over it. `inherits` is true when none is sure to apply.
struct Cascaded {
    std::vector<Candidate> candidates;
    bool inherits { true };
};

// Whether librsvg takes a declaration of `property` with `value` at all: one
// it cannot read is dropped before the cascade.
using IsValid = std::function<bool(std::string_view property, std::string_view value)>;

class StyleSheets;
struct MatchedRules;
struct SheetCascade;
struct UrlValues;

// What the sheets and the style attribute say about one element, read once
// for every property asked of it.
class ElementStyle {
public:
    ElementStyle() = default;

private:
    friend class StyleSheets;
    // The rules without a key or keyed on a type, and those keyed on an id
    // or a class: each shared by the elements that match alike.
    std::shared_ptr<const MatchedRules> m_parts[2];
    std::unique_ptr<std::string> m_style_text; // the style attribute without comments, where it had some
    std::vector<Declaration> m_style;
};

// The rules of a drawing's style sheets: <style> elements, sheets named by
// <?xml-stylesheet?>, and the sheets those import, up to
// max_embedding_depth deep. The rules are matched in two parts: those
// without a key or keyed on a type, which apply broadly, and those keyed on
// an id or a class. Elements that a part's rules cannot tell apart (the same
// name; for the narrow part the same ids and classes that rules name; the
// same attributes that rules test; both the root or neither) share what the
// part gives them, found once and kept within a few times the sheets' size:
// rules that apply to every <rect> cost once for all of them. Not for use
// from two threads at once.
class StyleSheets {
public:
    // The sheets of the <style> elements and processing instructions for
    // which `is_drawn` holds.
    [[nodiscard]] static StyleSheets read(
        const xml::Document& document, const std::function<bool(xml::Node)>& is_drawn);

    // The rules that may apply to `element` and its style attribute.
    [[nodiscard]] ElementStyle style_of(xml::Node element) const;

    // The cascade of `properties` (all setting the same value; the later
    // in a block wins) for `element`, from its presentation attribute
    // `attribute` (none when empty), the rules and its style attribute.
    // `is_valid` must give the same for the same properties at every call.
    [[nodiscard]] Cascaded cascade(xml::Node element, const ElementStyle& style,
        std::span<const std::string_view> properties, std::string_view attribute, const IsValid& is_valid) const;
    [[nodiscard]] Cascaded cascade(xml::Node element, std::span<const std::string_view> properties,
        std::string_view attribute, const IsValid& is_valid) const
    {
        return cascade(element, style_of(element), properties, attribute, is_valid);
    }

    // Calls `visit` with each value holding "url(" that a rule may give a
    // property of `element` (the winner among the rules sure to apply, and
    // each that may apply and would win over it), once for each property.
    void for_each_url_value(xml::Node element, const std::function<void(std::string_view)>& visit) const;

    [[nodiscard]] bool empty() const { return m_rules.empty(); }

    struct Specificity {
        std::uint32_t ids { 0 };
        std::uint32_t classes { 0 };
        std::uint32_t types { 0 };
        auto operator<=>(const Specificity&) const = default;
    };
    struct Simple {
        char kind { 0 }; // 't' type, '#' id, '.' class, '[' attribute, ':' pseudo-class, '?' unsure
        bool has_value { false };
        std::string_view name {};
        std::string_view value {}; // an attribute's value for [name=value]
    };

    // A rule keyed on an id, a class or a type.
    struct Keyed {
        std::string_view key;
        std::uint32_t rule;
    };

private:
    // A selector of a block; the selectors of a block share its
    // declarations. The simple selector a rule is indexed on is not among
    // its simples: an element found through the index matches it.
    struct Rule {
        std::uint32_t first_simple { 0 };
        std::uint32_t simple_count { 0 };
        std::uint32_t first_declaration { 0 };
        std::uint32_t declaration_count { 0 };
        Specificity specificity;
        bool has_combinator { false };
        bool has_url { false };
    };
    struct Index {
        std::vector<Keyed> ids;
        std::vector<Keyed> classes;
        std::vector<Keyed> types;
        std::vector<std::uint32_t> unkeyed;
    };
    class Parser;

    [[nodiscard]] Match matches(xml::Node element, const Rule& rule) const;
    [[nodiscard]] std::span<const Declaration> declarations(const Rule& rule) const;
    void candidates(xml::Node element, const Index& index, bool broad, std::vector<std::uint32_t>& out) const;
    [[nodiscard]] std::string signature(xml::Node element, bool broad) const;
    [[nodiscard]] bool keeps(std::size_t bytes) const;
    [[nodiscard]] std::shared_ptr<const MatchedRules> matched(xml::Node element, const Index& index, bool broad,
        std::unordered_map<std::string, std::shared_ptr<const MatchedRules>>& cache) const;
    [[nodiscard]] SheetCascade sheet_cascade(const MatchedRules& part, const std::string& asked,
        std::span<const std::string_view> properties, const IsValid& is_valid) const;
    [[nodiscard]] std::unordered_map<std::string, UrlValues> url_values(const MatchedRules& part) const;
    void sort_index();
    void keep_highest_of_each_block(std::vector<std::uint32_t>& rules) const;

    std::vector<std::unique_ptr<const std::string>> m_texts; // the sheets without comments
    std::size_t m_sheet_bytes { 0 };
    std::vector<Rule> m_rules; // in sheet order
    std::vector<Simple> m_simples;
    std::vector<Declaration> m_declarations;
    Index m_all;
    Index m_with_url; // only the rules whose declarations hold "url("
    std::vector<std::string_view> m_tested_attributes; // by [name] selectors, sorted
    std::vector<std::string_view> m_named_ids; // by any selector, sorted
    std::vector<std::string_view> m_named_classes;
    mutable std::unordered_map<std::string, std::shared_ptr<const MatchedRules>> m_matched; // by signature
    mutable std::unordered_map<std::string, std::shared_ptr<const MatchedRules>> m_matched_with_url;
    mutable std::size_t m_kept { 0 }; // bytes about, kept in the two above
};

}
