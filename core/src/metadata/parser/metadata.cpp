/*
 * Renders parsed clock metadata as nested diagnostic text for messages and tests. The local form
 * overloads turn each field kind into text: texts go through the formula library's debug form,
 * colours through describe_rgb, and durations through a compact unit text. The templates wrap
 * optionals as None or Some(...) and lists as [a, b]. The public diagnostic_form functions compose
 * these into record text with `name: value` fields, printing whichever variant alternative is
 * held. Nothing is shared between calls.
 */
#include "core/src/metadata/parser/metadata.h"

#include <fmt/format.h>

#include "core/src/number_text/number_text.h"
#include "formula/src/value/value.h"

namespace horavanta::core {

namespace {

std::string form(const std::string& text) { return formula::debug_text(text); }
std::string form(const ValueExpression& expression) { return "ValueExpression(" + form(expression.source()) + ")"; }
std::string form(Rgb color) { return describe_rgb(color); }
std::string form(const DrawingPoint& point) { return diagnostic_form(point); }
std::string form(const GlyphPlacement& placement) { return diagnostic_form(placement); }
std::string form(const ClockElement& element) { return diagnostic_form(element); }
std::string form(const StyleEntry& entry) { return diagnostic_form(entry); }
std::string form(const Bounds& bounds) { return diagnostic_form(bounds); }

// A duration in the duration text of the log records: 300ms, 1.5s, 2s.
std::string form(FadeTime fade)
{
    // Whole milliseconds are split into seconds and a trimmed fraction. For example, 300 gives
    // "300ms", 1500 gives "1" plus ".5" for "1.5s", 2000 gives "2s", and 1050 gives "1.05s".
    auto count = fade.count();
    if (count == 0)
        return "0ns";
    if (count < 1000)
        return fmt::format("{}ms", count);
    std::string text = fmt::format("{}", count / 1000);
    if (auto rest = count % 1000) {
        // The remainder is padded to three digits first so that 50 becomes "050" and keeps its
        // place value before the trailing zeros are cut.
        std::string digits = fmt::format("{:03}", rest);
        // The remainder is non-zero here, so a non-zero digit exists and find_last_not_of never
        // returns npos.
        digits.erase(digits.find_last_not_of('0') + 1);
        text += "." + digits;
    }
    return text + "s";
}

// An empty optional prints as None; a present one delegates to the overload for its contained
// type.
template<typename T>
std::string form(const std::optional<T>& value)
{
    return value ? "Some(" + form(*value) + ")" : "None";
}

// Items are joined with ", " and no separator comes before the first, so an empty list prints as
// "[]".
template<typename T>
std::string form(const std::vector<T>& values)
{
    std::string text = "[";
    for (std::size_t i = 0; i < values.size(); ++i)
        text += (i ? ", " : "") + form(values[i]);
    return text + "]";
}

}

std::string diagnostic_form(const DrawingPoint& point)
{
    return fmt::format("({}, {})", format_number32(point.x), format_number32(point.y));
}

std::string diagnostic_form(const GlyphPlacement& placement)
{
    return fmt::format("GlyphPlacement {{ prefix: {}, marker: {}, position: {}, fade: {} }}", form(placement.prefix),
        form(placement.marker), form(placement.position), form(placement.fade));
}

std::string diagnostic_form(const ElementTransform& transform)
{
    // The variant has only Rotate and Sprite, so once Rotate is ruled out, std::get of Sprite
    // cannot throw.
    if (const auto* rotate = std::get_if<ElementTransform::Rotate>(&transform.value))
        return fmt::format("Rotate {{ angle_expr: {}, center: {}, pivot: {} }}", form(rotate->angle_expr),
            form(rotate->center), form(rotate->pivot));
    const auto& sprite = std::get<ElementTransform::Sprite>(transform.value);
    return fmt::format("Sprite {{ value_expr: {}, frames: {}, glyphs: {} }}", form(sprite.value_expr),
        form(sprite.frames), form(sprite.glyphs));
}

std::string diagnostic_form(const ClockElement& element)
{
    // ElementTransform has no local form overload, so the transform goes straight to its
    // diagnostic_form.
    return fmt::format("ClockElement {{ id: {}, transform: {} }}", form(element.id), diagnostic_form(element.transform));
}

std::string diagnostic_form(const StyleKind& kind)
{
    if (const auto* tint = std::get_if<StyleKind::Tint>(&kind.value))
        return fmt::format("Tint {{ from: {} }}", form(tint->from));
    // Tint is the only alternative with a field; of the two remaining alternatives, anything not
    // Show is Fill.
    return std::holds_alternative<StyleKind::Show>(kind.value) ? "Show" : "Fill";
}

std::string diagnostic_form(const StyleEntry& entry)
{
    return fmt::format("StyleEntry {{ ids: {}, value: {}, fade: {}, kind: {} }}", form(entry.ids), form(entry.value),
        form(entry.fade), diagnostic_form(entry.kind));
}

std::string diagnostic_form(const Bounds& bounds)
{
    return fmt::format("Bounds {{ x: {}, y: {}, width: {}, height: {} }}", format_number32(bounds.x),
        format_number32(bounds.y), format_number32(bounds.width),
        format_number32(bounds.height));
}

std::string diagnostic_form(const ClockMetadata& metadata)
{
    return fmt::format("ClockMetadata {{ elements: {}, styles: {}, size: {}, bounds: {}, background: {} }}",
        form(metadata.elements), form(metadata.styles), form(metadata.size), form(metadata.bounds),
        form(metadata.background));
}

}
