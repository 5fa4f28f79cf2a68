#include "platform/registry/hive_format.h"

#include <algorithm>
#include <functional>
#include <iterator>
#include <optional>
#include <span>
#include <unordered_map>
#include <utility>

#include <fmt/format.h>

#include "platform/unicode/unicode.h"

namespace horavanta::platform::registry::hive {

namespace {

char ascii_lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool is_blank(char c) { return c == ' ' || c == '\t'; }

std::string_view trim_start(std::string_view text)
{
    while (!text.empty() && is_blank(text.front()))
        text.remove_prefix(1);
    return text;
}

std::string_view trim_end(std::string_view text)
{
    while (!text.empty() && is_blank(text.back()))
        text.remove_suffix(1);
    return text;
}

std::string lowered(std::string_view text)
{
    std::string out(text);
    for (char& c : out)
        c = ascii_lower(c);
    return out;
}

int hex_digit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    c = ascii_lower(c);
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

std::optional<std::uint32_t> parse_hex_number(std::string_view text, std::size_t max_digits)
{
    if (text.empty() || text.size() > max_digits)
        return std::nullopt;
    std::uint32_t value = 0;
    for (char c : text) {
        int digit = hex_digit(c);
        if (digit < 0)
            return std::nullopt;
        value = value * 16 + static_cast<std::uint32_t>(digit);
    }
    return value;
}

// Nothing but blanks and a comment.
bool is_line_end(std::string_view rest)
{
    rest = trim_start(rest);
    return rest.empty() || rest.front() == ';';
}

// ---- Reading --------------------------------------------------------------

// The lines of a file as UTF-8, by its byte-order mark, pulled piece by
// piece from a source: UTF-16 is decoded one line at a time, so that a large
// hive is never held whole, nor as text twice.
class Lines {
public:
    explicit Lines(const ByteSource& source)
        : m_source(source)
    {
        while (m_bytes.size() < 3 && pull()) { }
        auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(m_bytes[i]); };
        if (m_bytes.size() >= 2 && byte(0) == 0xff && byte(1) == 0xfe) {
            m_encoding = Encoding::Utf16LittleEndian;
            m_position = 2;
        } else if (m_bytes.size() >= 2 && byte(0) == 0xfe && byte(1) == 0xff) {
            m_encoding = Encoding::Utf16BigEndian;
            m_position = 2;
            turn();
        } else if (m_bytes.starts_with("\xef\xbb\xbf")) {
            m_position = 3;
        }
    }

    // The next line without its line end; false after the last one. The
    // line stays valid until the next call.
    bool next(std::string_view& line)
    {
        std::size_t end = 0;
        while ((end = line_end()) == std::string_view::npos && pull()) { }
        std::size_t unit = m_encoding == Encoding::Utf8 ? 1 : 2;
        if (end == std::string_view::npos) {
            if (m_bytes.size() - m_position < unit)
                return false;
            end = m_bytes.size();
        }
        std::string_view bytes = std::string_view(m_bytes).substr(m_position, end - m_position);
        m_position = std::min(m_bytes.size(), end + unit);
        // The bytes pulled so far move only as more come, in the next call.
        if (m_encoding == Encoding::Utf8) {
            line = bytes;
        } else {
            m_decoded = decode_utf16le(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size() & ~std::size_t { 1 }));
            line = m_decoded;
        }
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        ++m_number;
        return true;
    }

    [[nodiscard]] std::size_t number() const { return m_number; }

private:
    enum class Encoding {
        Utf8,
        Utf16LittleEndian,
        Utf16BigEndian, // turned to little-endian as it comes
    };

    // Where the line from m_position ends (its \n), if it is there yet. The
    // search goes on where the last one stopped, so a line that comes in
    // many pieces is still looked through once.
    [[nodiscard]] std::size_t line_end()
    {
        std::size_t from = std::max(m_position, m_searched);
        if (m_encoding == Encoding::Utf8) {
            std::size_t end = m_bytes.find('\n', from);
            m_searched = end == std::string::npos ? m_bytes.size() : end;
            return end;
        }
        // Both are even: the text after the mark comes in pairs.
        std::size_t i = from;
        for (; i + 1 < m_bytes.size(); i += 2) {
            if (m_bytes[i] == '\n' && m_bytes[i + 1] == '\0')
                break;
        }
        m_searched = i;
        return i + 1 < m_bytes.size() ? i : std::string_view::npos;
    }

