#pragma once

// The text form of a hive: the registry editor's import and export format.
//
//   Windows Registry Editor Version 5.00
//
//   [HKEY_CURRENT_USER\Software\Horavanta\Velmora]
//   "size"=dword:0000005a
//   "color"="#00ff00"
//   "path"=hex(2):25,00,00,00
//
// Written as the editor exports: UTF-16LE with a byte-order mark, CRLF line
// ends. Read as the editor imports, line by line, skipping the lines it cannot
// read. Every value keeps its bytes and type exactly; strings that the quoted
// form cannot carry whole are written as hex(1):. Builds on every system, so
// that tests can hand its files to the editor itself.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/result.h"
#include "platform/registry/registry.h"

namespace horavanta::platform::registry::hive {

inline constexpr std::string_view HEADER = "Windows Registry Editor Version 5.00";
// The editor's older form, in the system's 8-bit code page (UTF-8 here).
inline constexpr std::string_view HEADER_REGEDIT4 = "REGEDIT4";
inline constexpr std::string_view CURRENT_USER = "HKEY_CURRENT_USER";

struct Value {
    std::string name; // "" for the default value, written "@"
    ValueType type { ValueType::None };
    std::vector<std::uint8_t> data;

    bool operator==(const Value&) const = default;
};

struct KeySection {
    std::string path; // from the root: "HKEY_CURRENT_USER\Software\..."
    std::vector<Value> values;

    bool operator==(const KeySection&) const = default;
};

// Keys and values in file order.
struct Hive {
    std::vector<KeySection> keys;

    bool operator==(const Hive&) const = default;
};

// A line that was skipped, or read otherwise than it is written; `reason`
// says which and why ("skipped: ...").
struct LineNote {
    std::size_t line { 0 }; // from 1
    std::string reason;

    bool operator==(const LineNote&) const = default;
};

// How many notes a read keeps whole; the lines after them are counted.
inline constexpr std::size_t MAX_NOTES = 20;

// The registry's own limit: a key with more names in its path (the root's
// among them) is skipped as a bad line.
inline constexpr std::size_t MAX_KEY_LEVELS = 512;

// The names in a key's path, the root's among them; the empty ones that
// doubled or trailing backslashes make are none.
[[nodiscard]] std::size_t key_levels(std::string_view path);

struct ReadHive {
    Hive hive;
    std::vector<LineNote> notes; // in line order, at most MAX_NOTES
    std::size_t lines_not_noted { 0 }; // further lines that would have had a note
};

// Reads a file's bytes as the editor imports them: UTF-16LE or UTF-16BE with
// a byte-order mark, else UTF-8 with or without one; LF or CRLF; the header
// "Windows Registry Editor Version 5.00" or "REGEDIT4" on the first line. A
// line that cannot be read is skipped with a note and everything else kept;
// values after a bad key line stay with the key before it, as in the editor.
// In a REGEDIT4 file the hex data of string types are 8-bit text, widened to
// UTF-16. Fails, with the reason, only when the bytes are no registry file at
// all (no header: binary junk, UTF-16 without a byte-order mark). Takes time
// proportional to the text, deep keys and [-key] lines included, and memory
// for the keys and values kept, not for the lines skipped.
//
// With `only_key` (a path from the root), keeps only that key and the keys
// below it; every line is read and noted all the same. For a look at one
// key of a large hive.
[[nodiscard]] Result<ReadHive> parse_hive(std::string_view bytes,
    std::optional<std::string_view> only_key = std::nullopt);

// Fills the buffer it is given with the next bytes of a file and gives
// their count; 0 at the end.
using ByteSource = std::function<std::size_t(std::span<char> buffer)>;

// As parse_hive, with the bytes pulled from `source` as they are read, so
// that a large file is never held whole.
[[nodiscard]] Result<ReadHive> parse_hive(const ByteSource& source, std::optional<std::string_view> only_key);

// The bytes of the editor's export form of `hive`: UTF-16LE with a
// byte-order mark, CRLF line ends, hex data wrapped at 80 columns.
[[nodiscard]] std::string format_hive(const Hive& hive);

// The same bytes in pieces that end at line ends, handed to `sink` in
// order, so that a large hive is written without being held whole.
void format_hive(const Hive& hive, const std::function<void(std::string_view)>& sink);

// Names compare without regard to ASCII case.
[[nodiscard]] bool same_name(std::string_view a, std::string_view b);
// Linear searches, for a single lookup.
[[nodiscard]] KeySection* find_key(Hive& hive, std::string_view path);
[[nodiscard]] Value* find_value(KeySection& key, std::string_view name);

}
