/*
 * Decodes a data: URL into a lowercased media type and its bytes, and finds such URLs wherever
 * they are written in a sheet or a value. decode_data_url cuts off any fragment and splits the
 * rest at the first comma into a header of ';'-separated fields and a body. It percent-decodes the
 * body, then base64-decodes it when a field reads base64. data_urls_in finds each "data:" that
 * does not end a longer word and ends the URL where the character that opens it closes it.
 */
#include <algorithm>
#include <array>
#include <cctype>
#include <cstdint>

#include "platform/base/ascii.h"
#include "platform/svg/images_internal.h"
#include "platform/svg/values_internal.h"

namespace horavanta::platform::svg::detail {

namespace {

bool starts_with_data(std::string_view text) { return text.size() >= 5 && equals_ignoring_case(text.substr(0, 5), "data:"); }

// "%xx" decoded; a '%' without two hex digits stays as it is.
std::string percent_decoded(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Both hex digits must be present: the "%2" at the end of "a%2" stays as written.
        if (text[i] == '%' && i + 2 < text.size() && hex_digit(text[i + 1]) >= 0 && hex_digit(text[i + 2]) >= 0) {
            out.push_back(static_cast<char>(hex_digit(text[i + 1]) * 16 + hex_digit(text[i + 2])));
            i += 2;
        } else {
            out.push_back(text[i]);
        }
    }
    return out;
}

// Each byte maps to its 6-bit value in the standard alphabet and every other byte to -1, built at
// compile time.
constexpr std::array<std::int8_t, 256> base64_values = [] {
    std::array<std::int8_t, 256> values {};
    values.fill(-1);
    constexpr std::string_view alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    for (std::size_t i = 0; i < alphabet.size(); ++i)
        values[static_cast<unsigned char>(alphabet[i])] = static_cast<std::int8_t>(i);
    return values;
}();

// Every character outside the alphabet (padding too) is skipped, and a
// last group of one character is dropped.
std::string base64_decoded(std::string_view text)
{
    std::string out;
    out.reserve(text.size() / 4 * 3 + 3);
    std::uint32_t group = 0;
    int held = 0;
    for (char c : text) {
        const std::int8_t value = base64_values[static_cast<unsigned char>(c)];
        if (value < 0)
            continue;
        // Four characters fill 24 bits, which become three bytes from the top down.
        group = (group << 6) | static_cast<std::uint32_t>(value);
        if (++held == 4) {
            out.push_back(static_cast<char>(group >> 16));
            out.push_back(static_cast<char>(group >> 8));
            out.push_back(static_cast<char>(group));
            group = 0;
            held = 0;
        }
    }
    // Three leftover characters hold 18 bits, whose top 16 give two bytes; two hold 12 bits, whose
    // top 8 give one. For "aGVsbG8", "aGVs" gives "hel" and the leftover "bG8" gives "lo".
    if (held == 3) {
        out.push_back(static_cast<char>(group >> 10));
        out.push_back(static_cast<char>(group >> 2));
    } else if (held == 2) {
        out.push_back(static_cast<char>(group >> 4));
    }
    return out;
}

}

std::optional<DataUrl> decode_data_url(std::string_view url)
{
    url = trim(url);
    if (!starts_with_data(url))
        return std::nullopt;
    url.remove_prefix(5);
    // The fragment is cut before the comma is sought, so "data:text/css,.a{}#fragment" gives
    // ".a{}".
    url = url.substr(0, url.find('#'));
    const auto comma = url.find(',');
    // Without a comma librsvg takes nothing; the bytes are then empty here.
    const std::string_view header = url.substr(0, comma);
    const std::string_view body = comma == std::string_view::npos ? std::string_view {} : url.substr(comma + 1);

    DataUrl decoded;
    bool base64 = false;
    std::size_t start = 0;
    // Looping while start is at most the size reads the empty field after a trailing ';'. An empty
    // header gives one empty field, which becomes an empty media type.
    for (std::size_t part = 0; start <= header.size(); ++part) {
        const auto end = std::min(header.find(';', start), header.size());
        const std::string field = lowered(trim(header.substr(start, end - start)));
        if (part == 0)
            decoded.mime = field;
        else if (field == "base64")
            base64 = true;
        start = end + 1;
    }
    // Percent-decoding comes first, so an escape inside base64 text counts: "aGV%73bG8=" decodes
    // as "aGVsbG8=".
    std::string bytes = percent_decoded(body);
    decoded.bytes = base64 ? base64_decoded(bytes) : std::move(bytes);
    return decoded;
}

std::vector<std::string_view> data_urls_in(std::string_view text)
{
    std::vector<std::string_view> urls;
    for (std::size_t at = 0; at + 5 <= text.size(); ++at) {
        if (lower(text[at]) != 'd' || !starts_with_data(text.substr(at)))
            continue;
        // "metadata:" holds no URL.
        if (at > 0 && (std::isalnum(static_cast<unsigned char>(text[at - 1])) || text[at - 1] == '-'))
            continue;
        // What opens the URL closes it.
        std::size_t before = at;
        while (before > 0 && is_space(text[before - 1]))
            --before;
        // The character before any white space in front of the URL decides its end: a quote ends
        // it at the same quote and '(' at ')'. Anything else ends it at white space, a quote or
        // ')'.
        const char opener = before > 0 ? text[before - 1] : '\0';
        std::size_t end = at;
        if (opener == '"' || opener == '\'') {
            end = text.find(opener, at);
        } else if (opener == '(') {
            end = text.find(')', at);
        } else {
            while (end < text.size() && !is_space(text[end]) && text[end] != '"' && text[end] != '\''
                && text[end] != ')')
                ++end;
        }
        // Unclosed, the URL runs to the end of the text.
        if (end == std::string_view::npos)
            end = text.size();
        urls.push_back(text.substr(at, end - at));
        // The next pass starts at the character that ended the URL, so a URL is never scanned
        // again from inside.
        at = end == at ? at : end - 1;
    }
    return urls;
}

}
