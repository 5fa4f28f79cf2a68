#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <span>
#include <unordered_map>

#include <fmt/format.h>
#include <librsvg/rsvg.h>

#include "platform/svg/cairo_canvas.h"
#include "platform/svg/checks.h"
#include "platform/svg/checks_internal.h"
#include "platform/svg/language_internal.h"
#include "platform/svg/svg.h"
#include "platform/svg/values_internal.h"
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

// A change of the text librsvg is given: `range` of the source replaced.
struct Edit {
    xml::ByteRange range;
    std::string replacement;
};

// The source with the edits, which are sorted by start; an edit that starts
// inside one already made (a part of a removed element) is left out.
std::string edited(std::string_view source, std::vector<Edit> edits)
{
    std::stable_sort(edits.begin(), edits.end(), [](const Edit& a, const Edit& b) {
        return a.range.start != b.range.start ? a.range.start < b.range.start : a.range.end < b.range.end;
    });
    std::string text;
    text.reserve(source.size());
    std::size_t cursor = 0;
    for (const Edit& edit : edits) {
        if (edit.range.start < cursor)
            continue;
        text.append(source, cursor, edit.range.start - cursor);
        text += edit.replacement;
        cursor = std::min(edit.range.end, source.size());
    }
    text.append(source, cursor);
    return text;
}

// The root's width and height as librsvg reads them (attributes or style).
struct RootLengths {
    RsvgLength width {};
    RsvgLength height {};
    std::optional<RsvgRectangle> view_box;
};

RootLengths root_lengths(RsvgHandle* handle)
{
    gboolean has_width = FALSE;
    gboolean has_height = FALSE;
    gboolean has_viewbox = FALSE;
    RootLengths lengths;
    RsvgRectangle viewbox {};
    rsvg_handle_get_intrinsic_dimensions(
        handle, &has_width, &lengths.width, &has_height, &lengths.height, &has_viewbox, &viewbox);
    // librsvg reports a missing side as 100%.
    if (!has_width)
        lengths.width = { 1.0, RSVG_UNIT_PERCENT };
    if (!has_height)
        lengths.height = { 1.0, RSVG_UNIT_PERCENT };
    if (has_viewbox && viewbox.width > 0 && viewbox.height > 0)
        lengths.view_box = viewbox;
    return lengths;
}

bool is_percentage(const RsvgLength& length) { return length.unit == RSVG_UNIT_PERCENT; }

// The layer's own unit for one of librsvg's; none for one it does not know.
std::optional<detail::Unit> unit_of(RsvgUnit unit)
{
    switch (unit) {
    case RSVG_UNIT_PERCENT:
        return detail::Unit::Percent;
    case RSVG_UNIT_PX:
        return detail::Unit::Px;
    case RSVG_UNIT_EM:
        return detail::Unit::Em;
    case RSVG_UNIT_EX:
        return detail::Unit::Ex;
    case RSVG_UNIT_IN:
        return detail::Unit::In;
    case RSVG_UNIT_CM:
        return detail::Unit::Cm;
    case RSVG_UNIT_MM:
        return detail::Unit::Mm;
    case RSVG_UNIT_PT:
        return detail::Unit::Pt;
    case RSVG_UNIT_PC:
        return detail::Unit::Pc;
    default:
        return std::nullopt;
    }
}

// Pixels of an absolute length at 96 DPI; none for a length that depends on
// the font (em, ex) or on the viewport (a percentage).
std::optional<double> fixed_pixels(const RsvgLength& length)
{
    const std::optional<detail::Unit> unit = unit_of(length.unit);
    return unit ? detail::absolute_pixels({ length.length, *unit }) : std::nullopt;
}

std::string_view unit_text(RsvgUnit unit)
{
    switch (unit) {
    case RSVG_UNIT_EM:
        return "em";
    case RSVG_UNIT_EX:
        return "ex";
    case RSVG_UNIT_IN:
        return "in";
    case RSVG_UNIT_CM:
        return "cm";
    case RSVG_UNIT_MM:
        return "mm";
    case RSVG_UNIT_PT:
        return "pt";
    case RSVG_UNIT_PC:
        return "pc";
    default:
        return "px";
    }
}

