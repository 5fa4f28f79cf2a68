#include <algorithm>
#include <array>
#include <limits>
#include <unordered_set>

#include <fmt/format.h>

#include "platform/svg/checks.h"
#include "platform/svg/checks_internal.h"
#include "platform/svg/images_internal.h"
#include "platform/svg/svg.h"
#include "platform/svg/values_internal.h"
#include "platform/xml/xml.h"

namespace horavanta::platform::svg::detail {

namespace {

namespace xml = platform::xml;

// What librsvg 2.54 keeps of a parsed drawing, measured: about 1.3 KB an
// element and 130 bytes an attribute; up to 18 times the bytes of a value
// that is a list of numbers (6 for path data, 3 for most others); up to 28
// times the bytes of a style sheet of small rules; 4 bytes a pixel of each
// image, and as much again while it is decoded. Each parse keeps a copy of
// the text and reads it through two more, and the clock keeps several
// copies of the face's text and its layers' (60 MB of comments took 700 MB).
constexpr std::uint64_t text_byte_cost = 8;
constexpr std::uint64_t element_cost = 1280;
constexpr std::uint64_t attribute_cost = 128;
constexpr std::uint64_t value_byte_cost = 16;
constexpr std::uint64_t href_byte_cost = 2;
constexpr std::uint64_t sheet_byte_cost = 32;
constexpr std::uint64_t pixel_cost = 8;

struct Tally {
    std::uint64_t text_bytes { 0 };
    std::uint64_t elements { 0 };
    std::uint64_t attributes { 0 };
    std::uint64_t value_bytes { 0 };
    std::uint64_t href_bytes { 0 };
    std::uint64_t sheet_bytes { 0 };
    std::uint64_t image_pixels { 0 };
};

// An element of the face's own text, named only when a check fails: for
// what an embedded drawing holds, the element that embeds it.
struct Place {
    xml::Node node;
    std::string_view text;

    [[nodiscard]] std::string name() const
    {
        const std::size_t at = std::min(node.range().start, text.size());
        const auto line = 1 + std::count(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(at), '\n');
        if (node.kind() == xml::NodeKind::ProcessingInstruction)
            return fmt::format("the <?{}?> at line {}", node.local_name(), line);
        if (const auto id = node.attribute("id"))
            return fmt::format("the <{} id=\"{}\"> at line {}", node.qualified_name(), *id, line);
        return fmt::format("the <{}> at line {}", node.qualified_name(), line);
    }
};

bool is_href(const xml::Attribute& attribute)
{
    return attribute.local_name == "href"
        && (attribute.namespace_uri.empty() || attribute.namespace_uri == xml::xlink_namespace);
}

// The URLs met in one drawing, as written: the views point into its
// document (or the decoded style sheet), which outlives the walk over it.
using UrlSet = std::unordered_set<std::string_view>;

bool looks_like_markup(std::string_view bytes)
{
    if (bytes.starts_with("\xEF\xBB\xBF"))
        bytes.remove_prefix(3);
    const auto first = bytes.find_first_not_of(" \t\r\n");
    return first != std::string_view::npos && bytes[first] == '<';
}

Status<> check_memory(const Tally& tally)
{
    struct Part {
        std::uint64_t bytes;
        std::string what;
    };
    const std::array<Part, 7> parts { {
        { saturating_times(tally.text_bytes, text_byte_cost), fmt::format("text of {} bytes", tally.text_bytes) },
        { saturating_times(tally.elements, element_cost), fmt::format("{} elements", tally.elements) },
        { saturating_times(tally.attributes, attribute_cost), fmt::format("{} attributes", tally.attributes) },
        { saturating_times(tally.value_bytes, value_byte_cost),
            fmt::format("{} bytes of attribute values", tally.value_bytes) },
        { saturating_times(tally.href_bytes, href_byte_cost), fmt::format("{} bytes of links", tally.href_bytes) },
        { saturating_times(tally.sheet_bytes, sheet_byte_cost),
            fmt::format("{} bytes of style sheets", tally.sheet_bytes) },
        { saturating_times(tally.image_pixels, pixel_cost), fmt::format("images of {} pixels", tally.image_pixels) },
    } };
    std::uint64_t total = 0;
    for (const Part& part : parts)
        total = std::min(saturating_add(total, part.bytes), std::numeric_limits<std::uint64_t>::max() / 2);
    if (total <= max_drawing_memory)
        return Ok {};
    const Part& largest
        = *std::max_element(parts.begin(), parts.end(), [](const Part& a, const Part& b) { return a.bytes < b.bytes; });
    constexpr std::uint64_t mebibyte = std::uint64_t { 1 } << 20;
    return error(fmt::format("the drawing would take about {} MiB to hold, mostly for its {}, and a drawing may take "
                             "at most {} MiB",
        (total + mebibyte - 1) / mebibyte, largest.what, max_drawing_memory / mebibyte));
}

class Walk {
public:
    explicit Walk(Tally& tally)
        : m_tally(tally)
    {
    }

