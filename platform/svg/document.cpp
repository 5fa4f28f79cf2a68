#include <algorithm>
#include <cmath>
#include <iterator>
#include <optional>
#include <span>
#include <unordered_map>

#include <fmt/format.h>
#include <librsvg/rsvg.h>

#include "platform/svg/cairo_canvas.h"
#include "platform/svg/svg.h"
#include "platform/xml/ranges.h"
#include "platform/xml/xml.h"

namespace horavanta::platform::svg {

namespace {

namespace xml = platform::xml;

struct GObjectDeleter {
    void operator()(gpointer object) const { g_object_unref(object); }
};
using HandlePtr = std::unique_ptr<RsvgHandle, GObjectDeleter>;

struct ErrorDeleter {
    void operator()(GError* error) const { g_error_free(error); }
};
using ErrorPtr = std::unique_ptr<GError, ErrorDeleter>;

std::string message_of(GError* raw, std::string_view fallback)
{
    const ErrorPtr owned(raw);
    if (owned && owned->message && *owned->message)
        return owned->message;
    return std::string(fallback);
}

Result<HandlePtr> load_handle(std::string_view text)
{
    GError* raw_error = nullptr;
    // No base file: librsvg then loads no resource but data: URLs.
    HandlePtr handle(
        rsvg_handle_new_from_data(reinterpret_cast<const guint8*>(text.data()), text.size(), &raw_error));
    if (!handle)
        return error(message_of(raw_error, "the drawing could not be parsed"));
    if (raw_error)
        g_error_free(raw_error);
    // The C API's default is 90 DPI; absolute units follow CSS's 96.
    rsvg_handle_set_dpi(handle.get(), 96);
    return handle;
}

// The root's viewBox, when it has one.
std::optional<RsvgRectangle> root_view_box(RsvgHandle* handle)
{
    gboolean has_width = FALSE;
    gboolean has_height = FALSE;
    gboolean has_viewbox = FALSE;
    RsvgLength length_width {};
    RsvgLength length_height {};
    RsvgRectangle viewbox {};
    rsvg_handle_get_intrinsic_dimensions(
        handle, &has_width, &length_width, &has_height, &length_height, &has_viewbox, &viewbox);
    if (!has_viewbox)
        return std::nullopt;
    return viewbox;
}

Size drawing_size(RsvgHandle* handle)
{
    gdouble width = 0;
    gdouble height = 0;
    if (rsvg_handle_get_intrinsic_size_in_pixels(handle, &width, &height))
        return { width, height };
    if (auto viewbox = root_view_box(handle))
        return { viewbox->width, viewbox->height };
    return { 100, 100 };
}

// How the root's user space maps to drawing units: x·sx + tx, y·sy + ty.
struct UserToDrawing {
    double sx { 1 };
    double sy { 1 };
    double tx { 0 };
    double ty { 0 };
};

std::vector<std::string_view> words_of(std::string_view text)
{
    std::vector<std::string_view> words;
    std::size_t position = 0;
    while (position < text.size()) {
        const auto begin = text.find_first_not_of(" \t\r\n,", position);
        if (begin == std::string_view::npos)
            break;
        const auto end = std::min(text.find_first_of(" \t\r\n,", begin), text.size());
        words.push_back(text.substr(begin, end - begin));
        position = end;
    }
    return words;
}

UserToDrawing user_to_drawing(RsvgHandle* handle, Size size, std::string_view aspect_text)
{
    auto found = root_view_box(handle);
    if (!found || found->width <= 0 || found->height <= 0)
        return {};
    const RsvgRectangle viewbox = *found;

    // preserveAspectRatio: [defer] <align> [meet | slice]; the default is
    // xMidYMid meet.
    std::string_view align = "xMidYMid";
    bool slice = false;
    for (const auto word : words_of(aspect_text)) {
        if (word == "defer")
            continue;
        if (word == "meet" || word == "slice")
            slice = word == "slice";
        else
            align = word;
    }
    const double sx = size.width / viewbox.width;
    const double sy = size.height / viewbox.height;
    if (align == "none")
        return { sx, sy, -viewbox.x * sx, -viewbox.y * sy };
    const double scale = slice ? std::max(sx, sy) : std::min(sx, sy);
    const auto fraction = [](std::string_view part) { return part == "Min" ? 0.0 : part == "Max" ? 1.0 : 0.5; };
    const double fx = align.size() >= 4 ? fraction(align.substr(1, 3)) : 0.5;
    const double fy = align.size() >= 8 ? fraction(align.substr(5, 3)) : 0.5;
    return { scale, scale, (size.width - viewbox.width * scale) * fx - viewbox.x * scale,
        (size.height - viewbox.height * scale) * fy - viewbox.y * scale };
}

// What the layer reads of the drawing's XML itself, beside librsvg.
struct SourceFacts {
    // The root's start tag, and its size attributes (written without a
    // prefix) that a widened copy replaces.
    xml::ByteRange root_tag;
    std::vector<xml::ByteRange> root_size_attributes;
    std::string aspect; // the root's preserveAspectRatio
    // Local name of the first element in document order with each id,
    // outside the hidden parts.
    std::unordered_map<std::string, std::string> element_names;
    // `metadata` elements and elements of a namespace other than the root's,
    // outermost ones only, in document order.
    std::vector<xml::ByteRange> hidden;
};

SourceFacts read_source(const xml::Document& document)
{
    SourceFacts facts;
    const xml::Node root = document.root();
    facts.root_tag = root.start_tag_range();
    for (const xml::Attribute& attribute : root.attributes()) {
        if (!attribute.prefix.empty())
            continue;
        const std::string_view name = attribute.local_name;
        if (name == "preserveAspectRatio")
            facts.aspect = attribute.value;
        if (name == "width" || name == "height" || name == "viewBox" || name == "preserveAspectRatio")
            facts.root_size_attributes.push_back(attribute.range);
    }

    if (const auto id = root.attribute("id"))
        facts.element_names.try_emplace(std::string(*id), std::string(root.local_name()));

    // Descendants follow their element in document order: skipping a hidden
    // element's run of them keeps the walk linear.
    std::size_t skip_until = 0;
    for (const xml::Node node : root.descendants()) {
        if (node.index() < skip_until || !node.is_element())
            continue;
        if (node.namespace_uri() != root.namespace_uri() || node.local_name() == "metadata") {
            facts.hidden.push_back(node.range());
            const xml::NodeRange inside = node.descendants();
            skip_until = node.index() + 1 + static_cast<std::size_t>(std::distance(inside.begin(), inside.end()));
            continue;
        }
        if (const auto id = node.attribute("id"))
            facts.element_names.try_emplace(std::string(*id), std::string(node.local_name()));
    }
    return facts;
}

// librsvg lays out each run of text between two tags as one piece, in time
// that grows far faster than its length and with about 4 KB of memory a
// character (one run of 10,000 characters: 3 s and 46 MB for each ink box
// and each rendering; of 30,000: 40 s and 130 MB); runs split by tags cost
// in proportion to all their text (64 KiB in runs of 4 KiB: 7.5 s). A run
// may hold 4 KiB and all runs together 16 KiB, far past the labels of a
// face, so that each layout stays within about 20 MB and 2 s.
constexpr std::size_t max_text_run = 4096;
constexpr std::size_t max_text_total = 16384;

bool inside_text(xml::Node node, std::string_view svg_namespace)
{
    for (auto parent = node.parent(); parent; parent = parent->parent())
        if (parent->local_name() == "text" && parent->namespace_uri() == svg_namespace)
            return true;
    return false;
}

// Text runs inside <text> elements, counted from one tag to the next
// (comments do not end a run; an end tag may join two runs, which only
// counts more).
Status<> check_text_runs(const xml::Document& document)
{
    const std::string_view svg_namespace = document.root().namespace_uri();
    std::size_t run = 0;
    std::size_t total = 0;
    for (const xml::Node node : document.nodes()) {
        if (node.is_element()) {
            run = 0;
        } else if (node.kind() == xml::NodeKind::Text && inside_text(node, svg_namespace)) {
            run += node.text().size();
            total += node.text().size();
            if (run > max_text_run)
                return error(fmt::format("a text of more than {} bytes between two tags is more than can be drawn",
                    max_text_run));
            if (total > max_text_total)
                return error(
                    fmt::format("texts of more than {} bytes in all are more than can be drawn", max_text_total));
        }
    }
    return Ok {};
}

bool contains(const Rect& outer, const Rect& inner)
{
    return inner.left >= outer.left && inner.top >= outer.top && inner.right <= outer.right
        && inner.bottom <= outer.bottom;
}

Rect united(const Rect& first, const Rect& second)
{
    return { std::min(first.left, second.left), std::min(first.top, second.top), std::max(first.right, second.right),
        std::max(first.bottom, second.bottom) };
}

}

struct Document::Impl {
    std::string text; // what librsvg parsed
    HandlePtr handle;
    Size size;
    SourceFacts source;

