// librsvg lays out each run of text between two tags as one piece, in time
// that grows far faster than its length and with about 4 KB of memory a
// character (one run of 10,000 characters: 3 s and 46 MB for each ink box
// and each rendering; of 30,000: 40 s and 130 MB); runs split by tags cost
// in proportion to all their text (64 KiB in runs of 4 KiB: 7.5 s), and a
// text drawn again through <use> is laid out again (one 4,000-byte text used
// 40 times: 30 s before the first frame). A run may hold 4 KiB and all text
// as drawn 16 KiB, far past the labels of a face, so that each layout stays
// within about 20 MB and 2 s.
//
// Font sizes: librsvg makes the font of a text at its size in the text's own
// units, and aborts the process when the line's height in 1/1024 pixels
// overflows 32 bits (from 1.8 million pixels for DejaVu's faces); past 65,536
// FreeType makes no font and the text is drawn as garbage. At the scale it is
// drawn at, FreeType makes no glyphs past 65,536 pixels and the drawing fails
// (as it does when a thread that measured the text at one scale draws it at
// another where the size times the square of the scale passes 65,536: a
// 12-pixel text of a 100-pixel drawing in a window of 7,500 pixels, which no
// bound of the file can foresee); under a group scaled 10^30 times a text
// takes 12 s to fail.

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <unordered_map>

#include <fmt/format.h>

#include "platform/svg/checks.h"
#include "platform/svg/checks_internal.h"
#include "platform/svg/text_scales_internal.h"
#include "platform/svg/values_internal.h"

namespace horavanta::platform::svg::detail {

namespace {

constexpr std::uint32_t no_text = std::numeric_limits<std::uint32_t>::max();

// Elements whose children librsvg draws only where something refers to them.
bool draws_only_when_referred(std::string_view name)
{
    static constexpr std::array<std::string_view, 9> names {
        "defs", "symbol", "clipPath", "mask", "pattern", "marker", "linearGradient", "radialGradient", "filter",
    };
    return std::find(names.begin(), names.end(), name) != names.end();
}

// The largest font sizes among the texts below an element, as functions of
// the font size s and the enlargement t that the element inherits: at most
// max(a, r·s) in the texts' own units and t·max(b, c·s) in the root's units;
// each with the element that holds the text giving it.
struct FontBound {
    double a { 0 };
    double r { 0 };
    double b { 0 };
    double c { 0 };
    std::uint32_t a_text { no_text };
    std::uint32_t r_text { no_text };
    std::uint32_t b_text { no_text };
    std::uint32_t c_text { no_text };