    // Pulls the next piece of the source behind what is still unread;
    // false at its end.
    bool pull()
    {
        if (m_end)
            return false;
        // Dropping an even count of bytes keeps UTF-16 in its pairs.
        std::size_t dropped = m_position & ~std::size_t { 1 };
        m_bytes.erase(0, dropped);
        m_position -= dropped;
        m_searched -= std::min(m_searched, dropped);
        m_turned -= std::min(m_turned, dropped);
        std::size_t old = m_bytes.size();
        constexpr std::size_t piece = 65536;
        m_bytes.resize(old + piece);
        std::size_t count = m_source(std::span(m_bytes.data() + old, piece));
        m_bytes.resize(old + count);
        if (count == 0) {
            m_end = true;
            return false;
        }
        turn();
        return true;
    }

    void turn()
    {
        if (m_encoding != Encoding::Utf16BigEndian)
            return;
        for (; m_turned + 1 < m_bytes.size(); m_turned += 2)
            std::swap(m_bytes[m_turned], m_bytes[m_turned + 1]);
    }

    const ByteSource& m_source;
    std::string m_bytes; // pulled and not yet read
    std::size_t m_position { 0 };
    std::size_t m_searched { 0 }; // where the search for the line end goes on
    std::size_t m_turned { 0 }; // bytes turned so far
    bool m_end { false };
    Encoding m_encoding { Encoding::Utf8 };
    std::string m_decoded; // the last line of a UTF-16 file, as UTF-8
    std::size_t m_number { 0 };
};

// "A\\B\" is the key A\B, as the editor creates it.
std::string normalized_path(std::string_view path)
{
    std::string out;
    out.reserve(path.size());
    while (!path.empty()) {
        std::size_t slash = path.find('\\');
        std::string_view part = path.substr(0, slash);
        if (!part.empty()) {
            if (!out.empty())
                out += '\\';
            out += part;
        }
        if (slash == std::string_view::npos)
            break;
        path.remove_prefix(slash + 1);
    }
    return out;
}

bool is_key_or_below(std::string_view path, std::string_view key)
{
    return path.size() >= key.size() && same_name(path.substr(0, key.size()), key)
        && (path.size() == key.size() || path[key.size()] == '\\');
}

// Names to numbers without regard to ASCII case, by open addressing over
// the numbers alone: no allocation for each name, which counts in hives of
// many keys or values. `name_of` gives the name of a number.
class NameTable {
public:
    static constexpr std::size_t none = static_cast<std::size_t>(-1);

    [[nodiscard]] bool empty() const { return m_used == 0; }

    // The slot that holds the number of `name`, or the empty one where it
    // goes; the caller that fills an empty one calls filled().
    template<typename NameOf>
    std::size_t& slot(std::string_view name, const NameOf& name_of)
    {
        if ((m_used + 1) * 2 > m_slots.size()) {
            std::vector<std::size_t> old
                = std::exchange(m_slots, std::vector<std::size_t>(std::max<std::size_t>(16, m_slots.size() * 2), none));
            for (std::size_t number : old) {
                if (number != none)
                    probe(name_of(number), name_of) = number;
            }
        }
        return probe(name, name_of);
    }

    void filled() { ++m_used; }

private:
    static std::size_t hash(std::string_view name)
    {
        std::uint64_t hash = 14695981039346656037u; // FNV-1a
        for (char c : name)
            hash = (hash ^ static_cast<unsigned char>(ascii_lower(c))) * 1099511628211u;
        return static_cast<std::size_t>(hash);
    }

    template<typename NameOf>
    std::size_t& probe(std::string_view name, const NameOf& name_of)
    {
        std::size_t mask = m_slots.size() - 1;
        for (std::size_t i = hash(name) & mask;; i = (i + 1) & mask) {
            std::size_t& slot = m_slots[i];
            if (slot == none || same_name(name_of(slot), name))
                return slot;
        }
    }

    std::vector<std::size_t> m_slots; // a power of two of them, at most half used
    std::size_t m_used { 0 };
};

struct Data {
    bool remove { false }; // "name"=-
    ValueType type { ValueType::None };
    std::vector<std::uint8_t> bytes;
};

class Reader {
public:
    Reader(bool regedit4, std::optional<std::string_view> only_key)
        : m_regedit4(regedit4)
        , m_only_key(only_key)
    {
    }

