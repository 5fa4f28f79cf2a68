/*
 * Converts between the registry editor's export form and plain text for tests. export_text accepts
 * only UTF-16LE bytes that start with the mark, have an even length and have a carriage return
 * before every line feed; it then turns each CRLF into LF. export_bytes does the reverse.
 */
#include "platform/registry/testing/export_form.h"

#include <cstdint>
#include <span>

#include "platform/registry/registry.h"

namespace horavanta::platform::registry::testing {

std::string export_text(std::string_view bytes)
{
    if (!bytes.starts_with("\xff\xfe"))
        return "<no UTF-16LE byte-order mark>";
    // The length is checked with the mark included; the mark's two bytes keep the parity.
    if (bytes.size() % 2 != 0)
        return "<an odd number of bytes>";
    bytes.remove_prefix(2);
    std::string text = decode_utf16le(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
    std::string out;
    out.reserve(text.size());
    // A byte scan works on the UTF-8 text because CR and LF bytes never occur inside a multi-byte
    // sequence.
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\n')
            return "<a line feed without a carriage return>";
        // A carriage return without a following line feed is kept as it is.
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
            out += '\n';
            ++i;
            continue;
        }
        out += text[i];
    }
    return out;
}

std::string export_bytes(std::string_view text)
{
    std::string crlf;
    for (char c : text) {
        // The input is taken to have LF line ends only.
        if (c == '\n')
            crlf += '\r';
        crlf += c;
    }
    std::string bytes = "\xff\xfe";
    append_utf16le(bytes, crlf);
    return bytes;
}

}