    // The parts of one drawing that librsvg reads, at `depth` embeddings;
    // `outer` names the face's element that embeds it, if it is embedded.
    Status<> drawing(const xml::Document& document, const Place* outer, std::size_t depth)
    {
        const std::string_view text = document.source();
        m_tally.text_bytes += text.size();
        UrlSet seen;
        std::size_t attribute_bytes = 0;
        for (const xml::Node node : document.nodes()) {
            if (!node.parent() && node.kind() == xml::NodeKind::ProcessingInstruction)
                HV_TRY(links(node, outer ? *outer : Place { node, text }, depth, seen));
        }
        return for_each_given_element(document, [&](const xml::Node node) -> Status<> {
            for (const xml::Node child : node.children()) {
                if (child.kind() == xml::NodeKind::ProcessingInstruction)
                    HV_TRY(links(child, outer ? *outer : Place { child, text }, depth, seen));
            }
            return element(node, outer ? *outer : Place { node, text }, depth, seen, attribute_bytes);
        });
    }

private:
    Status<> element(const xml::Node node, const Place& place, std::size_t depth, UrlSet& seen,
        std::size_t& attribute_bytes)
    {
        ++m_tally.elements;
        const xml::AttributeList attributes = node.attributes();
        m_tally.attributes += attributes.size();
        if (attributes.size() > max_element_attributes)
            return error(fmt::format("{} has {} attributes, and an element may have at most {}", place.name(),
                attributes.size(), max_element_attributes));
        for (const xml::Attribute& attribute : attributes) {
            // Entities may make a value longer or shorter than its text.
            const std::size_t bytes = std::max(attribute.value.size(), attribute.value_range.size());
            const bool href = is_href(attribute);
            if (!href && bytes > max_attribute_bytes)
                return error(fmt::format("{} has {} bytes in its {}, and an attribute other than href may have "
                                         "at most {}",
                    place.name(), bytes, attribute.qualified_name(), max_attribute_bytes));
            attribute_bytes += bytes;
            if (attribute_bytes > max_attribute_bytes_in_all)
                return error(fmt::format("the attributes of the drawing hold more than {} bytes in all at {}",
                    max_attribute_bytes_in_all, place.name()));
            if (href) {
                m_tally.href_bytes += bytes;
                HV_TRY(url(attribute.value, place, depth, seen));
                continue;
            }
            m_tally.value_bytes += bytes;
            for (std::string_view found : data_urls_in(attribute.value))
                HV_TRY(url(found, place, depth, seen));
        }
        if (node.local_name() == "style")
            return sheet(node, place, depth, seen);
        if (node.local_name() == "filter")
            return filter(node, place);
        return Ok {};
    }

    Status<> sheet(const xml::Node node, const Place& place, std::size_t depth, UrlSet& seen)
    {
        for (const xml::Node child : node.children()) {
            if (child.kind() != xml::NodeKind::Text)
                continue;
            m_tally.sheet_bytes += child.text().size();
            for (std::string_view found : data_urls_in(child.text()))
                HV_TRY(url(found, place, depth, seen));
        }
        return Ok {};
    }

    // The sheets an <?xml-stylesheet?> names.
    Status<> links(const xml::Node node, const Place& place, std::size_t depth, UrlSet& seen)
    {
        for (const std::string& link : style_sheet_links(node))
            HV_TRY(url(link, place, depth, seen));
        return Ok {};
    }

    Status<> filter(const xml::Node node, const Place& place)
    {
        std::size_t results = 0;
        for (const xml::Node child : node.children()) {
            if (!child.is_element())
                continue;
            results += child.attribute("result").has_value();
            HV_TRY(filter_primitive(child, { child, place.text }));
        }
        if (results > max_filter_results)
            return error(fmt::format(
                "{} keeps {} results, and a filter may keep at most {}", place.name(), results, max_filter_results));
        return Ok {};
    }

