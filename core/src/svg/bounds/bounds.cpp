/*
 * Rewrites an SVG text's root start tag so that it frames a given rectangle. The bounds are
 * checked first and the text is parsed. One scan of the start tag then finds where the tag name
 * ends and, for each size attribute, a byte range that includes the white space before it. The
 * output is the text up to the name end, then the new attributes, then the rest with those ranges
 * skipped.
 */
#include "core/src/svg/bounds/bounds.h"

#include <cmath>
#include <vector>

#include <fmt/format.h>

#include "core/src/number_text/number_text.h"
#include "platform/unicode/unicode.h"
#include "platform/xml/xml.h"

namespace horavanta::core {

namespace {

using platform::xml::ByteRange;

bool is_size_attribute(const platform::xml::Attribute& attribute)
{
    // Namespace declarations such as xmlns:width are kept, since dropping one would leave its
    // prefix unbound.
    if (attribute.namespace_uri == platform::xml::xmlns_namespace)
        return false;
    return attribute.local_name == "width" || attribute.local_name == "height" || attribute.local_name == "viewBox";
}

bool ends_tag_name(char32_t code_point)
{
    return code_point == '/' || code_point == '>' || platform::unicode::is_white_space(code_point);
}

}


Result<std::string> apply_bounds(std::string_view svg, const Bounds& bounds)
{
    bool finite = std::isfinite(bounds.x) && std::isfinite(bounds.y) && std::isfinite(bounds.width)
        && std::isfinite(bounds.height);
    // Zero and negative widths and heights fail here too, not only non-finite values.
    if (!finite || !(bounds.width > 0) || !(bounds.height > 0))
        return error(fmt::format("bounds {} {} {} {} must be finite with a width and a height above 0",
            format_number32(bounds.x), format_number32(bounds.y), format_number32(bounds.width),
            format_number32(bounds.height)));

    auto document = platform::xml::Document::parse(svg, { std::nullopt, true });
    if (document.is_error())
        return error(fmt::format("Failed to parse SVG: {}", document.error()));
    auto root = document->root();
    auto tag = root.start_tag_range();

    // One pass over the start tag finds the end of the tag name and, for each
    // size attribute, where the white space before it begins.
    std::size_t name_end = tag.end;
    std::vector<ByteRange> removals;
    auto attributes = root.attributes();
    std::size_t next_attribute = 0;
    std::size_t after_last_visible = tag.start;
    for (std::size_t at = tag.start + 1; at < tag.end;) {
        // Attributes starting at or before the current byte are handled before that byte is
        // decoded. Each removal begins after the last non-white-space byte, so the white space in
        // front goes with the attribute. For "<svg\n  width='1'" the removal runs from just after
        // "svg" to just after "'1'".
        while (next_attribute < attributes.size() && attributes[next_attribute].range.start <= at) {
            const auto& attribute = attributes[next_attribute++];
            if (is_size_attribute(attribute))
                removals.push_back({ after_last_visible, attribute.range.end });
        }
        auto decoded = platform::unicode::decode_next(svg, at);
        // A length of 0 means no further code point could be decoded, which ends the scan.
        if (decoded.length == 0)
            break;
        if (name_end == tag.end && ends_tag_name(decoded.code_point))
            name_end = at;
        at += decoded.length;
        if (!platform::unicode::is_white_space(decoded.code_point))
            after_last_visible = at;
    }
    // Attributes are met in the order written, so the removals are sorted.

    auto inserted = fmt::format(" viewBox=\"{} {} {} {}\" width=\"{}\" height=\"{}\"", format_number32(bounds.x),
        format_number32(bounds.y), format_number32(bounds.width), format_number32(bounds.height),
        format_number32(bounds.width), format_number32(bounds.height));

    std::string out;
    out.reserve(svg.size() + inserted.size());
    out.append(svg.substr(0, name_end));
    out.append(inserted);
    std::size_t cursor = name_end;
    for (const auto& removal : removals) {
        out.append(svg.substr(cursor, removal.start - cursor));
        cursor = removal.end;
    }
    out.append(svg.substr(cursor));
    return out;
}

}
