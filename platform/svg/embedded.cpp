#include <fmt/format.h>

#include "platform/svg/checks.h"
#include "platform/svg/checks_internal.h"
#include "platform/svg/values_internal.h"

namespace horavanta::platform::svg::detail {

namespace {

// librsvg draws an SVG image of a data: URL as a drawing of its own, with
// none of the checks that the drawing around it had.
constexpr int max_embedding_depth = 8;

int hex_value(char character)
{
    if (character >= '0' && character <= '9')
        return character - '0';
    if (character >= 'a' && character <= 'f')
        return character - 'a' + 10;
    if (character >= 'A' && character <= 'F')
        return character - 'A' + 10;
    return -1;
}

int base64_value(char character)
{
    if (character >= 'A' && character <= 'Z')
        return character - 'A';
    if (character >= 'a' && character <= 'z')
        return character - 'a' + 26;
    if (character >= '0' && character <= '9')
        return character - '0' + 52;
    if (character == '+' || character == '-')
        return 62;
    if (character == '/' || character == '_')
        return 63;
    return -1;
}

std::string percent_decoded(std::string_view text)
{
    std::string result;
    result.reserve(text.size());
    for (std::size_t at = 0; at < text.size(); ++at) {
        if (text[at] == '%' && at + 2 < text.size() && hex_value(text[at + 1]) >= 0 && hex_value(text[at + 2]) >= 0) {
            result += static_cast<char>(hex_value(text[at + 1]) * 16 + hex_value(text[at + 2]));
            at += 2;
        } else {
            result += text[at];
        }
    }
    return result;
}

std::string base64_decoded(std::string_view text)
{
    std::string result;
    result.reserve(text.size() / 4 * 3);
    unsigned bits = 0;
    int count = 0;
    for (const char character : text) {
        const int value = base64_value(character);
        if (value < 0)
            continue;
        bits = (bits << 6) | static_cast<unsigned>(value);
        count += 6;
        if (count >= 8) {
            count -= 8;
            result += static_cast<char>((bits >> count) & 0xff);
        }
    }
    return result;
}

// The content of a data: URL that may be an SVG drawing; none for another
// URL or for content that is no XML.
std::optional<std::string> embedded_markup(std::string_view url)
{
    url = trim(url);
    if (url.size() < 5 || !equals_ignoring_case(url.substr(0, 5), "data:"))
        return std::nullopt;
    const std::size_t comma = url.find(',');
    if (comma == std::string_view::npos)
        return std::nullopt;
    const std::string_view header = url.substr(5, comma - 5);
    const bool base64 = header.size() >= 7 && equals_ignoring_case(header.substr(header.size() - 7), ";base64");
    const std::string_view data = url.substr(comma + 1);
    const auto decoded = [&](std::string_view part) { return base64 ? base64_decoded(part) : percent_decoded(part); };
    // Whatever its declared type, only content that starts as markup can be
    // a drawing; the start tells it without decoding a large image whole.
    const std::string start = decoded(data.substr(0, 64));
    const std::size_t first = start.find_first_not_of(" \t\r\n\xEF\xBB\xBF");
    if (first == std::string::npos || start[first] != '<')
        return std::nullopt;
    return decoded(data);
}

}

Status<> check_embedded_drawings(const Drawing& drawing, int depth)
{
    for (const xml::Node node : drawing.document.nodes()) {
        if (!node.is_element() || !drawing.given[node.index()])
            continue;
        for (const xml::Attribute& attribute : node.attributes()) {
            if (attribute.local_name != "href")
                continue;
            const std::optional<std::string> markup = embedded_markup(attribute.value);
            if (!markup)
                continue;
            // What does not parse, librsvg does not draw either.
            auto embedded = xml::Document::parse(*markup, { max_nesting_depth, true });
            if (embedded.is_error())
                continue;
            if (depth + 1 > max_embedding_depth)
                return error(fmt::format("drawings embedded in drawings more than {} deep are more than can be drawn",
                    max_embedding_depth));
            if (Status<> checked = check_drawing_at(*embedded, depth + 1); checked.is_error())
                return error(fmt::format("the drawing embedded in {}: {}",
                    element_description(drawing.document, node), checked.error()));
        }
    }
    return Ok {};
}

}
