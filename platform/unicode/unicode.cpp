/*
 * Converts between UTF-8, UTF-16 and code points and answers character questions about UTF-8 text.
 * Every reader (decode_utf8, trim, split) loops over decode_next and advances by the length it
 * reports. Every writer goes through append_utf8 or append_utf16, which turn surrogates and values
 * past U+10FFFF into U+FFFD. Case mapping decodes the whole text, maps it in one call, then
 * re-encodes it. The character predicates answer ASCII themselves and ask character_data for the
 * rest.
 */
#include "platform/unicode/unicode.h"

#include "platform/unicode/character_data.h"

namespace horavanta::platform::unicode {

namespace {

constexpr char32_t replacement_character = 0xFFFD;

// Continuation bytes have the form 10xxxxxx; for example 0xA9 & 0xC0 is 0x80.
bool is_continuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

// The whole text goes to character_data in one call, so a mapping can depend on neighbouring
// characters, as final sigma does. Reserving the input size is only a first guess, because
// mappings such as ß to SS make the text longer.
std::string map_case(std::string_view utf8, character_data::Case target)
{
    std::string out;
    out.reserve(utf8.size());
    for (char32_t c : character_data::map_case(decode_utf8(utf8), target))
        append_utf8(out, c);
    return out;
}

}

DecodedChar decode_next(std::string_view utf8, std::size_t offset)
{
    // Length 0 marks the end of the text. Every other path consumes at least one byte, so a loop
    // that adds the length always moves forward.
    if (offset >= utf8.size())
        return {};
    auto byte = [&](std::size_t i) { return static_cast<unsigned char>(utf8[offset + i]); };
    std::size_t available = utf8.size() - offset;
    unsigned char lead = byte(0);
    if (lead < 0x80)
        return { lead, 1 };

    std::size_t needed = 0;
    char32_t code_point = 0;
    // The accepted range of the second byte excludes overlong forms,
    // surrogates and values past U+10FFFF (Unicode table 3-7).
    unsigned char second_low = 0x80, second_high = 0xBF;
    // C0 and C1 could only start overlong forms, and F5 to FF would go past U+10FFFF, so these
    // leads reach the else branch. For example, C2 A9 gives (0x02 << 6) | 0x29 = 0xA9.
    if (lead >= 0xC2 && lead <= 0xDF) {
        needed = 1;
        code_point = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        needed = 2;
        code_point = lead & 0x0F;
        // With E0, a second byte of A0 or more keeps out three-byte forms of code points below
        // U+0800. With ED, a second byte of 9F or less keeps out the surrogates.
        if (lead == 0xE0)
            second_low = 0xA0;
        if (lead == 0xED)
            second_high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        needed = 3;
        code_point = lead & 0x07;
        // With F0, a second byte of 90 or more keeps out code points below U+10000. With F4, a
        // second byte of 8F or less stops at U+10FFFF.
        if (lead == 0xF0)
            second_low = 0x90;
        if (lead == 0xF4)
            second_high = 0x8F;
    } else {
        return { replacement_character, 1 };
    }

    for (std::size_t i = 1; i <= needed; ++i) {
        // A sequence cut short at the end becomes one U+FFFD covering the bytes read so far; for
        // example, E2 82 at the end gives length 2.
        if (i >= available)
            return { replacement_character, i };
        unsigned char next = byte(i);
        bool valid = i == 1 ? (next >= second_low && next <= second_high) : is_continuation(next);
        // The rejected byte is not consumed, so the caller reads it again as a possible lead. For
        // example, in E2 82 'z' the 'z' is kept, and in E0 80 the 80 gives a second U+FFFD.
        if (!valid)
            return { replacement_character, i };
        code_point = (code_point << 6) | (next & 0x3F);
    }
    // For example, E2 82 AC: 0x2, then 0x82, then (0x82 << 6) | 0x2C = 0x20AC, with length 3.
    return { code_point, needed + 1 };
}

std::u32string decode_utf8(std::string_view utf8)
{
    std::u32string out;
    // The output never has more code points than the input has bytes.
    out.reserve(utf8.size());
    for (std::size_t offset = 0; offset < utf8.size();) {
        auto decoded = decode_next(utf8, offset);
        out.push_back(decoded.code_point);
        offset += decoded.length;
    }
    return out;
}

void append_utf8(std::string& out, char32_t c)
{
    if ((c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF)
        c = replacement_character;
    if (c < 0x80) {
        out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (c >> 6)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (c >> 12)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
        // Because c is at most 0x10FFFF, c >> 18 is at most 4, so the lead byte is at most F4.
        out.push_back(static_cast<char>(0xF0 | (c >> 18)));
        out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
}

std::string utf16_to_utf8(std::u16string_view utf16)
{
    std::string out;
    out.reserve(utf16.size());
    for (std::size_t i = 0; i < utf16.size(); ++i) {
        char32_t c = utf16[i];
        bool high = c >= 0xD800 && c <= 0xDBFF;
        if (high && i + 1 < utf16.size() && utf16[i + 1] >= 0xDC00 && utf16[i + 1] <= 0xDFFF) {
            // For example, D83D DD50 gives 0x10000 + (0x3D << 10) + 0x150 = 0x1F550.
            c = 0x10000 + ((c - 0xD800) << 10) + (utf16[i + 1] - 0xDC00);
            ++i;
        }
        append_utf8(out, c); // a surrogate left alone comes out as U+FFFD
    }
    return out;
}

void append_utf16(std::u16string& out, char32_t c)
{
    if ((c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF)
        c = replacement_character;
    // For example, 0x1F550 - 0x10000 = 0xF550, which gives D800 + 0x3D = D83D and DC00 + 0x150 =
    // DD50.
    if (c >= 0x10000) {
        c -= 0x10000;
        out.push_back(static_cast<char16_t>(0xD800 + (c >> 10)));
        out.push_back(static_cast<char16_t>(0xDC00 + (c & 0x3FF)));
    } else {
        out.push_back(static_cast<char16_t>(c));
    }
}

std::u16string utf8_to_utf16(std::string_view utf8)
{
    std::u16string out;
    out.reserve(utf8.size());
    for (char32_t c : decode_utf8(utf8))
        append_utf16(out, c);
    return out;
}

bool is_white_space(char32_t code_point)
{
    // ASCII first: formulas and option texts are almost all ASCII.
    if (code_point < 0x80)
        return code_point == U' ' || (code_point >= 0x09 && code_point <= 0x0D);
    return character_data::is_white_space(code_point);
}

// In one forward pass, begin is the offset of the first code point that is not white space, and
// end is the offset just after the last one. U+FFFD from malformed bytes counts as content.
std::string_view trim_white_space(std::string_view utf8)
{
    std::size_t begin = 0;
    std::size_t end = 0;
    bool seen_content = false;
    for (std::size_t offset = 0; offset < utf8.size();) {
        auto decoded = decode_next(utf8, offset);
        if (!is_white_space(decoded.code_point)) {
            if (!seen_content)
                begin = offset;
            seen_content = true;
            end = offset + decoded.length;
        }
        offset += decoded.length;
    }
    // An empty or all-blank text gives an empty view at the end of the input.
    if (!seen_content)
        return utf8.substr(utf8.size());
    return utf8.substr(begin, end - begin);
}

std::vector<std::string_view> split_white_space(std::string_view utf8)
{
    std::vector<std::string_view> pieces;
    std::size_t piece_start = 0;
    bool in_piece = false;
    for (std::size_t offset = 0; offset < utf8.size();) {
        auto decoded = decode_next(utf8, offset);
        bool white = is_white_space(decoded.code_point);
        // A piece ends at the first white space after it.
        if (white && in_piece) {
            pieces.push_back(utf8.substr(piece_start, offset - piece_start));
            in_piece = false;
        } else if (!white && !in_piece) {
            piece_start = offset;
            in_piece = true;
        }
        offset += decoded.length;
    }
    // A piece still open at the end runs to the end of the text.
    if (in_piece)
        pieces.push_back(utf8.substr(piece_start));
    return pieces;
}

std::string to_lowercase(std::string_view utf8) { return map_case(utf8, character_data::Case::Lower); }

std::string to_uppercase(std::string_view utf8) { return map_case(utf8, character_data::Case::Upper); }

bool is_grapheme_extend(char32_t code_point)
{
    if (code_point < 0x80)
        return false;
    return character_data::is_grapheme_extend(code_point);
}

bool is_printable(char32_t code_point)
{
    if (code_point < 0x80)
        return code_point >= 0x20 && code_point < 0x7F;
    // Values past U+10FFFF are not code points, so they are rejected before the table lookup.
    if (code_point > 0x10FFFF)
        return false;
    return character_data::has_printable_category(code_point);
}

}