    [[nodiscard]] bool empty() const
    {
        return a_text == no_text && r_text == no_text && b_text == no_text && c_text == no_text;
    }
};

void raise(double& value, std::uint32_t& text, double candidate, std::uint32_t candidate_text)
{
    if (candidate_text != no_text && (text == no_text || candidate > value)) {
        value = candidate;
        text = candidate_text;
    }
}

void merge(FontBound& into, const FontBound& from)
{
    raise(into.a, into.a_text, from.a, from.a_text);
    raise(into.r, into.r_text, from.r, from.r_text);
    raise(into.b, into.b_text, from.b, from.b_text);
    raise(into.c, into.c_text, from.c, from.c_text);
}

// `inner` (in the sizes an element gives its children) through the
// element's own font size and enlargement.
FontBound through(const FontBound& inner, const FontSize& own, double enlargement)
{
    FontBound outer;
    raise(outer.a, outer.a_text, inner.a, inner.a_text);
    raise(outer.a, outer.a_text, times(inner.r, own.absolute), inner.r_text);
    if (own.relative > 0)
        raise(outer.r, outer.r_text, times(inner.r, own.relative), inner.r_text);
    raise(outer.b, outer.b_text, times(enlargement, inner.b), inner.b_text);
    raise(outer.b, outer.b_text, times(enlargement, times(inner.c, own.absolute)), inner.c_text);
    if (own.relative > 0)
        raise(outer.c, outer.c_text, times(enlargement, times(inner.c, own.relative)), inner.c_text);
    return outer;
}

struct Summary {
    FontBound font;
    std::uint64_t text_bytes { 0 }; // as drawn
    std::uint64_t offscreen { 0 }; // masks, filters and patterns, each time it is drawn
    bool masks_or_filters { false }; // a mask or a filter is drawn below
    std::uint32_t nested_masks { 0 }; // the most masks drawn one inside another
};

// The resources librsvg draws apart, on an image of their own, each time
// they are drawn.
bool draws_offscreen(std::string_view name) { return name == "mask" || name == "filter" || name == "pattern"; }

// At most the vertices of a shape, where markers are drawn: one for each
// number in its data, and one for each closing of a subpath.
std::uint64_t vertices_at_most(xml::Node shape)
{
    std::uint64_t vertices = 2;
    for (const char* name : { "d", "points" }) {
        const std::string_view data = shape.attribute(name).value_or("");
        bool in_number = false;
        for (const char c : data) {
            const bool digit = is_digit(c) || c == '.';
            vertices += digit && !in_number ? 1 : 0;
            vertices += c == 'z' || c == 'Z' ? 1 : 0;
            in_number = digit;
        }
    }
    return vertices;
}

enum class Edge : std::uint8_t {
    Child, // an element child
    Use, // the element a <use> draws
    Reference, // a pattern, mask, clip path, marker or filter input drawn for the element
};

struct Reference {
    xml::Node target;
    Edge edge;
    double enlargement { 1 };
    std::uint64_t copies { 1 }; // how often the element draws its target
    bool filter_image { false }; // an <feImage>'s element
    // False where a resource draws at the size of the box of the element
    // that uses it, which is not known here.
    bool bounded { true };
};

// The walk over the elements librsvg is given, each element once: along
// children, <use> and references, with what it found below each element kept
// for every other way that reaches it. A reference back into what is being
// walked is a cycle, which librsvg does not draw.
class DrawnWalk {
public:
    explicit DrawnWalk(const Drawing& drawing)
        : m_drawing(drawing)
        , m_state(drawing.document.node_count(), 0)
        , m_depth(drawing.document.node_count(), 0)
        , m_deepest(drawing.document.node_count(), 0)
        , m_scales(drawing)
    {
        for (const xml::Node node : drawing.document.nodes()) {
            if (!drawing.given[node.index()])
                continue;
            if (node.is_element()) {
                if (const std::optional<std::string_view> id = node.attribute("id"))
                    m_ids.try_emplace(*id, node);
            }
        }
    }

    Summary run()
    {
        push({ m_drawing.root, Edge::Child });
        while (!m_stack.empty())
            step();
        return m_result;
    }

    // Once run: the element that librsvg would draw more than
    // max_drawn_depth levels deep, on the deepest way down from the root.
    // By its node index.
    [[nodiscard]] std::optional<std::uint32_t> too_deep() const
    {
        auto node = static_cast<std::uint32_t>(m_drawing.root.index());
        if (m_depth[node] <= max_drawn_depth)
            return std::nullopt;
        for (std::uint32_t level = 1; level <= max_drawn_depth; ++level)
            node = m_deepest[node];
        return node;
    }

    // Once run: the first element found that draws more than
    // max_offscreen_drawings masks, filters and patterns, by its node index.
    [[nodiscard]] std::optional<std::uint32_t> too_many_offscreen() const
    {
        return m_result.offscreen > max_offscreen_drawings ? m_too_many_offscreen : std::nullopt;
    }

    // Once run: the first element found that draws more than
    // max_nested_masks masks one inside another, by its node index.
    [[nodiscard]] std::optional<std::uint32_t> too_many_nested_masks() const
    {
        return m_result.nested_masks > max_nested_masks ? m_too_many_nested_masks : std::nullopt;
    }

    // Once run: the first <feImage> found whose element draws a mask or a
    // filter, by its node index.
    [[nodiscard]] std::optional<std::uint32_t> masked_filter_image() const { return m_masked_filter_image; }

    // Once run: a text in a resource that draws it at the size of the box of
    // the element that uses it, and that resource, by their node indices.
    [[nodiscard]] std::optional<std::pair<std::uint32_t, std::uint32_t>> unbounded() const { return m_unbounded; }

private:
    struct Frame {
        xml::Node node;
        xml::NodeIterator child;
        std::vector<Reference> references;
        std::size_t next_reference { 0 };
        Reference reached;
        Summary inner;
        std::uint32_t levels_below { 0 };
        std::uint32_t deepest { 0 }; // the node index where levels_below go down
    };