    void read(Lines& lines)
    {
        std::string_view line;
        while (lines.next(line)) {
            line = trim_start(line);
            if (line.empty() || line.front() == ';')
                continue;
            if (line.front() == '[')
                key_line(line, lines.number());
            else if (line.front() == '"' || line.front() == '@')
                value_line(line, lines);
            else
                note(lines.number(), "skipped: neither a key in brackets nor a value");
        }
    }

    ReadHive finish() &&
    {
        ReadHive out;
        out.notes = std::move(m_notes);
        out.hive.keys.reserve(m_sections.size());
        for (Section& section : m_sections) {
            if (deleted_since(section))
                continue;
            if (section.removed.empty()) {
                out.hive.keys.push_back(std::move(section.key));
                continue;
            }
            KeySection key { std::move(section.key.path), {} };
            for (std::size_t i = 0; i < section.key.values.size(); ++i) {
                if (!section.is_removed(i))
                    key.values.push_back(std::move(section.key.values[i]));
            }
            out.hive.keys.push_back(std::move(key));
        }
        return out;
    }

private:
    struct Section {
        KeySection key;
        std::size_t opened { 0 }; // the key line that made it
        std::vector<bool> removed; // beside key.values, once one is deleted
        // The values by name, once the key holds a dozen; a deleted value's
        // number stays until the name is given again.
        NameTable by_name;

        [[nodiscard]] bool is_removed(std::size_t i) const { return i < removed.size() && removed[i]; }
    };

    // Where the values of the following lines go.
    enum class Target {
        BeforeFirstKey,
        Dropped, // a deleted or unnamed key: the editor drops its values without a word
        Section,
    };

    void note(std::size_t line, std::string reason) { m_notes.push_back({ line, std::move(reason) }); }

    // Whether a [-key] line since the section was made removed it or a key
    // above it.
    [[nodiscard]] bool deleted_since(const Section& section) const
    {
        if (m_deleted.empty())
            return false;
        const std::string path = lowered(section.key.path);
        for (std::size_t end = path.find('\\');; end = path.find('\\', end + 1)) {
            auto found = m_deleted.find(path.substr(0, end));
            if (found != m_deleted.end() && found->second > section.opened)
                return true;
            if (end == std::string::npos)
                return false;
        }
    }

    void key_line(std::string_view line, std::size_t number)
    {
        // The last bracket closes, so a key name may hold "]"; what follows
        // it is ignored, as by the editor.
        std::size_t close = line.rfind(']');
        if (close == std::string_view::npos) {
            // The editor keeps the values below with the key before.
            note(number, "skipped: the key has no closing ]");
            return;
        }
        std::string_view inner = line.substr(1, close - 1);
        bool remove = inner.starts_with('-');
        if (remove)
            inner.remove_prefix(1);
        std::string path = normalized_path(inner);
        ++m_sequence;
        if (path.empty()) {
            note(number, "skipped with the values below it: the key has no name");
            m_target = Target::Dropped;
            return;
        }
        if (remove) {
            m_deleted[lowered(path)] = m_sequence;
            m_target = Target::Dropped;
            return;
        }
        if (m_only_key && !is_key_or_below(path, *m_only_key)) {
            m_target = Target::Dropped;
            return;
        }
        m_target = Target::Section;
        auto path_of = [&](std::size_t number) -> std::string_view { return m_sections[number].key.path; };
        std::size_t& slot = m_keys.slot(path, path_of);
        if (slot != NameTable::none) {
            if (!deleted_since(m_sections[slot])) {
                m_current = slot;
                return;
            }
            // The old section stays behind, and stays deleted: a deletion's
            // number only grows.
        } else {
            m_keys.filled();
        }
        m_current = m_sections.size();
        slot = m_current;
        m_sections.push_back(Section { KeySection { std::move(path), {} }, m_sequence, {}, {} });
    }