    static Status<> filter_primitive(const xml::Node node, const Place& place)
    {
        if (node.local_name() == "feConvolveMatrix") {
            // A kernel of the order's size, or as many numbers as it holds.
            const std::vector<std::string_view> order = list_items(node.attribute("order").value_or(""));
            double cells = static_cast<double>(list_items(node.attribute("kernelMatrix").value_or("")).size());
            if (!order.empty()) {
                const std::optional<double> columns = read_number(order.front());
                const std::optional<double> rows = read_number(order.back());
                if (columns && rows)
                    cells = std::max(cells, *columns * *rows);
            }
            if (cells > max_convolution_cells)
                return error(fmt::format("{} has a kernel of {} numbers, and a kernel may have at most {}",
                    place.name(), cells, max_convolution_cells));
        }
        if (node.local_name() == "feTurbulence") {
            const std::optional<double> octaves = read_number(node.attribute("numOctaves").value_or(""));
            if (octaves && *octaves > max_turbulence_octaves)
                return error(fmt::format("{} has {} octaves, and a turbulence may have at most {}", place.name(),
                    *octaves, max_turbulence_octaves));
        }
        return Ok {};
    }


    // A data: URL, wherever written: librsvg loads images, drawings and
    // style sheets from them.
    Status<> url(std::string_view written, const Place& place, std::size_t depth, UrlSet& seen)
    {
        // librsvg loads each URL of a drawing once, however often it is drawn;
        // a URL met again is not decoded again either.
        if (!seen.insert(written).second)
            return Ok {};
        std::optional<DataUrl> decoded = decode_data_url(written);
        if (!decoded)
            return Ok {};
        const std::string& bytes = decoded->bytes;
        if (is_drawing_type(decoded->mime) || looks_like_markup(bytes))
            return embedded(*decoded, place, depth);
        if (decoded->mime == "text/css") {
            if (depth + 1 > max_embedding_depth)
                return too_deep(place);
            m_tally.sheet_bytes += bytes.size();
            UrlSet inner;
            for (std::string_view found : data_urls_in(bytes))
                HV_TRY(url(found, place, depth + 1, inner));
            return Ok {};
        }
        auto size = raster_image_size(decoded->mime, bytes);
        if (size.is_error())
            return error(fmt::format("the size of the image in {} cannot be read: {}", place.name(), size.error()));
        if (*size)
            return pixels(**size, place);
        return Ok {};
    }

    Status<> embedded(const DataUrl& decoded, const Place& place, std::size_t depth)
    {
        if (depth + 1 > max_embedding_depth)
            return too_deep(place);
        // librsvg unpacks a gzip-compressed drawing, which can hold a
        // thousand times its size.
        if (decoded.bytes.starts_with("\x1F\x8B"))
            return error(fmt::format(
                "{} holds a compressed drawing, and an embedded drawing is read only uncompressed", place.name()));
        auto document = xml::Document::parse(decoded.bytes, { max_nesting_depth, true });
        if (document.is_error()) {
            // Under another type librsvg reads no drawing from the bytes.
            const std::string_view mime = decoded.mime;
            if (!mime.empty() && mime.find("svg") == std::string_view::npos && mime.find("xml") == std::string_view::npos)
                return Ok {};
            return error(fmt::format("{} holds a drawing that cannot be read: {}", place.name(), document.error()));
        }
        // What it takes to hold it is bounded before its texts and sheets
        // are read. librsvg draws it as a drawing of its own, with none of
        // the checks of the drawing around it.
        HV_TRY(drawing(*document, &place, depth + 1));
        HV_TRY(check_memory(m_tally));
        const Drawing inner(*document);
        if (Status<> drawn = check_drawn_content(inner); drawn.is_error())
            return error(fmt::format("the drawing embedded in {}: {}", place.name(), drawn.error()));
        // librsvg rasterises it at the size it would be drawn at; only where
        // a style sheet may size it is librsvg asked.
        const std::optional<PixelSize> size = inner.size
            ? pixels_covering(inner.size->width, inner.size->height)
            : embedded_drawing_size(decoded.bytes);
        if (size)
            return pixels(*size, place);
        return Ok {};
    }

    Status<> pixels(PixelSize size, const Place& place)
    {
        const std::uint64_t count = saturating_times(size.width, size.height);
        if (count > max_image_pixels)
            return error(fmt::format("{} holds an image of {} x {} pixels, and the images of a drawing may have at "
                                     "most {} pixels in all",
                place.name(), size.width, size.height, max_image_pixels));
        m_tally.image_pixels += count;
        if (m_tally.image_pixels > max_image_pixels)
            return error(fmt::format("{} brings the images of the drawing to {} pixels, and they may have at most {} "
                                     "in all",
                place.name(), m_tally.image_pixels, max_image_pixels));
        return Ok {};
    }

    static Status<> too_deep(const Place& place)
    {
        return error(fmt::format("{} holds drawings embedded more than {} deep", place.name(), max_embedding_depth));
    }

    Tally& m_tally;
};

}

Status<> check_drawing_bounds(const xml::Document& document)
{
    Tally tally;
    HV_TRY(Walk(tally).drawing(document, nullptr, 0));
    return check_memory(tally);
}

}