    void step()
    {
        Frame& frame = m_stack.back();
        if (frame.child != frame.node.children().end()) {
            const xml::Node child = *frame.child;
            ++frame.child;
            if (!m_drawing.given[child.index()])
                return;
            if (child.is_element()) {
                reach({ child, Edge::Child });
            } else if (child.kind() == xml::NodeKind::Text && m_drawing.in_text[child.index()] && !child.text().empty()) {
                const auto holder = static_cast<std::uint32_t>(frame.node.index());
                raise(frame.inner.font.r, frame.inner.font.r_text, 1, holder);
                raise(frame.inner.font.c, frame.inner.font.c_text, 1, holder);
                frame.inner.text_bytes = saturating_add(frame.inner.text_bytes, child.text().size());
            }
            return;
        }
        if (frame.next_reference < frame.references.size()) {
            const Reference reference = frame.references[frame.next_reference++];
            reach(reference);
            return;
        }
        Frame done = std::move(m_stack.back());
        m_stack.pop_back();
        const Summary summary = finish(done);
        m_state[done.node.index()] = 2;
        m_depth[done.node.index()] = done.levels_below + 1;
        m_deepest[done.node.index()] = done.deepest;
        // What <defs> holds is drawn only where it is referred to.
        if (done.node.local_name() != "defs") {
            if (summary.offscreen > max_offscreen_drawings && !m_too_many_offscreen)
                m_too_many_offscreen = static_cast<std::uint32_t>(done.node.index());
            if (summary.nested_masks > max_nested_masks && !m_too_many_nested_masks)
                m_too_many_nested_masks = static_cast<std::uint32_t>(done.node.index());
        }
        if (summary.text_bytes > 0 || summary.offscreen > 0 || summary.masks_or_filters || !summary.font.empty())
            m_summaries.emplace(static_cast<std::uint32_t>(done.node.index()), summary);
        if (m_stack.empty())
            m_result = summary;
        else
            add(m_stack.back(), summary, m_depth[done.node.index()], done.reached);
    }

    void reach(const Reference& reference)
    {
        const xml::Node element = reference.target;
        switch (m_state[element.index()]) {
        case 0:
            push(reference);
            break;
        case 2:
            add(m_stack.back(), summary_of(element), m_depth[element.index()], reference);
            break;
        default: // a cycle
            break;
        }
    }

    void push(const Reference& reference)
    {
        const xml::Node element = reference.target;
        m_state[element.index()] = 1;
        m_stack.push_back({ element, element.children().begin(), references_of(element), 0, reference, {} });
    }

    void add(Frame& parent, const Summary& summary, std::uint32_t levels, const Reference& reached)
    {
        if (reached.filter_image && summary.masks_or_filters && !m_masked_filter_image)
            m_masked_filter_image = static_cast<std::uint32_t>(parent.node.index());
        const xml::Node element = reached.target;
        if (reached.edge != Edge::Reference) {
            merge(parent.inner.font, through(summary.font, { 0, 1 }, reached.enlargement));
        } else if (!summary.font.empty()) {
            // A referenced resource takes its font from where it stands (the
            // walk of its own parent counts its sizes there) and is drawn at
            // the scale of the element that uses it.
            if (!reached.bounded && !m_unbounded)
                m_unbounded = { summary.font.r_text != no_text ? summary.font.r_text : summary.font.a_text,
                    static_cast<std::uint32_t>(element.index()) };
            const std::optional<xml::Node> holder = element.parent();
            const double inherited = holder ? m_scales.font_size_at(*holder) : default_font_size;
            FontBound drawn;
            raise(drawn.b, drawn.b_text, times(reached.enlargement, summary.font.b), summary.font.b_text);
            raise(drawn.b, drawn.b_text, times(reached.enlargement, times(summary.font.c, inherited)),
                summary.font.c_text);
            merge(parent.inner.font, drawn);
        }
        if (reached.edge == Edge::Child && draws_only_when_referred(element.local_name()))
            return;
        parent.inner.offscreen
            = saturating_add(parent.inner.offscreen, saturating_times(summary.offscreen, reached.copies));
        parent.inner.masks_or_filters = parent.inner.masks_or_filters || summary.masks_or_filters;
        parent.inner.nested_masks = std::max(parent.inner.nested_masks, summary.nested_masks);
        if (levels > parent.levels_below) {
            parent.levels_below = levels;
            parent.deepest = static_cast<std::uint32_t>(element.index());
        }
        parent.inner.text_bytes = saturating_add(parent.inner.text_bytes, summary.text_bytes);
    }

