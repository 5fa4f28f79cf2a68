/*
 * Turns system error codes into a not-found test and readable messages, and builds and reads the
 * bytes that registry values hold. set_dword and set_string encode their value as little-endian
 * bytes and pass them to set_value with the matching type. Text moves between UTF-8 and UTF-16LE
 * in two passes: one measures the exact size and the next writes into it. The size counted in the
 * first pass must therefore match what the second one writes.
 */
#include "platform/registry/registry.h"

#include <fmt/format.h>

#include "platform/unicode/unicode.h"

namespace horavanta::platform::registry {

// True just for the five codes that name a missing file, path, drive or network place; access
// denied and every other code count as other failures.
bool means_not_found(SystemError error)
{
    switch (error.code) {
    case error_code::file_not_found:
    case error_code::path_not_found:
    case error_code::invalid_drive:
    case error_code::bad_net_path:
    case error_code::bad_net_name:
        return true;
    default:
        return false;
    }
}

// A code in the table gives its text with the number, as "Access is denied (error 5)" when the
// code is 5; any other code gives just "System error N".
std::string describe_error(SystemError error)
{
    std::string_view text;
    switch (error.code) {
    case 0: text = "The operation completed successfully"; break;
    case error_code::file_not_found: text = "The system cannot find the file specified"; break;
    case error_code::path_not_found: text = "The system cannot find the path specified"; break;
    case error_code::access_denied: text = "Access is denied"; break;
    case error_code::invalid_drive: text = "The system cannot find the drive specified"; break;
    case error_code::write_fault: text = "The system cannot write to the specified device"; break;
    case error_code::bad_net_path: text = "The network path was not found"; break;
    case error_code::bad_net_name: text = "The network name cannot be found"; break;
    case error_code::invalid_parameter: text = "The parameter is incorrect"; break;
    case error_code::disk_full: text = "There is not enough space on the disk"; break;
    case error_code::bad_file_type: text = "The file type being saved or retrieved has been blocked"; break;
    case error_code::file_too_large: text = "The file size exceeds the limit allowed and cannot be saved"; break;
    case error_code::more_data: text = "More data is available"; break;
    case error_code::registry_corrupt: text = "The configuration registry database is corrupt"; break;
    case error_code::registry_io_failed: text = "An I/O operation initiated by the registry failed unrecoverably"; break;
    default: return fmt::format("System error {}", error.code);
    }
    return fmt::format("{} (error {})", text, error.code);
}

Status<SystemError> set_dword(const Key& key, std::string_view name, std::uint32_t value)
{
    return set_value(key, name, ValueType::Dword, dword_value_data(value));
}

Status<SystemError> set_string(const Key& key, std::string_view name, std::string_view text)
{
    return set_value(key, name, ValueType::String, string_value_data(text));
}

namespace {

// The exact length first, then the units through a pointer: a large hive
// is written in one pass, not byte by byte. Most registry text is ASCII, and
// those bytes skip the decoder.
template<typename Bytes>
void append_utf16le_to(Bytes& out, std::string_view text)
{
    // Counts UTF-16 units: an ASCII byte is one unit, and a code point at or above U+10000 is two,
    // written as a surrogate pair.
    std::size_t units = 0;
    for (std::size_t offset = 0; offset < text.size();) {
        if (static_cast<unsigned char>(text[offset]) < 0x80) {
            ++units;
            ++offset;
            continue;
        }
        auto decoded = unicode::decode_next(text, offset);
        offset += decoded.length;
        units += decoded.code_point >= 0x10000 ? 2 : 1;
    }
    std::size_t start = out.size();
    out.resize(start + units * 2);
    // The pointer is taken after the resize, because the resize can move the buffer.
    auto* write = reinterpret_cast<unsigned char*>(out.data()) + start;
    // Writes one unit, low byte first.
    auto put = [&](char32_t unit) {
        *write++ = static_cast<unsigned char>(unit & 0xff);
        *write++ = static_cast<unsigned char>(unit >> 8);
    };
    for (std::size_t offset = 0; offset < text.size();) {
        auto lead = static_cast<unsigned char>(text[offset]);
        if (lead < 0x80) {
            *write++ = lead;
            *write++ = 0;
            ++offset;
            continue;
        }
        auto decoded = unicode::decode_next(text, offset);
        offset += decoded.length;
        char32_t code_point = decoded.code_point;
        if (code_point >= 0x10000) {
            // Example: U+1F600 less 0x10000 is 0xF600; its top ten bits, 0x3D, give 0xD83D, and
            // its low ten bits, 0x200, give 0xDE00.
            code_point -= 0x10000;
            put(0xd800 + (code_point >> 10));
            put(0xdc00 + (code_point & 0x3ff));
        } else {
            put(code_point);
        }
    }
}

}

void append_utf16le(std::vector<std::uint8_t>& out, std::string_view text) { append_utf16le_to(out, text); }

void append_utf16le(std::string& out, std::string_view text) { append_utf16le_to(out, text); }

std::vector<std::uint8_t> string_value_data(std::string_view text)
{
    std::vector<std::uint8_t> data;
    // Enough room for any text, since each UTF-8 byte yields at most two bytes of UTF-16.
    data.reserve(text.size() * 2 + 2);
    append_utf16le(data, text);
    // The two zero bytes are the terminating NUL unit: "ab" gives 61 00 62 00 00 00, and empty
    // text gives just the two zeros.
    data.push_back(0);
    data.push_back(0);
    return data;
}

std::vector<std::uint8_t> dword_value_data(std::uint32_t value)
{
    // Least significant byte first: 0x12345678 gives 78 56 34 12.
    return { static_cast<std::uint8_t>(value), static_cast<std::uint8_t>(value >> 8),
        static_cast<std::uint8_t>(value >> 16), static_cast<std::uint8_t>(value >> 24) };
}

std::string decode_utf16le(std::span<const std::uint8_t> data)
{
    // An odd trailing byte makes no unit and is dropped.
    std::size_t count = data.size() / 2;
    auto unit_at = [&](std::size_t i) { return static_cast<char16_t>(data[2 * i] | (data[2 * i + 1] << 8)); };
    auto is_high = [](char16_t unit) { return unit >= 0xd800 && unit <= 0xdbff; };
    auto is_low = [](char16_t unit) { return unit >= 0xdc00 && unit <= 0xdfff; };
    // The exact length first, so that the text of a large hive takes no
    // room it does not fill.
    std::size_t length = 0;
    for (std::size_t i = 0; i < count; ++i) {
        char16_t unit = unit_at(i);
        // UTF-8 length per unit: one byte below 0x80, two below 0x800, four for a surrogate pair
        // and three otherwise.
        if (unit < 0x80) {
            length += 1;
        } else if (unit < 0x800) {
            length += 2;
        } else if (is_high(unit) && i + 1 < count && is_low(unit_at(i + 1))) {
            length += 4;
            ++i;
        } else {
            length += 3; // U+FFFD for an unpaired surrogate
        }
    }
    std::string text;
    text.reserve(length);
    for (std::size_t i = 0; i < count; ++i) {
        char16_t unit = unit_at(i);
        if (unit < 0x80) {
            text.push_back(static_cast<char>(unit));
        } else if (is_high(unit) && i + 1 < count && is_low(unit_at(i + 1))) {
            // Example: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200, which is U+1F600.
            unicode::append_utf8(text, 0x10000 + ((char32_t(unit) - 0xd800) << 10) + (char32_t(unit_at(i + 1)) - 0xdc00));
            ++i;
        } else {
            // An unpaired surrogate becomes U+FFFD there.
            unicode::append_utf8(text, unit);
        }
    }
    return text;
}

}
