// The size of a hive file's text as a save writes it.

#include "platform/registry/saved_size_internal.h"

#include <algorithm>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "platform/registry/hive_format.h"
#include "platform/registry/registry.h"

namespace horavanta::platform::registry::hive {
namespace {

// Feeds `bytes` to one SavedSize in pieces of `piece` bytes, the last one possibly shorter since
// substr clamps. `piece` must be nonzero or the loop never advances. For empty input add is never
// called, and total() alone gives the mark's 2.
std::uint64_t measure(std::string_view bytes, std::size_t piece)
{
    SavedSize saved;
    for (std::size_t offset = 0; offset < bytes.size(); offset += piece)
        saved.add(bytes.substr(offset, piece));
    return saved.total();
}

// The caller strips the two-byte mark first; the chars are reinterpreted as bytes for the decoder.
std::string utf8_of(std::string_view utf16le)
{
    return decode_utf16le(std::span(reinterpret_cast<const std::uint8_t*>(utf16le.data()), utf16le.size()));
}

// Swaps every pair of bytes, the mark included, so "\xff\xfe" becomes "\xfe\xff" and detect takes
// the text as big-endian. An odd last byte stays where it is.
std::string big_endian(std::string_view utf16le)
{
    std::string turned(utf16le);
    for (std::size_t i = 0; i + 1 < turned.size(); i += 2)
        std::swap(turned[i], turned[i + 1]);
    return turned;
}

// Removing every carriage return turns CRLF into LF, so the measure must add 2 back for each line
// feed.
std::string without_cr(std::string text)
{
    std::erase(text, '\r');
    return text;
}

// What a save writes is what the measure gives for the same text in any
// encoding and with either line end, in pieces of any size.
TEST(SavedSize, IsTheSizeOfTheTextAsASaveWritesIt)
{
    // The key name holds non-ASCII characters and "wide" holds a four-byte UTF-8 character, which
    // counts 4 in UTF-16, so surrogate pairs are covered.
    Hive hive;
    hive.keys.push_back({ "HKEY_CURRENT_USER\\Software\\Caf\xc3\xa9 \xe6\x97\xa5", {
        { "ascii", ValueType::String, string_value_data("plain") },
        { "wide", ValueType::String, string_value_data("\xe2\x82\xac \xf0\x9f\x95\x90 \xc3\xa9") },
        { "number", ValueType::Dword, dword_value_data(7) },
        { "bytes", ValueType::Binary, std::vector<std::uint8_t>(100, 0xab) },
    } });
    const std::string saved = format_hive(hive);
    // format_hive's output is the reference: UTF-16LE after a two-byte mark, which substr(2) drops
    // before decoding.
    const std::string body = utf8_of(std::string_view(saved).substr(2));
    const std::string utf16_lf = "\xff\xfe" + [&] {
        std::string out;
        // Walks two-byte units after the mark and skips each "\r\0" unit, leaving only bare line
        // feeds.
        for (std::size_t i = 2; i + 1 < saved.size(); i += 2)
            if (!(saved[i] == '\r' && saved[i + 1] == '\0'))
                out += saved.substr(i, 2);
        return out;
    }();
    struct Case {
        const char* what;
        std::string bytes;
    };
    const Case cases[] = {
        { "as saved", saved },
        { "UTF-16 big-endian", big_endian(saved) },
        { "UTF-16 with LF line ends", utf16_lf },
        { "UTF-8", body },
        { "UTF-8 with its mark", "\xef\xbb\xbf" + body },
        { "UTF-8 with LF line ends", without_cr(body) },
    };
    for (const Case& c : cases) {
        // Pieces of 1 and 2 split the mark; 3 is where add first detects; 7 splits UTF-16 units
        // and UTF-8 characters across pieces; the full size gives a single piece.
        for (std::size_t piece : { std::size_t { 1 }, std::size_t { 2 }, std::size_t { 3 }, std::size_t { 7 },
                 c.bytes.size() }) {
            EXPECT_EQ(measure(c.bytes, piece), saved.size()) << c.what << ", pieces of " << piece;
        }
    }
}

// Malformed bytes count as the reader decodes them, whatever the pieces;
// the measure so far never passes the whole.
TEST(SavedSize, MalformedBytesCountAsTheReaderDecodesThem)
{
    struct Case {
        const char* what;
        std::string bytes;
        std::uint64_t size;
    };
    // Worked sizes: "" is the mark's 2; "caf\xe9" is 2 + 3×2 + 2 for the replacement character =
    // 10; "a\n" is 2 + 2 + 2 for the added CR + 2 = 8; in "\xff\xfe" "a" the mark unit counts 2
    // and the odd byte is dropped.
    const Case cases[] = {
        { "nothing: a save's mark", "", 2 },
        { "one byte", "a", 4 },
        { "a Latin-1 byte", "caf\xe9", 10 },
        { "a character cut short at the end", "ab\xe2\x82", 8 },
        { "a lone continuation byte", "\x80" "a", 6 },
        { "an odd last byte of UTF-16", "\xff\xfe" "a", 2 },
        { "a line feed after a carriage return", "a\r\n", 8 },
        { "a bare line feed", "a\n", 8 },
    };
    for (const Case& c : cases) {
        // The max with 1 keeps the piece nonzero for the empty case, so its loop ends.
        for (std::size_t piece : { std::size_t { 1 }, std::size_t { 2 }, std::max<std::size_t>(c.bytes.size(), 1) }) {
            SavedSize saved;
            std::uint64_t most = 0;
            for (std::size_t offset = 0; offset < c.bytes.size(); offset += piece) {
                saved.add(std::string_view(c.bytes).substr(offset, piece));
                // so_far is sampled after every piece to check the header's promise that it never
                // passes total().
                most = std::max(most, saved.so_far());
            }
            const std::uint64_t total = saved.total();
            EXPECT_EQ(total, c.size) << c.what << ", pieces of " << piece;
            EXPECT_LE(most, total) << c.what << ", pieces of " << piece;
        }
    }
}

}
}