std::string length_text(double length, RsvgUnit unit) { return fmt::format("{}{}", length, unit_text(unit)); }

// The drawing's size after SVG's rule for a standalone drawing: a side given
// as a length is that length; a side that is absent or a percentage (of a
// viewport the drawing does not have) follows from the other side and the
// view box's aspect, else is the view box's side, else 100 pixels.
struct Sizing {
    // None for a side in em or ex: librsvg resolves it once `root` is written.
    std::optional<Size> size;
    // The width and height to write on the root where librsvg would not lay
    // the drawing out at that size otherwise: it resolves a percentage of the
    // root against the viewport it is given, and when it measures, it does
    // not fit the root into that viewport as it does when it draws.
    std::optional<std::pair<std::string, std::string>> root;
};

Sizing drawing_size(RsvgHandle* handle)
{
    gdouble width = 0;
    gdouble height = 0;
    if (rsvg_handle_get_intrinsic_size_in_pixels(handle, &width, &height))
        return { Size { width, height }, std::nullopt };
    const RootLengths lengths = root_lengths(handle);
    const auto& box = lengths.view_box;
    const bool width_given = !is_percentage(lengths.width);
    const bool height_given = !is_percentage(lengths.height);
    // An absent side counts as 100%, which sizes the root as its viewport.
    const bool partial
        = (!width_given && lengths.width.length != 1.0) || (!height_given && lengths.height.length != 1.0);
    if (!width_given && !height_given) {
        const Size size = box ? Size { box->width, box->height } : Size { 100, 100 };
        if (!partial)
            return { size, std::nullopt };
        return { size, std::pair { length_text(size.width, RSVG_UNIT_PX), length_text(size.height, RSVG_UNIT_PX) } };
    }
    const RsvgLength& given = width_given ? lengths.width : lengths.height;
    const double ratio = !box ? 0 : width_given ? box->height / box->width : box->width / box->height;
    Sizing sizing;
    if (const std::optional<double> pixels = fixed_pixels(given)) {
        const double other = box ? *pixels * ratio : 100;
        sizing.size = width_given ? Size { *pixels, other } : Size { other, *pixels };
    }
    if (sizing.size && !partial)
        return sizing;
    // The other side in the given side's unit: a length of the font needs no
    // font to be known here.
    const std::string given_text = length_text(given.length, given.unit);
    const std::string other = box ? length_text(given.length * ratio, given.unit) : std::string("100px");
    sizing.root = width_given ? std::pair { given_text, other } : std::pair { other, given_text };
    return sizing;
}

// How the root's user space maps to drawing units: x·sx + tx, y·sy + ty.
struct UserToDrawing {
    double sx { 1 };
    double sy { 1 };
    double tx { 0 };
    double ty { 0 };
};

