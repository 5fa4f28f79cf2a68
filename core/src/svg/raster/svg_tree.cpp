/*
 * Wraps one parsed SVG document in shared state guarded by a single mutex, so that queries and
 * renders from any thread reach the document one at a time. Each SvgTree method takes the lock and
 * then forwards to the document, converting integer rectangles and sizes to float drawing types
 * where it returns them. parse_svg_tree builds a tree: it loads the process-wide system fonts only
 * when the text seems to contain text elements, parses the document, rejects unsupported sizes,
 * and only then creates the shared state.
 */
#include <mutex>

#include "core/src/svg/raster/raster.h"
#include "platform/log/log.h"

namespace horavanta::core {

namespace {

constexpr const char* log_target = "horavanta_core::svg::raster";

// Each edge is narrowed to float one to one, keeping left, top, right, bottom order, so the result
// holds edges rather than a width and height.
DrawingBox to_drawing_box(const platform::svg::Rect& rect)
{
    return { static_cast<float>(rect.left), static_cast<float>(rect.top), static_cast<float>(rect.right),
        static_cast<float>(rect.bottom) };
}

}

// Every SvgTree that holds the same Shared locks the same mutex.
struct SvgTree::Shared {
    Shared(platform::svg::Document parsed, std::shared_ptr<const SystemFonts> used_fonts)
        : document(std::move(parsed))
        , fonts(std::move(used_fonts))
    {
    }

    // The document is not thread-safe; the tree's users may be.
    mutable std::mutex mutex;
    platform::svg::Document document;
    // Held so that the fonts outlive every tree drawn with them.
    std::shared_ptr<const SystemFonts> fonts;
};

SvgTree::SvgTree(std::shared_ptr<Shared> shared)
    : m_shared(std::move(shared))
{
}

// Width and height are narrowed to float after the document is read under the lock.
DrawingSize SvgTree::size() const
{
    const std::lock_guard lock(m_shared->mutex);
    const auto size = m_shared->document.size();
    return { static_cast<float>(size.width), static_cast<float>(size.height) };
}

bool SvgTree::has_element(std::string_view id) const
{
    const std::lock_guard lock(m_shared->mutex);
    return m_shared->document.has_element(id);
}

// Only an element whose name equals "g" counts as a group.
bool SvgTree::is_group(std::string_view id) const
{
    const std::lock_guard lock(m_shared->mutex);
    return m_shared->document.element_name(id) == "g";
}

// A missing box stays nullopt; only a present one is converted.
std::optional<DrawingBox> SvgTree::bounding_box(std::string_view id) const
{
    const std::lock_guard lock(m_shared->mutex);
    const auto box = m_shared->document.bounding_box(id);
    if (!box)
        return std::nullopt;
    return to_drawing_box(*box);
}

std::optional<DrawingBox> SvgTree::bounding_box() const
{
    const std::lock_guard lock(m_shared->mutex);
    const auto box = m_shared->document.bounding_box();
    if (!box)
        return std::nullopt;
    return to_drawing_box(*box);
}

// With an id only that element is measured, otherwise the whole document; the result stays a
// platform Rect.
std::optional<platform::svg::Rect> SvgTree::ink_extents(std::optional<std::string_view> id,
    const platform::svg::Transform& transform, const platform::svg::Rect& region) const
{
    const std::lock_guard lock(m_shared->mutex);
    if (id)
        return m_shared->document.ink_extents(*id, transform, region);
    return m_shared->document.ink_extents(transform, region);
}

// The lock is held for the whole draw, so a long render delays every other call on the same tree.
Status<> SvgTree::render(platform::svg::Pixmap& target, const platform::svg::Transform& transform) const
{
    const std::lock_guard lock(m_shared->mutex);
    return m_shared->document.render(target, transform);
}

Status<> SvgTree::render_element(
    std::string_view id, platform::svg::Pixmap& target, const platform::svg::Transform& transform) const
{
    const std::lock_guard lock(m_shared->mutex);
    return m_shared->document.render_element(id, target, transform);
}

std::shared_ptr<const SystemFonts> system_fonts()
{
    // A function-local static is built exactly once; threads that arrive
    // meanwhile wait for it.
    static const std::shared_ptr<const SystemFonts> fonts = [] {
        auto loaded = std::make_shared<SystemFonts>();
        // The returned face count is kept next to the families it filled.
        loaded->face_count = platform::svg::load_system_fonts(loaded->families);
        HV_DEBUG(log_target, "Loaded system fonts: {} faces", loaded->face_count);
        return loaded;
    }();
    return fonts;
}

Result<SvgTree> parse_svg_tree(std::string_view text)
{
    // Only drawings with text pay for loading the fonts.
    std::shared_ptr<const SystemFonts> fonts;
    // This is a plain substring search, so a match inside a comment, or a tag such as "<textPath",
    // also loads the fonts; with no match fonts stays null.
    if (text.find("<text") != std::string_view::npos || text.find("<tspan") != std::string_view::npos)
        fonts = system_fonts();
    // A parse error returns at once, before the size check.
    auto document = HV_TRY(platform::svg::Document::parse(text));
    // Refused before anything is drawn or measured: at such sizes librsvg
    // and cairo lay text out for ever or misplace what they draw.
    HV_TRY(platform::svg::check_drawing_size(document.size()));
    return SvgTree(std::make_shared<SvgTree::Shared>(std::move(document), std::move(fonts)));
}

}
