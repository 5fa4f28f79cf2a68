/*
 * Builds the shared view of a parsed drawing that the checks read, and runs the checks in order.
 * check_drawing first bounds what holding the drawing takes, then checks its declared size, its
 * text runs and what its elements draw, stopping at the first refusal. Drawing marks, by node
 * index, which nodes librsvg is given and which lie in a <text>, then reads the style sheets of
 * the given nodes, the root's view box and the size. for_each_given_element walks the same given
 * elements without that vector, passing over each hidden part in one step, and element_description
 * names elements in messages.
 */
#include <iterator>

#include <fmt/format.h>

#include "platform/svg/checks.h"
#include "platform/svg/checks_internal.h"

namespace horavanta::platform::svg {

namespace detail {

bool is_hidden_part(xml::Node node, xml::Node root)
{
    // The root is never a hidden part. A node that is not an element never starts one either, so
    // text or a comment is hidden only through the element around it. A <metadata> in the root's
    // namespace is hidden, and so is any element of another namespace.
    return node.is_element() && !(node == root)
        && (node.namespace_uri() != root.namespace_uri() || node.local_name() == "metadata");
}

Status<> for_each_given_element(const xml::Document& document, const std::function<Status<>(xml::Node)>& visit,
    const std::function<void(xml::Node)>& skipped)
{
    const xml::Node root = document.root();
    // The root is visited before any descendant and is never skipped; an error from it ends the
    // walk before the loop starts.
    HV_TRY(visit(root));
    // Descendants follow their element in document order: skipping a hidden
    // part's run of them keeps the walk linear.
    std::size_t skip_until = 0;
    for (const xml::Node node : root.descendants()) {
        if (node.index() < skip_until || !node.is_element())
            continue;
        if (is_hidden_part(node, root)) {
            if (skipped)
                skipped(node);
            const xml::NodeRange inside = node.descendants();
            // skip_until becomes the index just past the hidden part's last descendant. A
            // <metadata> at index 5 with 3 nodes inside gives 9, so indices 6 to 8 are passed over
            // by the check above. The outer loop still steps through those nodes, so each node
            // costs at most two steps.
            skip_until = node.index() + 1 + static_cast<std::size_t>(std::distance(inside.begin(), inside.end()));
            continue;
        }
        HV_TRY(visit(node));
    }
    return Ok {};
}

Drawing::Drawing(const xml::Document& parsed)
    : document(parsed)
    , root(parsed.root())
    , given(parsed.node_count(), false)
    , in_text(parsed.node_count(), false)
{
    // Parents come before their children in document order.
    for (const xml::Node node : document.nodes()) {
        const std::optional<xml::Node> parent = node.parent();
        const std::size_t index = node.index();
        // Nodes without a parent stand outside the root, so an <?xml-stylesheet?> before the root
        // counts as given and its sheet is read below.
        if (node == root || !parent)
            given[index] = true; // also what stands around the root: its processing instructions
        else if (parent)
            given[index] = given[parent->index()] && !is_hidden_part(node, root);
        const bool is_text
            = node.is_element() && node.local_name() == "text" && node.namespace_uri() == root.namespace_uri();
        // A hidden part inside a <text> is not in_text, because given is false there; only a
        // <text> in the root's namespace starts a run.
        in_text[index] = given[index] && (is_text || (parent && in_text[parent->index()]));
    }
    // Only given nodes contribute sheets, so a <style> inside <metadata> is never read.
    sheets = StyleSheets::read(document, [this](xml::Node node) { return given[node.index()]; });
    view_box = root_view_box(document);
    size = declared_size(*this);
}

// Uses the id when there is one, even if other elements share it. Otherwise it counts the elements
// of the same qualified name in document order up to and including this one, so the third <tspan>
// is "<tspan> number 3". Elements inside hidden parts are counted too, and each call walks the
// document again.
std::string element_description(const xml::Document& document, xml::Node element)
{
    const std::string name = element.qualified_name();
    if (const std::optional<std::string_view> id = element.attribute("id"))
        return fmt::format("<{} id=\"{}\">", name, *id);
    std::size_t number = 0;
    for (const xml::Node node : document.nodes()) {
        if (node.is_element() && node.qualified_name() == name)
            ++number;
        if (node == element)
            break;
    }
    return fmt::format("<{}> number {}", name, number);
}

Status<> check_drawn_content(const xml::Document& document) { return check_drawn_content(Drawing(document)); }

Status<> check_drawn_content(const Drawing& drawing)
{
    // A drawing without a declared size skips the size check and goes on to the text checks.
    if (drawing.size)
        HV_TRY(check_drawing_size(*drawing.size));
    HV_TRY(check_text_runs(drawing));
    return check_drawn_elements(drawing);
}

}

Status<> check_drawing(const xml::Document& document)
{
    // The bounds first: they are cheap and bound what the text checks parse.
    HV_TRY(detail::check_drawing_bounds(document));
    return detail::check_drawn_content(document);
}

// Builds a whole Drawing, style sheets included, to read one field.
std::optional<Size> declared_size(const xml::Document& document) { return detail::Drawing(document).size; }

}