UserToDrawing user_to_drawing(RsvgHandle* handle, Size size, std::string_view aspect_text)
{
    const auto found = root_lengths(handle).view_box;
    if (!found)
        return {};
    const RsvgRectangle viewbox = *found;

    // preserveAspectRatio: [defer] <align> [meet | slice]; the default is
    // xMidYMid meet.
    std::string_view align = "xMidYMid";
    bool slice = false;
    for (const auto word : detail::list_items(aspect_text)) {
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
    // The root's width and height attributes alone.
    std::vector<xml::ByteRange> root_width_height;
    std::string aspect; // the root's preserveAspectRatio
    // `systemLanguage` conditions decided for "en" (see language_internal.h).
    std::vector<Edit> language;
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
        if (name == "width" || name == "height")
            facts.root_width_height.push_back(attribute.range);
    }

    const auto visit = [&](const xml::Node node) -> Status<> {
        if (const auto id = node.attribute("id"))
            facts.element_names.try_emplace(std::string(*id), std::string(node.local_name()));
        if (node == root)
            return Ok {};
        // librsvg would ask the environment for the user's language. A
        // condition that holds for English goes, one that does not is left
        // empty, which holds for no language. One written in an entity has
        // no text of its own to change and is left as it is.
        const std::optional<xml::Attribute> condition = node.find_attribute("systemLanguage");
        if (condition && !condition->range.empty()) {
            if (detail::holds_for_english(condition->value))
                facts.language.push_back({ condition->range, {} });
            else
                facts.language.push_back({ condition->value_range, {} });
        }
        return Ok {};
    };
    // Nothing read here fails.
    (void)detail::for_each_given_element(document, visit, [&](const xml::Node part) {
        facts.hidden.push_back(part.range());
    });
    return facts;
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

// cairo keeps device coordinates in 24.8 fixed point: a region reaching
// past this many pixels from the origin would wrap.
constexpr double max_region_reach = 4194304;

// The pixels, within `region`, that drawing `reference` (the whole drawing
// for none) of `handle` under `transform` paints: what cairo records of the
// drawing operations, each rounded out to whole pixels. Strokes, markers,
// text and images count as drawn; a part drawn through an offscreen surface
// (group opacity, a filter, a mask) counts as that whole surface.
std::optional<Rect> recorded_ink(RsvgHandle* handle, const char* reference, const RsvgRectangle& viewport,
    const Transform& transform, const Rect& region)
{
    const Rect bounded { std::max(region.left, -max_region_reach), std::max(region.top, -max_region_reach),
        std::min(region.right, max_region_reach), std::min(region.bottom, max_region_reach) };
    if (!(bounded.width() > 0) || !(bounded.height() > 0))
        return std::nullopt;
    const cairo_rectangle_t extents { bounded.left, bounded.top, bounded.width(), bounded.height() };
    const detail::CairoSurfacePtr recording(cairo_recording_surface_create(CAIRO_CONTENT_COLOR_ALPHA, &extents));
    {
        const detail::CairoPtr context(cairo_create(recording.get()));
        const cairo_matrix_t matrix = detail::to_cairo(transform);
        cairo_transform(context.get(), &matrix);
        GError* raw_error = nullptr;
        const bool drawn = reference
            ? rsvg_handle_render_layer(handle, context.get(), reference, &viewport, &raw_error)
            : rsvg_handle_render_document(handle, context.get(), &viewport, &raw_error);
        if (raw_error)
            g_error_free(raw_error);
        if (!drawn)
            return std::nullopt;
    }
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;
    cairo_recording_surface_ink_extents(recording.get(), &x, &y, &width, &height);
    const Rect ink { std::max(x, bounded.left), std::max(y, bounded.top), std::min(x + width, bounded.right),
        std::min(y + height, bounded.bottom) };
    if (!(ink.width() > 0) || !(ink.height() > 0))
        return std::nullopt;
    return ink;
}

}

struct Document::Impl {
    std::string given; // the text as given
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

    // The text librsvg parses: the given one without its non-rendering
    // parts, with its language conditions decided, and with the root's
    // attributes in `removed` replaced by those of `inserted`.
    [[nodiscard]] std::string librsvg_text(
        std::span<const xml::ByteRange> removed = {}, std::string_view inserted = {}) const
    {
        std::vector<Edit> edits = source.language;
        for (const xml::ByteRange& range : source.hidden)
            edits.push_back({ range, {} });
        for (const xml::ByteRange& range : removed)
            edits.push_back({ range, {} });
        // The root's start tag comes before every hidden part and every
        // language condition of its descendants.
        const xml::ByteRange tag = source.root_tag;
        const std::size_t close = given.compare(tag.end - 2, 2, "/>") == 0 ? tag.end - 2 : tag.end - 1;
        if (!inserted.empty())
            edits.push_back({ { close, close }, std::string(inserted) });
        return edited(given, std::move(edits));
    }

    // librsvg's box of an element's shapes: its ink box united with its
    // geometry. Only a hint of where the element lies, never of the pixels
    // it paints: librsvg 2.54 counts a zero fill area (a line, a straight
    // path) as a point at the user space's origin, leaves markers and what
    // filters add out, counts shapes that paint nothing, and gives an image
    // only a geometry.
    // librsvg's two boxes of what `reference` names (the whole drawing when
    // null): `ink` with strokes, `geometry` of the outlines alone; a box
    // with a negative or not-a-number side is none. None when librsvg
    // measures nothing.
    struct Boxes {
        std::optional<Rect> ink;
        std::optional<Rect> geometry;
    };