    [[nodiscard]] Summary summary_of(xml::Node element) const
    {
        const auto found = m_summaries.find(static_cast<std::uint32_t>(element.index()));
        return found == m_summaries.end() ? Summary {} : found->second;
    }

    [[nodiscard]] Summary finish(const Frame& frame) const
    {
        Summary summary;
        summary.text_bytes = frame.inner.text_bytes;
        const bool offscreen = frame.node.namespace_uri() == m_drawing.root.namespace_uri()
            && draws_offscreen(frame.node.local_name());
        summary.offscreen = saturating_add(frame.inner.offscreen, offscreen ? 1 : 0);
        const bool mask = offscreen && frame.node.local_name() == "mask";
        summary.nested_masks = frame.inner.nested_masks + (mask ? 1 : 0);
        summary.masks_or_filters = frame.inner.masks_or_filters
            || (offscreen && (frame.node.local_name() == "mask" || frame.node.local_name() == "filter"));
        // Most elements hold no text: their style is never read.
        if (!frame.inner.font.empty()) {
            const ElementStyle style = m_drawing.sheets.style_of(frame.node);
            summary.font = through(frame.inner.font, m_scales.own_font_size(frame.node, style),
                m_scales.own_enlargement(frame.node, style));
        }
        return summary;
    }

    [[nodiscard]] std::optional<xml::Node> element_with_id(std::string_view id) const
    {
        const auto found = m_ids.find(id);
        return found == m_ids.end() ? std::nullopt : std::optional<xml::Node>(found->second);
    }

    [[nodiscard]] std::vector<Reference> references_of(xml::Node element)
    {
        std::vector<Reference> references;
        const bool use = is_svg_element(m_drawing, element, "use");
        std::vector<std::string_view> ids;
        for (const xml::Attribute& attribute : element.attributes()) {
            const bool href = attribute.local_name == "href"
                && (attribute.namespace_uri.empty() || attribute.namespace_uri == xml::xlink_namespace);
            if (href && attribute.value.starts_with('#')) {
                const std::optional<xml::Node> target = element_with_id(attribute.value.substr(1));
                if (target && use)
                    references.push_back({ *target, Edge::Use, m_scales.use_enlargement(element, *target) });
                else if (target && element.local_name() == "feImage") // librsvg draws its element twice
                    references.push_back({ *target, Edge::Reference, 1, 2, true });
                else if (target)
                    references.push_back(resource(element, *target, 1));
            } else {
                const std::vector<std::string_view> named = url_reference_ids(attribute.value);
                ids.insert(ids.end(), named.begin(), named.end());
            }
        }
        m_drawing.sheets.for_each_url_value(element, [&](std::string_view value) {
            const std::vector<std::string_view> named = url_reference_ids(value);
            ids.insert(ids.end(), named.begin(), named.end());
        });
        for (const std::string_view id : ids) {
            const std::optional<xml::Node> target = element_with_id(id);
            if (!target)
                continue;
            // A marker is drawn at each vertex.
            const bool marker = is_svg_element(m_drawing, *target, "marker");
            references.push_back(resource(element, *target, marker ? vertices_at_most(element) : 1));
        }
        return references;
    }

    // A pattern, mask, clip path, marker or filter input drawn `copies`
    // times for `user`, at the scale it draws its content at.
    [[nodiscard]] Reference resource(xml::Node user, xml::Node target, std::uint64_t copies)
    {
        const Scale scale = m_scales.resource_scale(user, target);
        return { target, Edge::Reference, scale.enlargement, copies, false, scale.bounded };
    }

