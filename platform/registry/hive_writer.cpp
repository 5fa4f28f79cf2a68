// The registry editor's export form of a hive.

#include <iterator>
#include <optional>
#include <span>

#include <fmt/format.h>

#include "platform/registry/hive_format.h"
#include "platform/unicode/unicode.h"

namespace horavanta::platform::registry::hive {

namespace {

// The quoted form; the editor reads \n and \r back as line breaks.
void append_quoted(std::string& out, std::string_view text)
{
    out += '"';
    for (char c : text) {
        switch (c) {
        case '\\': out += "\\\\"; break;
        case '"': out += "\\\""; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        default: out += c;
        }
    }
    out += '"';
}

// The text of a REG_SZ when the quoted form gives back exactly these bytes:
// one terminating NUL, no other NUL, well-formed UTF-16.
std::optional<std::string> quotable_string(const Value& value)
{
    if (value.type != ValueType::String || value.data.size() < 2 || value.data.size() % 2 != 0)
        return std::nullopt;
    std::string text = decode_utf16le(std::span(value.data).first(value.data.size() - 2));
    if (text.find('\0') != std::string::npos)
        return std::nullopt;
    if (string_value_data(text) != value.data)
        return std::nullopt;
    return text;
}

// Columns as the editor counts them: UTF-16 units.
std::size_t columns(std::string_view utf8)
{
    std::size_t count = 0;
    for (std::size_t offset = 0; offset < utf8.size();) {
        auto decoded = unicode::decode_next(utf8, offset);
        count += decoded.code_point >= 0x10000 ? 2 : 1;
        offset += decoded.length;
    }
    return count;
}

// Hex data wrapped as the editor exports them: after a byte and its comma
// that end past column 76 the line goes on after a backslash, on the next
// one after two blanks. A line so holds at most 80 columns, unless the
// value's name alone fills it.
void append_hex(std::string& out, std::size_t column, const std::vector<std::uint8_t>& data)
{
    constexpr std::string_view digits = "0123456789abcdef";
    for (std::size_t i = 0; i < data.size(); ++i) {
        out += digits[data[i] >> 4];
        out += digits[data[i] & 0xf];
        column += 2;
        if (i + 1 == data.size())
            break;
        out += ',';
        column += 1;
        if (column > 76) {
            out += "\\\r\n  ";
            column = 2;
        }
    }
}

void append_value(std::string& out, const Value& value)
{
    std::size_t line_start = out.size();
    if (value.name.empty())
        out += '@';
    else
        append_quoted(out, value.name);
    out += '=';
    if (auto text = quotable_string(value)) {
        append_quoted(out, *text);
    } else if (value.type == ValueType::Dword && value.data.size() == 4) {
        std::uint32_t v = value.data[0] | (value.data[1] << 8) | (value.data[2] << 16)
            | (static_cast<std::uint32_t>(value.data[3]) << 24);
        fmt::format_to(std::back_inserter(out), "dword:{:08x}", v);
    } else {
        if (value.type == ValueType::Binary)
            out += "hex:";
        else
            fmt::format_to(std::back_inserter(out), "hex({:x}):", static_cast<std::uint32_t>(value.type));
        append_hex(out, columns(std::string_view(out).substr(line_start)), value.data);
    }
    out += "\r\n";
}

}

void format_hive(const Hive& hive, const std::function<void(std::string_view)>& sink)
{
    // Lines gather as UTF-8 and leave as UTF-16 some 64 KB at a time.
    constexpr std::size_t piece = 32768;
    std::string text;
    std::string bytes = "\xff\xfe";
    auto hand_on = [&](bool last) {
        if (text.size() < piece && !last)
            return;
        append_utf16le(bytes, text);
        sink(bytes);
        text.clear();
        bytes.clear();
    };
    text += HEADER;
    text += "\r\n\r\n";
    for (const KeySection& key : hive.keys) {
        text += '[';
        text += key.path;
        text += "]\r\n";
        for (const Value& value : key.values) {
            append_value(text, value);
            hand_on(false);
        }
        text += "\r\n";
        hand_on(false);
    }
    hand_on(true);
}

std::string format_hive(const Hive& hive)
{
    std::string out;
    format_hive(hive, [&](std::string_view bytes) { out += bytes; });
    return out;
}

}