    // A copy of the drawing whose root view box is moved to `covered`, in
    // drawing units, around the element last drawn outside the view box:
    // librsvg paints no group with opacity outside the view box, but paints
    // it from this copy. It covers that element alone, since librsvg makes
    // the scratch surfaces of group opacity as large as the view box; past
    // crop_limit copies, one copy covers everything.
    HandlePtr widened;
    Rect covered;
    std::size_t crops_made { 0 };
    static constexpr std::size_t crop_limit = 32;

    // Ink boxes by id: librsvg measures by walking the whole drawing.
    std::unordered_map<std::string, std::optional<Rect>> boxes;

    [[nodiscard]] std::string id_reference(std::string_view id) const { return fmt::format("#{}", id); }

    [[nodiscard]] std::optional<Rect> ink_box(const char* reference) const
    {
        const RsvgRectangle viewport { 0, 0, size.width, size.height };
        RsvgRectangle ink {};
        RsvgRectangle logical {};
        GError* raw_error = nullptr;
        const bool ok = rsvg_handle_get_geometry_for_layer(handle.get(), reference, &viewport, &ink, &logical, &raw_error);
        if (raw_error)
            g_error_free(raw_error);
        if (!ok || !(ink.width > 0) || !(ink.height > 0))
            return std::nullopt;
        return Rect { ink.x, ink.y, ink.x + ink.width, ink.y + ink.height };
    }

