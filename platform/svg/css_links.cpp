/*
 * Reads the href pseudo-attributes of an <?xml-stylesheet?> processing instruction and returns
 * each value in order, with its character and entity references resolved. style_sheet_links scans
 * the instruction's data as pairs of a name and a quoted value. It passes each href through
 * with_references_resolved, which leaves any '&' that opens no recognised reference as written.
 */
#include <algorithm>
#include <cctype>
#include <optional>
#include <utility>

#include "platform/svg/css_internal.h"
#include "platform/svg/values_internal.h"
#include "platform/unicode/unicode.h"

namespace horavanta::platform::svg::detail {

namespace {

// A pseudo-attribute's value with its character and entity references
// resolved, as librsvg reads it.
std::string with_references_resolved(std::string_view text)
{
    // Only the five predefined XML entities are known; any other name leaves the '&' and what
    // follows it as written.
    static constexpr std::pair<std::string_view, char> named[] {
        { "amp", '&' }, { "lt", '<' }, { "gt", '>' }, { "quot", '"' }, { "apos", '\'' },
    };
    std::string out;
    out.reserve(text.size());
    for (std::size_t at = 0; at < text.size(); ++at) {
        // An '&' with no ';' anywhere after it is copied as a plain character, so "a&b" stays
        // "a&b".
        const std::size_t end = text[at] == '&' ? text.find(';', at) : std::string_view::npos;
        if (end == std::string_view::npos) {
            out += text[at];
            continue;
        }
        const std::string_view name = text.substr(at + 1, end - at - 1);
        std::optional<std::uint32_t> code;
        if (name.starts_with('#')) {
            const bool hex = name.size() > 1 && (name[1] == 'x' || name[1] == 'X');
            const std::string_view digits = name.substr(hex ? 2 : 1);
            std::uint32_t value = 0;
            // More than eight digits is refused before the loop, so the sum fits in 32 bits; any
            // digit outside the base makes the whole reference invalid.
            bool valid = !digits.empty() && digits.size() <= 8;
            for (const char digit : digits) {
                // Or-ing 0x20 folds 'A' to 'F' into lower case, so "&#x41;" gives 4·16 + 1 = 65.
                const int number = std::isdigit(static_cast<unsigned char>(digit)) != 0 ? digit - '0'
                    : hex && std::isxdigit(static_cast<unsigned char>(digit)) != 0 ? (digit | 0x20) - 'a' + 10
                                                                                    : -1;
                valid = valid && number >= 0;
                value = value * (hex ? 16 : 10) + static_cast<std::uint32_t>(std::max(number, 0));
            }
            // A value past the last Unicode code point, such as "&#x110000;", leaves the reference
            // as written.
            if (valid && value <= 0x10FFFF)
                code = value;
        } else {
            for (const auto& [entity, character] : named) {
                if (name == entity)
                    code = static_cast<unsigned char>(character);
            }
        }
        // Only the '&' is copied here; the scan goes on at the next character, so the name and ';'
        // follow as plain text.
        if (!code) {
            out += text[at];
            continue;
        }
        unicode::append_utf8(out, static_cast<char32_t>(*code));
        // Moves to the ';'; the loop's increment then steps past it.
        at = end;
    }
    return out;
}

}

std::vector<std::string> style_sheet_links(xml::Node instruction)
{
    if (instruction.kind() != xml::NodeKind::ProcessingInstruction || instruction.local_name() != "xml-stylesheet")
        return {};
    // Its data are written as attributes are. librsvg loads only a sheet
    // whose type is text/css and that is not an alternate; any counts here.
    std::vector<std::string> links;
    const std::string_view data = instruction.text();
    std::size_t at = 0;
    while (at < data.size()) {
        const std::size_t equals = data.find('=', at);
        if (equals == std::string_view::npos)
            break;
        const std::string_view name = trim(data.substr(at, equals - at));
        // The value opens at the first quote of either kind after '=' and closes at the next quote
        // of that same kind, so href='a"b' keeps the double quote.
        const std::size_t open = data.find_first_of("\"'", equals);
        if (open == std::string_view::npos)
            break;
        const std::size_t close = data.find(data[open], open + 1);
        // An unclosed quote takes the rest of the data as the value and ends the scan.
        const std::string_view value = data.substr(open + 1, std::min(close, data.size()) - open - 1);
        at = close == std::string_view::npos ? data.size() : close + 1;
        if (name == "href")
            links.push_back(with_references_resolved(value));
    }
    return links;
}

}
