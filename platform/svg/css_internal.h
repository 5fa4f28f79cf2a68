#pragma once

// Enough of CSS to bound what a property can be: the declarations of style
// attributes and <style> sheets, and the cascade between them and the
// presentation attributes. Selectors are matched only where that is sure (the
// last compound of a selector, and the root, which has no ancestors and no
// siblings); elsewhere a rule "may apply". Internal to the SVG layer.

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/xml/xml.h"

namespace horavanta::platform::svg::detail {

struct Declaration {
    std::string name; // lower case
    std::string value; // without white space around and without "!important"
    bool important { false };
};

// The declarations of a block, in order: a style attribute, or what lies
// between the braces of a rule. Comments are dropped.
[[nodiscard]] std::vector<Declaration> parse_declarations(std::string_view block);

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

// The rules of a drawing's <style> elements.
class StyleSheets {
public:
    // The sheets of the <style> elements for which `is_drawn` holds.
    [[nodiscard]] static StyleSheets read(
        const xml::Document& document, const std::function<bool(xml::Node)>& is_drawn);

    // The cascade of `properties` (all setting the same value; the later
    // in a block wins) for `element`, from its presentation attribute
    // `attribute` (none when empty), the rules and its style attribute.
    [[nodiscard]] Cascaded cascade(xml::Node element, std::span<const std::string_view> properties,
        std::string_view attribute, const IsValid& is_valid) const;

    // Calls `visit` with the value of each declaration that holds
    // `needle`, in every rule that may apply to `element`.
    void for_each_value_with(
        xml::Node element, std::string_view needle, const std::function<void(std::string_view)>& visit) const;

    [[nodiscard]] bool empty() const { return m_rules.empty(); }

    struct Specificity {
        std::uint32_t ids { 0 };
        std::uint32_t classes { 0 };
        std::uint32_t types { 0 };
        auto operator<=>(const Specificity&) const = default;
    };
    struct Simple {
        char kind { 0 }; // 't' type, '#' id, '.' class, '[' attribute, ':' pseudo-class, '?' unsure
        std::string name {};
        std::string value {}; // an attribute's value for [name=value]
        bool has_value { false };
    };
    struct Rule {
        std::vector<Simple> last; // the last compound of the selector
        bool has_combinator { false };
        Specificity specificity;
        std::vector<Declaration> declarations;
    };

private:
    [[nodiscard]] static Match matches(xml::Node element, const Rule& rule);

    std::vector<Rule> m_rules; // in sheet order
};

}