    [[nodiscard]] std::optional<Boxes> measured_boxes(const char* reference) const
    {
        const RsvgRectangle viewport { 0, 0, size.width, size.height };
        RsvgRectangle ink {};
        RsvgRectangle logical {};
        GError* raw_error = nullptr;
        const bool ok = rsvg_handle_get_geometry_for_layer(handle.get(), reference, &viewport, &ink, &logical, &raw_error);
        if (raw_error)
            g_error_free(raw_error);
        if (!ok)
            return std::nullopt;
        const auto box = [](const RsvgRectangle& rect, bool zero_side) -> std::optional<Rect> {
            const bool sides = zero_side ? rect.width >= 0 && rect.height >= 0 && (rect.width > 0 || rect.height > 0)
                                         : rect.width > 0 && rect.height > 0;
            if (!sides)
                return std::nullopt;
            return Rect { rect.x, rect.y, rect.x + rect.width, rect.y + rect.height };
        };
        // A line's outline is thin in one direction and still has a place.
        return Boxes { box(ink, false), box(logical, true) };
    }

    [[nodiscard]] std::optional<Rect> shapes_box(const char* reference) const
    {
        const std::optional<Boxes> boxes = measured_boxes(reference);
        if (!boxes)
            return std::nullopt;
        // The outline box of a line counts only with its area, as it did.
        std::optional<Rect> geometry = boxes->geometry;
        if (geometry && !(geometry->width() > 0 && geometry->height() > 0))
            geometry.reset();
        if (boxes->ink && geometry)
            return united(*boxes->ink, *geometry);
        return boxes->ink ? boxes->ink : geometry;
    }

    // What an element is drawn from: the drawing, or a copy around an
    // element that lies outside the view box.
    struct Source {
        RsvgHandle* handle { nullptr };
        RsvgRectangle viewport {};
    };

    [[nodiscard]] Result<Source> source_for(const Rect& box)
    {
        const Rect view { 0, 0, size.width, size.height };
        if (contains(view, box))
            return Source { handle.get(), { 0, 0, size.width, size.height } };
        HV_TRY(ensure_widened(box));
        return Source { widened.get(), { covered.left, covered.top, covered.width(), covered.height() } };
    }

    Status<> ensure_widened(const Rect& needed)
    {
        // A filter's default region reaches a tenth of the box beyond it;
        // as much again keeps its edge pixels whole. In whole units, so
        // that at whole scales the copy's offscreen surfaces lie on whole
        // pixels and are not resampled.
        const double x_margin = std::max(1.0, needed.width() / 5);
        const double y_margin = std::max(1.0, needed.height() / 5);
        Rect wanted { std::floor(needed.left - x_margin), std::floor(needed.top - y_margin),
            std::ceil(needed.right + x_margin), std::ceil(needed.bottom + y_margin) };
        if (widened && (covered == wanted || (crops_made >= crop_limit && contains(covered, needed))))
            return Ok {};
        if (crops_made < crop_limit) {
            ++crops_made;
        } else {
            // Each copy is a parse of the whole text: past the limit, one
            // copy covers the view box and all the ink, for every element.
            wanted = united(
                united(wanted, Rect { 0, 0, size.width, size.height }), shapes_box(nullptr).value_or(wanted));
        }
        const UserToDrawing mapping = user_to_drawing(handle.get(), size, source.aspect);
        const std::string copy = librsvg_text(source.root_size_attributes,
            fmt::format(" width=\"{}\" height=\"{}\" viewBox=\"{} {} {} {}\" preserveAspectRatio=\"none\"",
                wanted.width(), wanted.height(), (wanted.left - mapping.tx) / mapping.sx,
                (wanted.top - mapping.ty) / mapping.sy, wanted.width() / mapping.sx, wanted.height() / mapping.sy));
        widened = HV_TRY(load_handle(copy));
        covered = wanted;
        return Ok {};
    }
};

