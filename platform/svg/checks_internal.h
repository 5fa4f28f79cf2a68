#pragma once

// The pieces of check_drawing (checks.h), each over what the drawing's XML
// says. Internal to the SVG layer.

#include <cstdint>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "platform/base/result.h"
#include "platform/svg/css_internal.h"
#include "platform/svg/svg.h"
#include "platform/xml/xml.h"

namespace horavanta::platform::svg::detail {

// librsvg's font size where nothing sets one.
inline constexpr double default_font_size = 12;

// Counts that stop at the largest number instead of wrapping: a count past
// any bound stays past it.
[[nodiscard]] inline std::uint64_t saturating_add(std::uint64_t a, std::uint64_t b)
{
    return b > std::numeric_limits<std::uint64_t>::max() - a ? std::numeric_limits<std::uint64_t>::max() : a + b;
}
[[nodiscard]] inline std::uint64_t saturating_times(std::uint64_t a, std::uint64_t b)
{
    return a != 0 && b > std::numeric_limits<std::uint64_t>::max() / a ? std::numeric_limits<std::uint64_t>::max()
                                                                         : a * b;
}

// Whether `node` starts a part that the SVG layer leaves out before librsvg
// reads the text: a `metadata` element, or an element of another namespace
// than the root's.
[[nodiscard]] bool is_hidden_part(xml::Node node, xml::Node root);

// Walks the elements that librsvg is given, in document order: `visit` sees
// the root and every element outside the hidden parts, `skipped` (when set)
// each outermost hidden part in place of its elements. Stops at the first
// error `visit` returns, and returns it.
[[nodiscard]] Status<> for_each_given_element(const xml::Document& document,
    const std::function<Status<>(xml::Node)>& visit, const std::function<void(xml::Node)>& skipped = nullptr);

// What the checks share: the document, which of its nodes librsvg is given,
// its style sheets and its size.
struct Drawing {
    explicit Drawing(const xml::Document& document);

    const xml::Document& document;
    xml::Node root;
    std::vector<bool> given; // by node index: outside every hidden part
    std::vector<bool> in_text; // by node index: a <text> or inside one
    StyleSheets sheets;
    std::optional<Size> size; // declared_size
    std::optional<Rect> view_box; // root_view_box
};

[[nodiscard]] std::optional<Size> declared_size(const Drawing& drawing);

// The root's font size in pixels; none where a sheet may set it otherwise.
[[nodiscard]] std::optional<double> root_font_size(const Drawing& drawing);

// The text between two tags inside each <text>.
[[nodiscard]] Status<> check_text_runs(const Drawing& drawing);

// What is drawn through every <use> and reference: the depth of elements,
// the masks, filters and patterns, and the text and its font sizes.
[[nodiscard]] Status<> check_drawn_elements(const Drawing& drawing);

// What the drawing's own XML holds, without the drawings it embeds: its
// size, its texts and their font sizes.
[[nodiscard]] Status<> check_drawn_content(const xml::Document& document);
[[nodiscard]] Status<> check_drawn_content(const Drawing& drawing);

// What it takes to hold the drawing (bounds.h), with every drawing it
// embeds in a data: URL checked by check_drawn_content too.
[[nodiscard]] Status<> check_drawing_bounds(const xml::Document& document);

// How an element is named in messages: `<text id="label">`, or `<tspan>
// number 3` (its place among the drawing's elements of its name).
[[nodiscard]] std::string element_description(const xml::Document& document, xml::Node element);

}