    void value_line(std::string_view line, Lines& lines)
    {
        std::size_t number = lines.number();
        std::string name;
        std::string_view rest = line;
        if (rest.front() == '@') {
            rest.remove_prefix(1);
        } else {
            if (!read_quoted(rest, number, name)) {
                note(number, "skipped: the value name has no closing quote");
                return;
            }
        }
        rest = trim_start(rest);
        if (!rest.starts_with('=')) {
            note(number, "skipped: no = after the value name");
            return;
        }
        rest = trim_start(rest.substr(1));
        auto data = read_data(rest, lines);
        if (!data) {
            m_notes.push_back(std::move(data).error());
            return;
        }
        if (m_target == Target::BeforeFirstKey) {
            note(number, "skipped: a value before the first key");
            return;
        }
        if (m_target == Target::Dropped)
            return;
        Section& section = m_sections[m_current];
        std::vector<Value>& values = section.key.values;
        auto name_of = [&](std::size_t number) -> std::string_view { return values[number].name; };
        // A few values are searched one by one; from a dozen on, the key
        // keeps a table of their names.
        constexpr std::size_t table_from = 12;
        if (section.by_name.empty() && values.size() >= table_from) {
            for (std::size_t i = 0; i < values.size(); ++i) {
                std::size_t& slot = section.by_name.slot(values[i].name, name_of);
                if (slot == NameTable::none)
                    section.by_name.filled();
                if (slot == NameTable::none || !section.is_removed(i))
                    slot = i;
            }
        }
        std::size_t* slot = nullptr;
        std::optional<std::size_t> found;
        if (!section.by_name.empty()) {
            slot = &section.by_name.slot(name, name_of);
            if (*slot != NameTable::none && !section.is_removed(*slot))
                found = *slot;
        } else {
            for (std::size_t i = 0; i < values.size() && !found; ++i) {
                if (!section.is_removed(i) && same_name(values[i].name, name))
                    found = i;
            }
        }
        if (data->remove) {
            if (found) {
                section.removed.resize(values.size());
                section.removed[*found] = true;
            }
            return;
        }
        if (found) {
            // The first spelling of the name stays, as in the registry.
            values[*found].type = data->type;
            values[*found].data = std::move(data->bytes);
            return;
        }
        if (slot) {
            if (*slot == NameTable::none)
                section.by_name.filled();
            *slot = values.size();
        }
        values.push_back(Value { std::move(name), data->type, std::move(data->bytes) });
    }

    // A quoted text at text[0] == '"' with the editor's escapes \\, \", \n
    // and \r, into `out`; the editor reads any other backslash as nothing,
    // and so does this. Moves `text` past the closing quote.
    bool read_quoted(std::string_view& text, std::size_t number, std::string& out)
    {
        out.clear();
        for (std::size_t i = 1; i < text.size(); ++i) {
            std::size_t special = text.find_first_of("\"\\", i);
            if (special == std::string_view::npos)
                break;
            out.append(text.substr(i, special - i));
            i = special;
            if (text[i] == '"') {
                text.remove_prefix(i + 1);
                return true;
            }
            if (i + 1 == text.size())
                break;
            char escaped = text[++i];
            switch (escaped) {
            case '\\':
            case '"': out.push_back(escaped); break;
            case 'n': out.push_back('\n'); break;
            case 'r': out.push_back('\r'); break;
            default:
                note(number, fmt::format("the unknown escape \\{0} is read as {0}", escaped));
                out.push_back(escaped);
            }
        }
        return false;
    }