    const Drawing& m_drawing;
    std::vector<std::uint8_t> m_state; // by node index: 0 not reached, 1 being walked, 2 done
    std::unordered_map<std::string_view, xml::Node> m_ids;
    std::unordered_map<std::uint32_t, Summary> m_summaries; // of the elements with text below
    // By node index: the levels librsvg draws from it down, and the element
    // it draws where they are deepest.
    std::vector<std::uint32_t> m_depth;
    std::vector<std::uint32_t> m_deepest;
    std::optional<std::uint32_t> m_too_many_offscreen;
    std::optional<std::uint32_t> m_too_many_nested_masks;
    std::optional<std::uint32_t> m_masked_filter_image;
    std::optional<std::pair<std::uint32_t, std::uint32_t>> m_unbounded;
    std::vector<Frame> m_stack;
    TextScales m_scales;
    Summary m_result;
};

xml::Node node_at(const xml::Document& document, std::uint32_t index)
{
    for (const xml::Node node : document.nodes()) {
        if (node.index() == index)
            return node;
    }
    return document.root();
}

}

// Runs are counted from one tag to the next (comments do not end a run; an
// end tag may join two runs, which only counts more).
Status<> check_text_runs(const Drawing& drawing)
{
    std::size_t run = 0;
    for (const xml::Node node : drawing.document.nodes()) {
        if (node.is_element()) {
            run = 0;
        } else if (node.kind() == xml::NodeKind::Text && drawing.in_text[node.index()]) {
            run += node.text().size();
            if (run > max_text_run)
                return error(fmt::format(
                    "a text of more than {} bytes between two tags is more than can be drawn", max_text_run));
        }
    }
    return Ok {};
}

Status<> check_drawn_elements(const Drawing& drawing)
{
    DrawnWalk walk(drawing);
    const Summary drawn = walk.run();
    const auto named = [&](std::uint32_t text) { return element_description(drawing.document, node_at(drawing.document, text)); };
    if (const std::optional<std::uint32_t> deep = walk.too_deep())
        return error(fmt::format("{} is drawn more than {} levels deep, through <use> and references, which is more "
                                 "than can be drawn",
            named(*deep), max_drawn_depth));
    if (const std::optional<std::uint32_t> many = walk.too_many_offscreen())
        return error(fmt::format("{} draws masks, filters and patterns more than {} times, through <use>, markers "
                                 "and references, which is more than can be drawn",
            named(*many), max_offscreen_drawings));
    if (const std::optional<std::uint32_t> masks = walk.too_many_nested_masks())
        return error(fmt::format("{} draws masks inside masks more than {} deep, which is more than can be drawn",
            named(*masks), max_nested_masks));
    // librsvg draws it on an image of about 1 GB for a window of 1080 pixels.
    if (const std::optional<std::uint32_t> image = walk.masked_filter_image())
        return error(fmt::format(
            "{} names an element that draws a mask or a filter, which is more than can be drawn", named(*image)));
    const FontBound& font = drawn.font;

    double own = font.a;
    std::uint32_t own_text = font.a_text;
    raise(own, own_text, times(font.r, default_font_size), font.r_text);
    if (own_text != no_text && !(own <= max_font_size))
        return error(fmt::format("the font size of {} is {}, and text can be laid out at sizes up to {}",
            named(own_text), own, max_font_size));

    if (drawn.text_bytes > max_text_total)
        return error(fmt::format("texts of more than {} bytes in all are more than can be drawn", max_text_total));

    if (const auto unbounded = walk.unbounded())
        return error(fmt::format("{} lies in {}, which draws it at the size of the box of each element that uses it, "
                                 "and text is drawn there only in user space units",
            named(unbounded->first), named(unbounded->second)));

    if (!drawing.size)
        return Ok {};
    const Size size = *drawing.size;
    const double root = drawing.view_box ? view_box_enlargement(size.width, size.height, *drawing.view_box) : 1;
    double drawn_size = times(root, font.b);
    std::uint32_t drawn_text = font.b_text;
    raise(drawn_size, drawn_text, times(root, times(font.c, default_font_size)), font.c_text);
    const double largest = max_font_size_to_side * std::max(size.width, size.height);
    if (drawn_text != no_text && !(drawn_size <= largest))
        return error(fmt::format("the font size of {} is {} pixels in a drawing of {} x {} pixels, more than {} "
                                 "times its longer side",
            named(drawn_text), drawn_size, size.width, size.height, max_font_size_to_side));
    return Ok {};
}

}