Status<> check_drawing_size(Size size)
{
    const auto fits = [](double side) { return side >= min_drawing_side && side <= max_drawing_side; };
    if (fits(size.width) && fits(size.height))
        return Ok {};
    // In the 32-bit precision that drawing sizes are read in, without the
    // digits a wider number adds (1e+30, not 1.0000000150474662e+30), where
    // the side fits into it.
    const auto shown = [](double side) {
        if (std::isfinite(side) && std::fabs(side) > std::numeric_limits<float>::max())
            return fmt::format("{}", side);
        return fmt::format("{}", static_cast<float>(side));
    };
    return error(fmt::format("the drawing is {} x {} pixels, and each side must be from {} to {} pixels",
        shown(size.width), shown(size.height), min_drawing_side, max_drawing_side));
}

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
    // before librsvg sees it, and gives the element kinds librsvg does not;
    // then the drawing is checked for what librsvg cannot draw.
    auto document = xml::Document::parse(text, { std::nullopt, true });
    if (document.is_error())
        return error(std::move(document).error());
    HV_TRY(check_drawing(*document));
    auto impl = std::make_unique<Impl>();
    impl->given.assign(text);
    // Non-rendering parts (metadata, foreign elements) are left out so that
    // their ids do not hide drawn elements of the same id.
    impl->source = read_source(*document);
    impl->handle = HV_TRY(load_handle(impl->librsvg_text()));
    Sizing sizing = drawing_size(impl->handle.get());
    if (sizing.root) {
        // The root written with its size, so that librsvg lays the drawing
        // out as large as it is. Where a style sheet sizes the root instead,
        // librsvg still reads a percentage; the drawing keeps the first
        // handle then.
        const auto& [width_text, height_text] = *sizing.root;
        auto sized = load_handle(impl->librsvg_text(
            impl->source.root_width_height, fmt::format(" width=\"{}\" height=\"{}\"", width_text, height_text)));
        gdouble width = 0;
        gdouble height = 0;
        if (sized && rsvg_handle_get_intrinsic_size_in_pixels(sized->get(), &width, &height)) {
            impl->handle = std::move(sized).value();
            sizing.size = Size { width, height };
        }
    }
    impl->size = sizing.size.value_or(Size { 100, 100 });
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
        box = m_impl->shapes_box(m_impl->id_reference(id).c_str());
    m_impl->boxes.emplace(key, box);
    return box;
}

std::optional<Rect> Document::bounding_box() const { return m_impl->shapes_box(nullptr); }

std::optional<Rect> Document::outline_box(std::string_view id) const
{
    if (!has_element(id))
        return std::nullopt;
    const auto boxes = m_impl->measured_boxes(m_impl->id_reference(id).c_str());
    if (!boxes)
        return std::nullopt;
    return boxes->geometry ? boxes->geometry : boxes->ink;
}

std::optional<Rect> Document::ink_extents(std::string_view id, const Transform& transform, const Rect& region) const
{
    const auto box = bounding_box(id);
    if (!box)
        return std::nullopt;
    const auto source = m_impl->source_for(*box);
    if (source.is_error())
        return std::nullopt;
    return recorded_ink(source->handle, m_impl->id_reference(id).c_str(), source->viewport, transform, region);
}

std::optional<Rect> Document::ink_extents(const Transform& transform, const Rect& region) const
{
    const RsvgRectangle viewport { 0, 0, m_impl->size.width, m_impl->size.height };
    return recorded_ink(m_impl->handle.get(), nullptr, viewport, transform, region);
}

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
    const auto source = HV_TRY(m_impl->source_for(*box));

    const detail::CairoCanvas canvas(target);
    const cairo_matrix_t matrix = detail::to_cairo(transform);
    cairo_transform(canvas.context(), &matrix);
    GError* raw_error = nullptr;
    if (!rsvg_handle_render_layer(
            source.handle, canvas.context(), m_impl->id_reference(id).c_str(), &source.viewport, &raw_error))
        return error(message_of(raw_error, fmt::format("the element '{}' could not be rendered", id)));
    return Ok {};
}

}
