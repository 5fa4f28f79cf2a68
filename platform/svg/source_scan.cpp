/*
 * Scans SVG source text with expat in namespace-aware mode and records three things: the root's
 * start-tag range, the local name of the first element carrying each id, and the byte ranges of
 * hidden subtrees. A subtree is hidden when it is a metadata element or its namespace differs from
 * the root's. The start and end handlers share one ScanState: a stack of open start-tag ends whose
 * size is the current depth, plus the depth and start offset of the hidden subtree being skipped.
 * without_ranges cuts such ranges out of the text, and scan_tag_attributes splits a single start
 * tag by hand.
 */
#include "platform/svg/source_scan.h"

#include <climits>
#include <memory>

#include <expat.h>

namespace horavanta::platform::svg::detail {

namespace {

// Expat reports each name as namespace URI, this byte, then local name; a name without it has no
// namespace.
constexpr char namespace_separator = '\x01';

struct ParserDeleter {
    void operator()(XML_Parser parser) const { XML_ParserFree(parser); }
};

struct ScanState {
    XML_Parser parser { nullptr };
    SourceScan scan;
    bool seen_root { false };
    std::string root_namespace;
    // Start-tag ends of the open elements; the depth at which a hidden
    // element opened, or 0.
    std::vector<std::size_t> open_tag_ends;
    std::size_t hidden_depth { 0 };
    std::size_t hidden_begin { 0 };
};

std::string_view namespace_of(std::string_view name)
{
    const auto separator = name.find(namespace_separator);
    return separator == std::string_view::npos ? std::string_view {} : name.substr(0, separator);
}

std::string_view local_of(std::string_view name)
{
    const auto separator = name.find(namespace_separator);
    return separator == std::string_view::npos ? name : name.substr(separator + 1);
}

void XMLCALL on_start(void* data, const XML_Char* name, const XML_Char** attributes)
{
    auto& state = *static_cast<ScanState*>(data);
    const auto begin = static_cast<std::size_t>(XML_GetCurrentByteIndex(state.parser));
    const auto end = begin + static_cast<std::size_t>(XML_GetCurrentByteCount(state.parser));
    // Pushed before the hidden check so the stack size is this element's depth, the root being 1.
    state.open_tag_ends.push_back(end);
    const std::string_view qualified = name;

    if (!state.seen_root) {
        state.seen_root = true;
        state.scan.root_tag = { begin, end };
        state.root_namespace = std::string(namespace_of(qualified));
    } else if (state.hidden_depth == 0
        && (namespace_of(qualified) != state.root_namespace || local_of(qualified) == "metadata")) {
        state.hidden_depth = state.open_tag_ends.size();
        state.hidden_begin = begin;
    }
    // Ids in hidden subtrees, the hidden element's own included, are not recorded.
    if (state.hidden_depth != 0)
        return;
    // Expat passes attributes as alternating name and value, ended by a null name.
    for (std::size_t index = 0; attributes[index] != nullptr; index += 2) {
        if (std::string_view(attributes[index]) == "id") {
            // try_emplace keeps the first element of a duplicated id.
            state.scan.element_names.try_emplace(attributes[index + 1], std::string(local_of(qualified)));
            break;
        }
    }
}

void XMLCALL on_end(void* data, const XML_Char*)
{
    auto& state = *static_cast<ScanState*>(data);
    const auto count = static_cast<std::size_t>(XML_GetCurrentByteCount(state.parser));
    // An empty-element tag has no end event of its own: it ends with its start tag.
    const std::size_t end = count == 0 ? state.open_tag_ends.back()
                                       : static_cast<std::size_t>(XML_GetCurrentByteIndex(state.parser)) + count;
    // The stack still holds the closing element here, so equality means the hidden subtree's
    // outermost element is ending.
    if (state.hidden_depth == state.open_tag_ends.size()) {
        state.scan.hidden.push_back({ state.hidden_begin, end });
        state.hidden_depth = 0;
    }
    state.open_tag_ends.pop_back();
}

}

std::optional<SourceScan> scan_source(std::string_view text)
{
    const std::unique_ptr<XML_ParserStruct, ParserDeleter> parser(XML_ParserCreateNS(nullptr, namespace_separator));
    if (!parser)
        return std::nullopt;
    ScanState state;
    state.parser = parser.get();
    XML_SetUserData(parser.get(), &state);
    XML_SetElementHandler(parser.get(), on_start, on_end);

    // XML_Parse takes an int length, so the text goes in chunks that fit one. The do-while still
    // makes one final call for empty text, which then fails with no root.
    constexpr std::size_t chunk = INT_MAX / 2;
    std::size_t offset = 0;
    do {
        const std::size_t length = std::min(chunk, text.size() - offset);
        // The final flag lets expat report elements left unclosed.
        const bool last = offset + length == text.size();
        if (XML_Parse(parser.get(), text.data() + offset, static_cast<int>(length), last) != XML_STATUS_OK)
            return std::nullopt;
        offset += length;
    } while (offset < text.size());
    if (!state.seen_root)
        return std::nullopt;
    return std::move(state.scan);
}

std::string without_ranges(std::string_view text, const std::vector<ByteRange>& ranges)
{
    std::string result;
    result.reserve(text.size());
    std::size_t position = 0;
    for (const auto& range : ranges) {
        // Positions reported inside entity expansions need not be real
        // offsets: a range that does not fit is kept, not cut.
        if (range.begin < position || range.end < range.begin || range.end > text.size())
            continue;
        result.append(text.substr(position, range.begin - position));
        position = range.end;
    }
    result.append(text.substr(position));
    return result;
}

std::vector<TagAttribute> scan_tag_attributes(std::string_view tag)
{
    const auto is_space = [](char character) {
        return character == ' ' || character == '\t' || character == '\n' || character == '\r';
    };
    std::vector<TagAttribute> attributes;
    // Starts past '<' and skips the element name.
    std::size_t position = 1;
    while (position < tag.size() && !is_space(tag[position]) && tag[position] != '>' && tag[position] != '/')
        ++position;
    while (position < tag.size()) {
        while (position < tag.size() && is_space(tag[position]))
            ++position;
        if (position >= tag.size() || tag[position] == '>' || tag[position] == '/')
            break;
        const std::size_t name_begin = position;
        while (position < tag.size() && tag[position] != '=' && !is_space(tag[position]))
            ++position;
        const std::size_t name_end = position;
        // Steps over '=' and spaces to the opening quote.
        while (position < tag.size() && tag[position] != '"' && tag[position] != '\'')
            ++position;
        if (position >= tag.size())
            break;
        const char quote = tag[position];
        const std::size_t value_begin = position + 1;
        // XML values cannot hold their own quote unescaped, so the next matching quote closes the
        // value.
        const std::size_t value_end = tag.find(quote, value_begin);
        if (value_end == std::string_view::npos)
            break;
        attributes.push_back({ tag.substr(name_begin, name_end - name_begin),
            tag.substr(value_begin, value_end - value_begin), { name_begin, value_end + 1 } });
        position = value_end + 1;
    }
    return attributes;
}

}