    Status<> ensure_widened(const Rect& needed)
    {
        // A filter's default region reaches a tenth of the box beyond it;
        // as much again keeps its edge pixels whole.
        const double x_margin = std::max(1.0, needed.width() / 5);
        const double y_margin = std::max(1.0, needed.height() / 5);
        Rect wanted { needed.left - x_margin, needed.top - y_margin, needed.right + x_margin, needed.bottom + y_margin };
        if (widened && (covered == wanted || (crops_made >= crop_limit && contains(covered, needed))))
            return Ok {};
        if (crops_made < crop_limit) {
            ++crops_made;
        } else {
            // Each copy is a parse of the whole text: past the limit, one
            // copy covers the view box and all the ink, for every element.
            wanted = united(united(wanted, Rect { 0, 0, size.width, size.height }), ink_box(nullptr).value_or(wanted));
        }
        const UserToDrawing mapping = user_to_drawing(handle.get(), size, source.aspect);

        // The root's start tag comes before every hidden part, so its ranges
        // hold in the text librsvg parsed too.
        const xml::ByteRange tag = source.root_tag;
        const std::size_t close = text.compare(tag.end - 2, 2, "/>") == 0 ? tag.end - 2 : tag.end - 1;
        std::string copy = xml::remove_ranges(std::string_view(text).substr(0, close), source.root_size_attributes);
        copy += fmt::format(" width=\"{}\" height=\"{}\" viewBox=\"{} {} {} {}\" preserveAspectRatio=\"none\"",
            wanted.width(), wanted.height(), (wanted.left - mapping.tx) / mapping.sx,
            (wanted.top - mapping.ty) / mapping.sy, wanted.width() / mapping.sx, wanted.height() / mapping.sy);
        copy.append(text, close);

        widened = HV_TRY(load_handle(copy));
        covered = wanted;
        return Ok {};
    }
};

Document::Document(std::unique_ptr<Impl> impl)
    : m_impl(std::move(impl))
{
}
Document::Document(Document&&) noexcept = default;
Document& Document::operator=(Document&&) noexcept = default;
Document::~Document() = default;

Result<Document> Document::parse(std::string_view text)
{
    // The XML layer reads the text first: it refuses what could exhaust
    // memory or the stack (entity bombs, external entities, deep nesting)
    // before librsvg sees it, and gives the element kinds librsvg does not.
    auto document = xml::Document::parse(text);
    if (document.is_error())
        return error(std::move(document).error());
    HV_TRY(check_text_runs(*document));
    auto impl = std::make_unique<Impl>();
    impl->source = read_source(*document);
    // Non-rendering parts (metadata, foreign elements) are left out so that
    // their ids do not hide drawn elements of the same id.
    impl->text = xml::remove_ranges(text, impl->source.hidden);
    impl->handle = HV_TRY(load_handle(impl->text));
    impl->size = drawing_size(impl->handle.get());
    return Document(std::move(impl));
}

Size Document::size() const { return m_impl->size; }

bool Document::has_element(std::string_view id) const
{
    if (id.empty())
        return false;
    return rsvg_handle_has_sub(m_impl->handle.get(), m_impl->id_reference(id).c_str());
}

std::optional<std::string> Document::element_name(std::string_view id) const
{
    if (!has_element(id))
        return std::nullopt;
    const auto found = m_impl->source.element_names.find(std::string(id));
    if (found != m_impl->source.element_names.end())
        return found->second;
    return std::string {};
}

std::optional<Rect> Document::bounding_box(std::string_view id) const
{
    const std::string key(id);
    if (const auto found = m_impl->boxes.find(key); found != m_impl->boxes.end())
        return found->second;
    std::optional<Rect> box;
    if (has_element(id))
        box = m_impl->ink_box(m_impl->id_reference(id).c_str());
    m_impl->boxes.emplace(key, box);
    return box;
}

std::optional<Rect> Document::bounding_box() const { return m_impl->ink_box(nullptr); }

Status<> Document::render(Pixmap& target, const Transform& transform) const
{
    const detail::CairoCanvas canvas(target);
    const cairo_matrix_t matrix = detail::to_cairo(transform);
    cairo_transform(canvas.context(), &matrix);
    const RsvgRectangle viewport { 0, 0, m_impl->size.width, m_impl->size.height };
    GError* raw_error = nullptr;
    if (!rsvg_handle_render_document(m_impl->handle.get(), canvas.context(), &viewport, &raw_error))
        return error(message_of(raw_error, "the drawing could not be rendered"));
    return Ok {};
}

Status<> Document::render_element(std::string_view id, Pixmap& target, const Transform& transform) const
{
    if (!has_element(id))
        return error(fmt::format("no element has the id '{}'", id));
    const auto box = bounding_box(id);
    if (!box)
        return Ok {};

    RsvgHandle* handle = m_impl->handle.get();
    RsvgRectangle viewport { 0, 0, m_impl->size.width, m_impl->size.height };
    if (!contains({ 0, 0, m_impl->size.width, m_impl->size.height }, *box)) {
        HV_TRY(m_impl->ensure_widened(*box));
        handle = m_impl->widened.get();
        const Rect& covered = m_impl->covered;
        viewport = { covered.left, covered.top, covered.width(), covered.height() };
    }

    const detail::CairoCanvas canvas(target);
    const cairo_matrix_t matrix = detail::to_cairo(transform);
    cairo_transform(canvas.context(), &matrix);
    GError* raw_error = nullptr;
    if (!rsvg_handle_render_layer(handle, canvas.context(), m_impl->id_reference(id).c_str(), &viewport, &raw_error))
        return error(message_of(raw_error, fmt::format("the element '{}' could not be rendered", id)));
    return Ok {};
}

}