    Result<Data, LineNote> read_data(std::string_view text, Lines& lines)
    {
        std::size_t number = lines.number();
        auto skipped = [&](std::string_view why) { return Error { LineNote { number, fmt::format("skipped: {}", why) } }; };
        if (text.starts_with('-')) {
            if (!is_line_end(text.substr(1)))
                return skipped("text after the - that deletes the value");
            return Data { true, ValueType::None, {} };
        }
        if (text.starts_with('"')) {
            if (!read_quoted(text, number, m_text))
                return skipped("the text has no closing quote");
            if (!is_line_end(text))
                return skipped("text after the closing quote");
            return Data { false, ValueType::String, string_value_data(m_text) };
        }
        // The editor knows the data kinds in lower case only.
        if (text.starts_with("dword:")) {
            std::string_view digits = trim_start(text.substr(6));
            std::size_t end = 0;
            while (end < digits.size() && hex_digit(digits[end]) >= 0)
                ++end;
            auto number_value = parse_hex_number(digits.substr(0, end), 8);
            if (!number_value || !is_line_end(digits.substr(end)))
                return skipped("a dword needs one to eight hex digits");
            return Data { false, ValueType::Dword, dword_value_data(*number_value) };
        }
        ValueType type = ValueType::Binary;
        if (text.starts_with("hex:")) {
            text.remove_prefix(4);
        } else if (text.starts_with("hex(")) {
            std::size_t close = text.find("):");
            auto number_value = close == std::string_view::npos ? std::nullopt : parse_hex_number(text.substr(4, close - 4), 8);
            if (!number_value)
                return skipped("the type in hex(...) needs one to eight hex digits");
            type = static_cast<ValueType>(*number_value);
            text.remove_prefix(close + 2);
        } else {
            return skipped("value data of no known kind");
        }
        Data data { false, type, {} };
        // Long data go on over lines that end in a backslash; blank and
        // comment lines between them are passed over, as by the editor.
        while (true) {
            std::string_view segment = text.substr(0, text.find(';'));
            segment = trim_end(segment);
            bool continued = segment.ends_with('\\');
            if (continued)
                segment.remove_suffix(1);
            if (!read_hex_bytes(segment, data.bytes))
                return Error { LineNote { lines.number(), "skipped: hex data must be bytes of one or two hex digits separated by commas" } };
            if (!continued)
                break;
            std::string_view next;
            bool more = false;
            while (lines.next(next)) {
                next = trim_start(next);
                if (!next.empty() && next.front() != ';') {
                    more = true;
                    break;
                }
            }
            // A file that ends here keeps the bytes so far, as the editor
            // does.
            if (!more)
                break;
            text = next;
        }
        if (m_regedit4 && (type == ValueType::String || type == ValueType::ExpandString || type == ValueType::MultiString)) {
            std::vector<std::uint8_t> wide;
            wide.reserve(data.bytes.size() * 2);
            append_utf16le(wide, std::string_view(reinterpret_cast<const char*>(data.bytes.data()), data.bytes.size()));
            data.bytes = std::move(wide);
        }
        return data;
    }

    // "01,2,ff," into `out`: a comma may end the list, blanks may follow
    // a comma but not come before one.
    static bool read_hex_bytes(std::string_view text, std::vector<std::uint8_t>& out)
    {
        text = trim_start(text);
        if (text.empty())
            return true;
        while (true) {
            std::size_t comma = text.find(',');
            auto number = parse_hex_number(text.substr(0, comma), 2);
            if (!number)
                return false;
            out.push_back(static_cast<std::uint8_t>(*number));
            if (comma == std::string_view::npos)
                return true;
            text = trim_start(text.substr(comma + 1));
            if (text.empty())
                return true;
        }
    }

    bool m_regedit4 { false };
    std::optional<std::string_view> m_only_key;
    std::vector<Section> m_sections;
    NameTable m_keys; // the live sections by path
    std::unordered_map<std::string, std::size_t> m_deleted; // lowered path to its last [-key] line
    std::size_t m_sequence { 0 };
    Target m_target { Target::BeforeFirstKey };
    std::size_t m_current { 0 };
    std::vector<LineNote> m_notes;
    std::string m_text; // room for quoted data, used again line after line
};

// ---- Writing ----------------------------------------------------------------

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

bool same_name(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (ascii_lower(a[i]) != ascii_lower(b[i]))
            return false;
    }
    return true;
}

KeySection* find_key(Hive& hive, std::string_view path)
{
    for (KeySection& key : hive.keys) {
        if (same_name(key.path, path))
            return &key;
    }
    return nullptr;
}

Value* find_value(KeySection& key, std::string_view name)
{
    for (Value& value : key.values) {
        if (same_name(value.name, name))
            return &value;
    }
    return nullptr;
}

namespace {

Result<ReadHive> read_hive(Lines& lines, std::optional<std::string_view> only_key)
{
    std::string_view first;
    if (!lines.next(first))
        return error("the file is empty");
    // The editor allows blanks before the header, nothing else around it.
    first = trim_start(first);
    if (first != HEADER && first != HEADER_REGEDIT4)
        return error(fmt::format("the first line is not \"{}\" or \"{}\"", HEADER, HEADER_REGEDIT4));
    Reader reader(first == HEADER_REGEDIT4, only_key);
    reader.read(lines);
    return std::move(reader).finish();
}

}

Result<ReadHive> parse_hive(std::string_view bytes, std::optional<std::string_view> only_key)
{
    ByteSource source = [&](std::span<char> buffer) {
        std::size_t count = std::min(buffer.size(), bytes.size());
        std::copy_n(bytes.data(), count, buffer.data());
        bytes.remove_prefix(count);
        return count;
    };
    return parse_hive(source, only_key);
}

Result<ReadHive> parse_hive(const ByteSource& source, std::optional<std::string_view> only_key)
{
    Lines lines(source);
    return read_hive(lines, only_key);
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
