/*
 * Builds byte strings for image-reading tests: a PNG cut off right after its header, an icon whose
 * only image lies far from its directory, and base64 data: URLs around any bytes. PNG chunks are
 * assembled by chunk, which frames the data with a big-endian length and a CRC-32 taken over the
 * type and the data.
 */
#include "platform/testing/image_fixtures.h"


namespace horavanta::platform::testing {

namespace {

std::uint32_t crc32(std::string_view bytes)
{
    // The CRC starts at all ones and is inverted at the end, as PNG's CRC-32 requires; 0xEDB88320
    // is that CRC's polynomial in bit-reversed order.
    std::uint32_t crc = 0xFFFFFFFFu;
    for (char c : bytes) {
        crc ^= static_cast<std::uint8_t>(c);
        // 0u - (crc & 1u) is all ones when the low bit is set and zero otherwise, so the
        // polynomial is xored in without a branch.
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

void append_big_endian(std::string& out, std::uint32_t value)
{
    // Most significant byte first, as PNG stores numbers: 0x01020304 appends 01 02 03 04.
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(static_cast<char>((value >> shift) & 0xFFu));
}

// A PNG chunk: length, type and data, and the CRC over type and data.
std::string chunk(std::string_view type, std::string_view data)
{
    std::string out;
    // The length counts only the data, not the type or the CRC, so chunk("IDAT", two bytes) is 4 +
    // 4 + 2 + 4 = 14 bytes.
    append_big_endian(out, static_cast<std::uint32_t>(data.size()));
    std::string body(type);
    body += data;
    out += body;
    append_big_endian(out, crc32(body));
    return out;
}

}

std::string png_header(std::uint32_t width, std::uint32_t height)
{
    std::string header;
    append_big_endian(header, width);
    append_big_endian(header, height);
    // Thirteen bytes of IHDR data in all: width and height as four bytes each, then five one-byte
    // fields.
    header += std::string("\x08\x00\x00\x00\x00", 5); // 8-bit grey, no interlace
    // The start of a zlib stream: readers learn the size before they need more.
    return std::string("\x89PNG\r\n\x1a\n", 8) + chunk("IHDR", header) + chunk("IDAT", std::string("\x78\x9c", 2));
}

std::string icon_with_distant_image()
{
    // One directory entry of 16 x 16 at 32 bits, 1064 bytes at 100,000.
    std::string icon("\x00\x00\x01\x00\x01\x00\x10\x10\x00\x00\x01\x00\x20\x00\x28\x04\x00\x00\xA0\x86\x01\x00", 22);
    // The 22 header bytes are padded with zeros to 101,064 bytes, so the 1064 bytes the entry
    // points at really lie inside the string.
    icon.resize(100'000 + 1064, '\0');
    return icon;
}

std::string base64_data_url(std::string_view mime, std::string_view bytes)
{
    constexpr std::string_view alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out = "data:" + std::string(mime) + ";base64,";
    // Each group of three bytes gives four characters, and a last group of one or two bytes pads
    // with '='. For "M" (0x4D) the group is 0x4D0000, the indices are 19 and 16, and the result is
    // "TQ==". Empty bytes give only the prefix.
    for (std::size_t at = 0; at < bytes.size(); at += 3) {
        std::uint32_t group = static_cast<std::uint8_t>(bytes[at]) << 16;
        if (at + 1 < bytes.size())
            group |= static_cast<std::uint32_t>(static_cast<std::uint8_t>(bytes[at + 1])) << 8;
        if (at + 2 < bytes.size())
            group |= static_cast<std::uint8_t>(bytes[at + 2]);
        out += alphabet[(group >> 18) & 63];
        out += alphabet[(group >> 12) & 63];
        out += at + 1 < bytes.size() ? alphabet[(group >> 6) & 63] : '=';
        out += at + 2 < bytes.size() ? alphabet[group & 63] : '=';
    }
    return out;
}

}
