/*
 * Tests that format_hive writes a Hive in the registry editor's export form and that parse_hive
 * reads such files back, whether whole or pulled through a ByteSource a few bytes at a time. The
 * cases cover round trips, every byte encoding and line end, headers that are refused, bad lines
 * skipped with a LineNote, deletions of keys and values, the depth limit, the cap on notes, the
 * name index of large keys, the only_key filter and the older REGEDIT4 form. The helpers bytes and
 * dword build expected data. The helper describe turns notes into readable failure messages.
 */
#include "platform/registry/hive_format.h"

#include <algorithm>

#include <gtest/gtest.h>

#include "platform/registry/testing/export_form.h"
#include "platform/registry/testing/temporary_hive.h"

namespace horavanta::platform::registry::hive {
namespace {

using testing::export_bytes;
using testing::export_text;

// Each int is cut to its low 8 bits by the cast, so characters and hex literals mix freely:
// bytes({ 'a', 0 }) is 61,00.
std::vector<std::uint8_t> bytes(std::initializer_list<int> list)
{
    std::vector<std::uint8_t> out;
    for (int b : list)
        out.push_back(static_cast<std::uint8_t>(b));
    return out;
}

// Little-endian, low byte first, as a Dword value holds it: dword(40) is 28,00,00,00 and
// dword(0x8000002a) is 2a,00,00,80.
std::vector<std::uint8_t> dword(std::uint32_t v)
{
    return bytes({ static_cast<int>(v & 0xff), static_cast<int>((v >> 8) & 0xff), static_cast<int>((v >> 16) & 0xff),
        static_cast<int>(v >> 24) });
}

// The text pulled from a source `piece` bytes at a time, as from a file.
Result<ReadHive> parse_in_pieces(std::string_view text, std::size_t piece)
{
    // Hands out at most `piece` bytes per call, even when the buffer has room for more, so the
    // reader sees short reads. Once `text` is used up it returns zero, as the whole-string source
    // in parse_hive does. `text` is this function's own copy, and the source is only used inside
    // the synchronous call below, so capturing it by reference stays valid.
    ByteSource source = [&](std::span<char> buffer) {
        // With piece 3, a large buffer and 2 bytes left, this copies 2; with 10 left, it copies 3.
        std::size_t count = std::min({ piece, buffer.size(), text.size() });
        std::copy_n(text.data(), count, buffer.data());
        text.remove_prefix(count);
        return count;
    };
    // No only_key, so every key read is kept.
    return parse_hive(source, std::nullopt);
}

// The notes as "line: reason" lines, for readable failures.
std::string describe(const std::vector<LineNote>& notes)
{
    std::string out;
    for (const LineNote& note : notes)
        out += std::to_string(note.line) + ": " + note.reason + "\n";
    return out;
}

// Formats a hive holding every value type plus awkward data, parses the result and expects the
// same hive with no notes. It then checks chosen export lines and the width of every line.
TEST(HiveFormat, EveryValueTypeRoundTripsByteForByte)
{
    // 200 bytes are far more than fit on one line, so the writer must wrap them onto continuation
    // lines, which the 80-column check below verifies. i * 7 is cut to a byte, so i = 37 gives 259
    // % 256 = 3.
    std::vector<std::uint8_t> long_binary(200);
    for (std::size_t i = 0; i < long_binary.size(); ++i)
        long_binary[i] = static_cast<std::uint8_t>(i * 7);
    // Besides well-formed values, the hive holds data that no plain string or dword line could
    // carry exactly: a two-byte dword, odd-length and unterminated strings, an unpaired surrogate,
    // an empty string, a multi-string with a line break, and the unknown type 0x20. Equality after
    // parsing shows each of these is written in a form that loses nothing. The key name holds a
    // "]", which the reader allows because it closes a key at the last bracket.
    Hive hive { {
        { "HKEY_CURRENT_USER\\Software", {} },
        { "HKEY_CURRENT_USER\\Software\\Test \xc3\x9c]\xf0\x9f\x98\x80",
            {
                { "sz", ValueType::String, string_value_data("#00ff00 \"q\" \\ ü 😀") },
                { "", ValueType::String, string_value_data("default") },
                { "sz no terminator", ValueType::String, bytes({ 'a', 0 }) },
                { "sz inner nul", ValueType::String, bytes({ 'a', 0, 0, 0, 'b', 0, 0, 0 }) },
                { "sz odd length", ValueType::String, bytes({ 'a', 0, 0 }) },
                { "sz line break", ValueType::String, string_value_data("a\nb\r\nc\\n") },
                { "sz lone surrogate", ValueType::String, bytes({ 0x00, 0xd8, 0, 0 }) },
                { "sz empty", ValueType::String, bytes({}) },
                { "dword", ValueType::Dword, bytes({ 0x2a, 0, 0, 0x80 }) },
                { "dword short", ValueType::Dword, bytes({ 1, 2 }) },
                { "big endian", ValueType::DwordBigEndian, bytes({ 0, 0, 0, 0x16 }) },
                { "expand", ValueType::ExpandString, string_value_data("%HOME%") },
                { "multi", ValueType::MultiString, bytes({ '1', 0, '\n', 0, 0, 0, 'x', 0, 0, 0, 0, 0 }) },
                { "binary empty", ValueType::Binary, {} },
                { "binary long", ValueType::Binary, long_binary },
                { "qword", ValueType::Qword, bytes({ 1, 2, 3, 4, 5, 6, 7, 8 }) },
                { "none", ValueType::None, bytes({ 9 }) },
                { "unknown type", static_cast<ValueType>(0x20), bytes({ 0xff }) },
                { "name with \"quotes\", \\ and a\nline break", ValueType::Dword, bytes({ 1, 0, 0, 0 }) },
                { "grüß € 😀", ValueType::String, string_value_data("grüß € 😀") },
            } },
        { "HKEY_LOCAL_MACHINE\\Other root", { { "kept", ValueType::Dword, bytes({ 0, 0, 0, 0 }) } } },
    } };
    std::string file = format_hive(hive);
    auto parsed = parse_hive(file);
    ASSERT_TRUE(parsed.has_value()) << parsed.error();
    EXPECT_EQ(parsed->hive, hive) << export_text(file);
    EXPECT_TRUE(parsed->notes.empty()) << describe(parsed->notes);

    // The lines are searched with a trailing "\n", so this text must use LF line ends whatever the
    // file's bytes are.
    std::string text = export_text(file);
    ASSERT_TRUE(text.starts_with("Windows Registry Editor Version 5.00\n\n")) << text;
    // Quotes and backslashes in names and text are escaped as \" and \\, a line break as \n, and
    // the empty name is written as @. The dword bytes 2a,00,00,80 print high byte first as
    // 8000002a. The big-endian type falls back to hex(5), and empty binary data is "hex:" with
    // nothing after it.
    for (std::string_view line : {
             std::string_view("[HKEY_CURRENT_USER\\Software\\Test \xc3\x9c]\xf0\x9f\x98\x80]"),
             std::string_view("\"sz\"=\"#00ff00 \\\"q\\\" \\\\ ü 😀\""),
             std::string_view("@=\"default\""),
             std::string_view("\"sz line break\"=\"a\\nb\\r\\nc\\\\n\""),
             std::string_view("\"dword\"=dword:8000002a"),
             std::string_view("\"big endian\"=hex(5):00,00,00,16"),
             std::string_view("\"binary empty\"=hex:"),
             std::string_view("\"name with \\\"quotes\\\", \\\\ and a\\nline break\"=dword:00000001"),
         })
        EXPECT_NE(text.find(std::string(line) + "\n"), std::string::npos) << line << "\n" << text;
    // Measures each line from `start` to its '\n' and allows at most 80 characters; a final piece
    // without a newline is not checked.
    for (std::size_t start = 0, end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
        EXPECT_LE(end - start, 80u) << text.substr(start, end - start);
}

// What the registry editor exports: UTF-16LE with a byte-order mark, CRLF,
// hex data wrapped onto continuation lines.
TEST(HiveFormat, ReadsAnExportOfTheRegistryEditor)
{
    // The file declares a key with a deleted value and a short dword, then deletes a second key.
    // The expected result has no notes: "gone" is set and then removed, the [-...] line drops its
    // key, and "ignored" goes with it. The hex(7) data spans a backslash continuation, so its
    // eight bytes come from two lines.
    std::string file = export_bytes("Windows Registry Editor Version 5.00\n\n"
                                    "[HKEY_CURRENT_USER\\Software\\Horavanta\\Velmora]\n"
                                    "\"seconds\"=dword:00000000\n"
                                    "\"timeformat\"=hex(7):31,00,32,00,00,\\\n"
                                    "  00,00,00\n"
                                    "\"color\"=\"#FF0000\"\n"
                                    "\"gone\"=dword:1\n"
                                    "\"gone\"=-\n"
                                    "\n"
                                    "[-HKEY_CURRENT_USER\\Software\\Removed]\n"
                                    "\"ignored\"=dword:1\n");
    auto parsed = parse_hive(file);
    ASSERT_TRUE(parsed.has_value()) << parsed.error();
    EXPECT_TRUE(parsed->notes.empty()) << describe(parsed->notes);
    // Only the first key survives; the deleted one contributes neither a section nor a note.
    ASSERT_EQ(parsed->hive.keys.size(), 1u);
    const KeySection& key = parsed->hive.keys[0];
    EXPECT_EQ(key.path, "HKEY_CURRENT_USER\\Software\\Horavanta\\Velmora");
    EXPECT_EQ(key.values, (std::vector<Value> {
                              { "seconds", ValueType::Dword, dword(0) },
                              { "timeformat", ValueType::MultiString, bytes({ '1', 0, '2', 0, 0, 0, 0, 0 }) },
                              { "color", ValueType::String, string_value_data("#FF0000") },
                          }));
}

// One text in eight byte forms, each parsed whole and in pieces, must give the same hive with no
// notes: LF or CRLF line ends, times plain UTF-8, UTF-8 with a byte-order mark, UTF-16LE and
// UTF-16BE.
TEST(HiveFormat, EveryEncodingAndLineEndReadsAlike)
{
    const std::string text = "Windows Registry Editor Version 5.00\n\n"
                             "[HKEY_CURRENT_USER\\Software\\Grüß]\n"
                             "\"text\"=\"€ 😀\"\n"
                             "\"data\"=hex:01,\\\n"
                             "  02\n";
    const Hive expected { { { "HKEY_CURRENT_USER\\Software\\Grüß",
        { { "text", ValueType::String, string_value_data("€ 😀") }, { "data", ValueType::Binary, bytes({ 1, 2 }) } } } } };
    // Encodes to UTF-16LE units through append_utf16le, then writes each two-byte unit in the
    // requested order after the matching byte-order mark. "[" becomes 5b,00 little-endian or 00,5b
    // big-endian.
    auto utf16 = [](std::string_view utf8, bool big_endian) {
        std::vector<std::uint8_t> units;
        append_utf16le(units, utf8);
        std::string out = big_endian ? "\xfe\xff" : "\xff\xfe";
        for (std::size_t i = 0; i < units.size(); i += 2) {
            out += static_cast<char>(units[i + (big_endian ? 1 : 0)]);
            out += static_cast<char>(units[i + (big_endian ? 0 : 1)]);
        }
        return out;
    };
    // Replaces each "\n" by "\r\n", leaving every other character as it is.
    std::string crlf;
    for (char c : text)
        crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
    // 2 line-end forms times 4 encodings gives 8 files; with the three piece sizes below, each
    // text is parsed 32 times in all.
    for (const std::string& lines : { text, crlf }) {
        for (const std::string& file :
            { lines, "\xef\xbb\xbf" + lines, utf16(lines, false), utf16(lines, true) }) {
            auto parsed = parse_hive(file);
            ASSERT_TRUE(parsed.has_value()) << parsed.error();
            EXPECT_EQ(parsed->hive, expected) << file;
            EXPECT_TRUE(parsed->notes.empty()) << describe(parsed->notes);
            // Pieces that split lines, characters and UTF-16 pairs.
            for (std::size_t piece : { 1, 3, 7 }) {
                auto pulled = parse_in_pieces(file, piece);
                ASSERT_TRUE(pulled.has_value()) << pulled.error();
                EXPECT_EQ(pulled->hive, expected) << piece << " bytes at a time: " << file;
            }
        }
    }
}

// Files that the editor refuses whole; the store sets them aside.
TEST(HiveFormat, TextsThatAreNoRegistryFileAreRefused)
{
    // Each of these fails the header check: empty input, a comment or blank line before the
    // header, text after it, a lower-case "regedit4" (the comparison is exact), binary bytes, and
    // UTF-16 without a byte-order mark.
    const std::string_view cases[] = {
        "",
        "; a comment first\nWindows Registry Editor Version 5.00\n",
        "\nWindows Registry Editor Version 5.00\n",
        "Windows Registry Editor Version 5.00 and more\n",
        "regedit4\n",
        std::string_view("\x00\x01\x02\x03\xff", 5),
        // UTF-16LE without its byte-order mark.
        std::string_view("W\0i\0n\0d\0o\0w\0s\0", 14),
    };
    for (std::string_view text : cases)
        EXPECT_TRUE(parse_hive(text).is_error()) << text;
    // The error for a wrong first line names both headers the reader accepts.
    auto no_header = parse_hive("Windows Registry\n");
    ASSERT_TRUE(no_header.is_error());
    EXPECT_EQ(no_header.error(), "the first line is not \"Windows Registry Editor Version 5.00\" or \"REGEDIT4\"");
    // read_hive trims leading blanks from the first line before comparing it, so this passes.
    EXPECT_TRUE(parse_hive("  REGEDIT4\n").has_value()) << "blanks before the header are allowed";
}

// A line the editor cannot read is skipped, and only that line: the values
// before and after it stay.
TEST(HiveFormat, ABadLineIsSkippedWithItsNumberAndReason)
{
    struct Case {
        std::string_view line;
        std::string_view reason;
    };
    const Case cases[] = {
        { "\"glass\"=dwrd:00000001", "skipped: value data of no known kind" },
        { "\"glass\"=DWORD:00000001", "skipped: value data of no known kind" },
        { "\"glass\"=dword:123456789", "skipped: a dword needs one to eight hex digits" },
        { "\"glass\"=dword:1 2", "skipped: a dword needs one to eight hex digits" },
        { "\"glass\"=hex:1g", "skipped: hex data must be bytes" },
        { "\"glass\"=hex:01 ,02", "skipped: hex data must be bytes" },
        { "\"glass\"=hex:,", "skipped: hex data must be bytes" },
        { "\"glass\"=hex(7:00", "skipped: the type in hex(...) needs one to eight hex digits" },
        { "\"glass\"=hex(100000000):00", "skipped: the type in hex(...) needs one to eight hex digits" },
        { "\"glass\"=\"open", "skipped: the text has no closing quote" },
        { "\"glass\"=\"x\" y", "skipped: text after the closing quote" },
        { "\"glass\"=-1", "skipped: text after the - that deletes the value" },
        { "\"glass\" dword:1", "skipped: no = after the value name" },
        { "\"glass=dword:1", "skipped: the value name has no closing quote" },
        { "glass=dword:1", "skipped: neither a key in brackets nor a value" },
        { "[HKEY_CURRENT_USER\\Software\\Other", "skipped: the key has no closing ]" },
    };
    for (const Case& c : cases) {
        std::string text = "Windows Registry Editor Version 5.00\n\n"
                           "[HKEY_CURRENT_USER\\Software\\Test]\n"
                           "\"color\"=\"#ff2020\"\n"
                           + std::string(c.line) + "\n"
                           + "\"seconds\"=dword:00000000\n";
        auto parsed = parse_hive(text);
        ASSERT_TRUE(parsed.has_value()) << c.line;
        ASSERT_EQ(parsed->notes.size(), 1u) << c.line << "\n" << describe(parsed->notes);
        EXPECT_EQ(parsed->notes[0].line, 5u) << c.line;
        EXPECT_TRUE(parsed->notes[0].reason.starts_with(c.reason)) << c.line << ": " << parsed->notes[0].reason;
        EXPECT_EQ(parsed->hive.keys, (std::vector<KeySection> { { "HKEY_CURRENT_USER\\Software\\Test",
                                         { { "color", ValueType::String, string_value_data("#ff2020") },
                                             { "seconds", ValueType::Dword, dword(0) } } } }))
            << c.line;
    }
}

// Where the editor is lenient, or reads more than one line at a time.
TEST(HiveFormat, ReadsAsTheEditorImports)
{
    std::string text = "Windows Registry Editor Version 5.00\n"
                       "\"orphan\"=dword:1\n"                                   // 2: before the first key
                       "[HKEY_CURRENT_USER\\Software\\\\A\\]  ; comment\n"       // 3: A, blanks and more after ]
                       "  \"spaced\"  =  dword: 0000000A ; comment\n"
                       "\"escapes\"=\"\\\\ \\\" \\n \\r \\t\"\n"                 // 5: \t is read as t
                       "\"long\"=hex:01,\\\n"
                       "; a comment between\n"
                       "\n"
                       "  02,03,\n"                                              // a comma may end the data
                       "\"Spaced\"=dword:00000002\n"                             // the same name again
                       "\"broken\"=hex:01,\\\n"
                       "\"lost\"=dword:3\n"                                      // 12: read as its hex data
                       "[HKEY_CURRENT_USER\\Software\\B]\n"
                       "\"x\"=dword:1\n"
                       "[HKEY_CURRENT_USER\\Software\\a]\n"                      // A again
                       "\"y\"=dword:1\n"
                       "[-HKEY_CURRENT_USER\\Software\\B]\n"
                       "\"dropped\"=dword:1\n"
                       "[HKEY_CURRENT_USER\\Software\\C\\D]\n"
                       "\"old\"=dword:1\n"
                       "[-HKEY_CURRENT_USER\\Software\\C]\n"
                       "[HKEY_CURRENT_USER\\Software\\C\\D]\n"                   // made anew, without "old"
                       "\"new\"=dword:1\n"
                       "\"gone\"=dword:1\n"
                       "\"gone\"=-\n"
                       "\"after\"=dword:2\n"
                       "[]\n"                                                   // 27
                       "\"nameless\"=dword:1\n"
                       "[HKEY_CURRENT_USER\\Software\\E]\n"
                       "\"cut\"=hex:05,\\";                                      // the file ends here
    // Whole, and pulled in pieces that split lines and continuations.
    auto whole = parse_hive(text);
    // Five-byte pieces split lines, key paths and the continuation lines, yet must give the same
    // notes and hive.
    auto pulled = parse_in_pieces(text, 5);
    for (auto* parsed : { &whole, &pulled }) {
        ASSERT_TRUE(parsed->has_value()) << parsed->error();
        EXPECT_EQ((*parsed)->notes,
            (std::vector<LineNote> {
                { 2, "skipped: a value before the first key" },
                { 5, "the unknown escape \\t is read as t" },
                { 12, "skipped: hex data must be bytes of one or two hex digits separated by commas" },
                { 27, "skipped with the values below it: the key has no name" },
            }))
            << describe((*parsed)->notes);
        EXPECT_EQ((*parsed)->hive.keys,
            (std::vector<KeySection> {
                { "HKEY_CURRENT_USER\\Software\\A",
                    {
                        { "spaced", ValueType::Dword, dword(2) },
                        { "escapes", ValueType::String, string_value_data("\\ \" \n \r t") },
                        { "long", ValueType::Binary, bytes({ 1, 2, 3 }) },
                        { "y", ValueType::Dword, dword(1) },
                    } },
                { "HKEY_CURRENT_USER\\Software\\C\\D",
                    { { "new", ValueType::Dword, dword(1) }, { "after", ValueType::Dword, dword(2) } } },
                { "HKEY_CURRENT_USER\\Software\\E", { { "cut", ValueType::Binary, bytes({ 5 }) } } },
            }));
    }
}

// Deletions are found by walking a key's path through the deleted keys, so
// this answers as the editor does for every way a deletion can touch a key.
TEST(HiveFormat, AKeyLineDeletesTheKeyAndTheKeysBelowItMadeBefore)
{
    // Each case lists the key paths that survive. Deletion matches without regard to case and
    // removes deeper keys, but not a parent, not a sibling that only shares a prefix ("AB" under
    // "A"), not an unrelated path, and not a key made after the deletion. In the last two cases,
    // reopening a key finds its live section again rather than making a duplicate. A key that was
    // deleted is made anew instead, with the spelling of the line that reopens it.
    struct Case {
        std::string_view lines;
        std::vector<std::string_view> kept;
    };
    const Case cases[] = {
        { "[HKEY_CURRENT_USER\\A\\B]\n[-hkey_current_user\\a]\n", {} },
        { "[HKEY_CURRENT_USER\\A\\B\\C\\D]\n[-HKEY_CURRENT_USER\\A\\B]\n", {} },
        { "[HKEY_CURRENT_USER\\A\\B]\n[-HKEY_CURRENT_USER\\A\\B\\C]\n", { "HKEY_CURRENT_USER\\A\\B" } },
        { "[HKEY_CURRENT_USER\\AB]\n[-HKEY_CURRENT_USER\\A]\n", { "HKEY_CURRENT_USER\\AB" } },
        { "[HKEY_CURRENT_USER\\A]\n[-HKEY_CURRENT_USER\\B\\A]\n", { "HKEY_CURRENT_USER\\A" } },
        { "[-HKEY_CURRENT_USER\\A]\n[HKEY_CURRENT_USER\\A\\B]\n", { "HKEY_CURRENT_USER\\A\\B" } },
        { "[HKEY_CURRENT_USER\\A\\B]\n[-HKEY_CURRENT_USER\\A]\n[-HKEY_CURRENT_USER\\A]\n[HKEY_CURRENT_USER\\a\\b]\n",
            { "HKEY_CURRENT_USER\\a\\b" } },
        { "[HKEY_CURRENT_USER\\A\\B]\n[HKEY_CURRENT_USER\\C]\n[-HKEY_CURRENT_USER\\C]\n[HKEY_CURRENT_USER\\A\\B]\n",
            { "HKEY_CURRENT_USER\\A\\B" } },
    };
    for (const Case& c : cases) {
        auto parsed = parse_hive("Windows Registry Editor Version 5.00\n" + std::string(c.lines));
        ASSERT_TRUE(parsed.has_value()) << c.lines;
        std::vector<std::string_view> kept;
        for (const KeySection& key : parsed->hive.keys)
            kept.push_back(key.path);
        EXPECT_EQ(kept, c.kept) << c.lines;
    }
}

// The registry holds keys at most 512 levels deep; a deeper one is skipped
// with its values, a deletion of one likewise.
TEST(HiveFormat, AKeyDeeperThanTheRegistrysLimitIsSkipped)
{
    // Appends levels - 1 parts of "\k" to CURRENT_USER, so key_of_levels(3) is CURRENT_USER
    // followed by "\k\k" and the root counts as one level.
    auto key_of_levels = [](std::size_t levels) {
        std::string path(CURRENT_USER);
        for (std::size_t level = 1; level < levels; ++level)
            path += "\\k";
        return path;
    };
    const std::string deepest = key_of_levels(MAX_KEY_LEVELS);
    const std::string text = "Windows Registry Editor Version 5.00\n"
        "[" + deepest + "]\n\"kept\"=dword:1\n"
        "[" + key_of_levels(MAX_KEY_LEVELS + 1) + "]\n\"lost\"=dword:1\n"
        "[-" + key_of_levels(MAX_KEY_LEVELS + 1) + "]\n";
    auto parsed = parse_hive(text);
    ASSERT_TRUE(parsed.has_value());
    EXPECT_EQ(parsed->hive.keys, (std::vector<KeySection> { { deepest, { { "kept", ValueType::Dword, dword(1) } } } }));
    const std::string reason = "skipped with the values below it: the key is more than 512 levels deep";
    EXPECT_EQ(parsed->notes, (std::vector<LineNote> { { 4, reason }, { 6, reason } })) << describe(parsed->notes);
}

// A file of bad lines costs its lines' count, not a note for each: the
// first ones are kept whole, the lines after them counted, each once.
TEST(HiveFormat, OnlyTheFirstNotesAreKeptAndTheRestCounted)
{
    // Each repetition adds a line with no known form and a line with two unknown escapes, so each
    // pair costs three notes. The same value name each time means "a" ends as one value beside
    // "good".
    std::string text = "Windows Registry Editor Version 5.00\n[HKEY_CURRENT_USER\\K]\n";
    const std::size_t bad_lines = MAX_NOTES + 5;
    for (std::size_t i = 0; i < bad_lines; ++i)
        text += "junk\n\"a\"=\"\\x \\y\"\n"; // the second line: two notes
    text += "\"good\"=dword:1\n";
    auto parsed = parse_hive(text);
    ASSERT_TRUE(parsed.has_value());
    ASSERT_EQ(parsed->notes.size(), MAX_NOTES);
    EXPECT_EQ(parsed->notes.front(), (LineNote { 3, "skipped: neither a key in brackets nor a value" }));
    EXPECT_EQ(parsed->notes[1], (LineNote { 4, "the unknown escape \\x is read as x" }));
    EXPECT_EQ(parsed->notes[2], (LineNote { 4, "the unknown escape \\y is read as y" }));
    // Three notes for every two lines: 20 notes end in the middle of line 16.
    EXPECT_EQ(parsed->notes.back().line, 16u);
    EXPECT_EQ(parsed->lines_not_noted, 2 * bad_lines - 14);
    ASSERT_EQ(parsed->hive.keys.size(), 1u);
    EXPECT_EQ(parsed->hive.keys[0].values.size(), 2u);
}

// Past a dozen values a key looks their names up in an index; it must
// answer as the search of a few does.
TEST(HiveFormat, AKeyOfManyValuesReadsAsOneOfFew)
{
    // 3 values stay below the dozen at which the reader builds its name index, and 30 go past it;
    // both must end alike. The added lines replace v1's data under its first spelling and delete
    // v2 and v0. They then add "V0" as a new value at the end, because v0 was deleted, and delete
    // v2 again, which changes nothing.
    for (int count : { 3, 30 }) {
        std::string text = "Windows Registry Editor Version 5.00\n[HKEY_CURRENT_USER\\K]\n";
        std::vector<Value> expected;
        for (int i = 0; i < count; ++i) {
            text += "\"v" + std::to_string(i) + "\"=dword:1\n";
            expected.push_back({ "v" + std::to_string(i), ValueType::Dword, dword(1) });
        }
        text += "\"V1\"=dword:2\n\"v2\"=-\n\"v0\"=-\n\"V0\"=dword:3\n\"v2\"=-\n";
        expected[1].data = dword(2);
        // Index 2 is erased before index 0, so the earlier erase does not shift the position of
        // the later one.
        expected.erase(expected.begin() + 2);
        expected.erase(expected.begin());
        expected.push_back({ "V0", ValueType::Dword, dword(3) });
        auto parsed = parse_hive(text);
        ASSERT_TRUE(parsed.has_value());
        EXPECT_EQ(parsed->hive.keys.at(0).values, expected) << count << " values";
    }
}

TEST(HiveFormat, ReadingOneKeyKeepsItAndTheKeysBelowIt)
{
    const std::string text = "Windows Registry Editor Version 5.00\n"
                             "[HKEY_CURRENT_USER\\A]\n\"a\"=dword:1\n"
                             "[HKEY_CURRENT_USER\\AB]\n\"ab\"=dword:1\n"
                             "[HKEY_CURRENT_USER\\C]\n\"c\"=dwrd:1\n"                   // 7: still noted
                             "[HKEY_CURRENT_USER\\a\\B]\n\"b\"=dword:1\n"
                             "[-HKEY_CURRENT_USER\\A\\B]\n"
                             "[HKEY_CURRENT_USER\\A\\D]\n"
                             "[HKEY_CURRENT_USER\\A]\n\"a2\"=dword:2\n";
    auto parsed = parse_hive(text, "HKEY_CURRENT_USER\\A");
    ASSERT_TRUE(parsed.has_value());
    EXPECT_EQ(parsed->hive.keys,
        (std::vector<KeySection> {
            { "HKEY_CURRENT_USER\\A", { { "a", ValueType::Dword, dword(1) }, { "a2", ValueType::Dword, dword(2) } } },
            { "HKEY_CURRENT_USER\\A\\D", {} },
        }));
    EXPECT_EQ(parsed->notes, (std::vector<LineNote> { { 7, "skipped: value data of no known kind" } }));
}

// The editor's older form is 8-bit text, and so are its hex data of string
// types; in the newer form they are UTF-16 already, whatever the file's
// encoding.
TEST(HiveFormat, RegEdit4HexStringsAreEightBitText)
{
    // Under REGEDIT4, the hex bytes of types 1, 2 and 7 are read as 8-bit text and widened to
    // UTF-16LE. That is why "multi" grows from 5 bytes to 10, while binary and qword data stay as
    // written. Under the newer header the same hex(2) bytes are kept unchanged.
    const std::string values = "[HKEY_CURRENT_USER\\Software\\Old]\n"
                               "\"text\"=\"grüß\"\n"
                               "\"sz\"=hex(1):41,c3,bc,00\n"
                               "\"expand\"=hex(2):25,48,25,00\n"
                               "\"multi\"=hex(7):61,00,62,00,00\n"
                               "\"binary\"=hex:41,00\n"
                               "\"qword\"=hex(b):01,02,03,04,05,06,07,08\n";
    auto old = parse_hive("REGEDIT4\n\n" + values);
    ASSERT_TRUE(old.has_value()) << old.error();
    EXPECT_EQ(old->hive.keys.at(0).values,
        (std::vector<Value> {
            { "text", ValueType::String, string_value_data("grüß") },
            { "sz", ValueType::String, string_value_data("Aü") },
            { "expand", ValueType::ExpandString, string_value_data("%H%") },
            { "multi", ValueType::MultiString, bytes({ 'a', 0, 0, 0, 'b', 0, 0, 0, 0, 0 }) },
            { "binary", ValueType::Binary, bytes({ 0x41, 0 }) },
            { "qword", ValueType::Qword, bytes({ 1, 2, 3, 4, 5, 6, 7, 8 }) },
        }));
    auto current = parse_hive("Windows Registry Editor Version 5.00\n\n" + values);
    ASSERT_TRUE(current.has_value()) << current.error();
    EXPECT_EQ(current->hive.keys.at(0).values.at(2), (Value { "expand", ValueType::ExpandString, bytes({ 0x25, 0x48, 0x25, 0 }) }));
}

TEST(HiveFormat, WritesTheEditorsExportForm)
{
    // A one-value hive whose key and data hold non-ASCII letters, to check the encoding of the
    // written file.
    Hive hive { { { "HKEY_CURRENT_USER\\Software\\É", { { "t", ValueType::String, string_value_data("é") } } } } };
    std::string file = format_hive(hive);
    // The written form ends with a blank line after the key's last value.
    EXPECT_EQ(file, export_bytes("Windows Registry Editor Version 5.00\n\n"
                                 "[HKEY_CURRENT_USER\\Software\\É]\n"
                                 "\"t\"=\"é\"\n\n"));
    // The byte-order mark, then "W" as one UTF-16LE unit, and CRLF line ends.
    EXPECT_TRUE(file.starts_with(std::string_view("\xff\xfeW\0", 4)));
    // A CRLF line end as two UTF-16LE units.
    EXPECT_NE(file.find(std::string_view("\r\0\n\0", 4)), std::string::npos);
    EXPECT_NE(file.find(std::string_view("\xc9\0", 2)), std::string::npos) << "É as the unit U+00C9";
}

#ifndef _WIN32
// What the editor itself exported (wine's regedit /E): the face's values
// beside a key with non-ASCII names, a line break, a multi-string and data
// long enough to wrap: after a long name, and right before the last byte.
TEST(HiveFormat, AnExportOfTheEditorReadsWholeAndIsWrittenBackByteForByte)
{
    // Runs only where _WIN32 is not defined. It reads a fixture from the directory given by
    // HV_REGISTRY_FIXTURES, and it must parse with no notes into the hive below.
    std::string exported = testing::TemporaryHive::read_file(std::string(HV_REGISTRY_FIXTURES) + "/editor_export.reg");
    ASSERT_FALSE(exported.empty());
    auto parsed = parse_hive(exported);
    ASSERT_TRUE(parsed.has_value()) << parsed.error();
    EXPECT_TRUE(parsed->notes.empty());
    // The bytes 0 to 31; "wrapped" holds the first 22 of them.
    std::vector<std::uint8_t> counting(32);
    for (std::size_t i = 0; i < counting.size(); ++i)
        counting[i] = static_cast<std::uint8_t>(i);
    EXPECT_EQ(parsed->hive,
        (Hive { {
            { "HKEY_CURRENT_USER\\Software\\Horavanta", {} },
            { "HKEY_CURRENT_USER\\Software\\Horavanta\\Grüße 😀",
                {
                    { "a name long enough to push its data along to the end of the first line", ValueType::Binary,
                        { 0, 1, 2 } },
                    { "bytes", ValueType::Binary, counting },
                    { "lines", ValueType::String, string_value_data("first\nsecond") },
                    { "list", ValueType::MultiString,
                        { 'a', 0, 0, 0, 'b', 0, ' ', 0, 'c', 0, 0, 0, 0, 0 } },
                    { "path", ValueType::ExpandString, string_value_data("%HOME%") },
                    { "Straße", ValueType::String, string_value_data("grüß € 😀") },
                    { "wrapped", ValueType::Binary, std::vector<std::uint8_t>(counting.begin(), counting.begin() + 22) },
                } },
            { "HKEY_CURRENT_USER\\Software\\Horavanta\\Velmora",
                {
                    { "backgroundcolor", ValueType::String, string_value_data("#202020") },
                    { "color", ValueType::String, string_value_data("#ff2020") },
                    { "glass", ValueType::Dword, dword(1) },
                    { "nightbrightness", ValueType::Dword, dword(40) },
                    { "nightend", ValueType::Dword, dword(6) },
                    { "nightmode", ValueType::String, string_value_data("schedule") },
                    { "nightstart", ValueType::Dword, dword(22) },
                    { "seconds", ValueType::Dword, dword(0) },
                    { "size", ValueType::Dword, dword(75) },
                    { "timeformat", ValueType::String, string_value_data("24") },
                } },
        } }));
    // Formatting the parsed hive must reproduce the fixture exactly, including where the long data
    // wrap.
    EXPECT_EQ(format_hive(parsed->hive), exported) << "written as the editor writes";
}
#endif

}
}
