// Reading a hive file as the registry editor imports it.

#include <algorithm>
#include <optional>
#include <span>
#include <utility>

#include <fmt/format.h>

#include "platform/registry/deleted_keys_internal.h"
#include "platform/registry/hive_format.h"
#include "platform/registry/hive_text_internal.h"
#include "platform/registry/line_source_internal.h"
#include "platform/registry/number_table_internal.h"

namespace horavanta::platform::registry::hive {

namespace {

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

    void read(LineSource& lines)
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
        out.lines_not_noted = m_lines_not_noted;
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
        NumberTable by_name;

        [[nodiscard]] bool is_removed(std::size_t i) const { return i < removed.size() && removed[i]; }
    };

    // Where the values of the following lines go.
    enum class Target {
        BeforeFirstKey,
        Dropped, // a deleted, unnamed or too deep key: its values go with it
        Section,
    };

    // The first notes are kept whole; after them the lines are only
    // counted, so that the memory of a read does not grow with its bad
    // lines.
    void note(std::size_t line, std::string reason)
    {
        if (m_notes.size() < MAX_NOTES) {
            m_notes.push_back({ line, std::move(reason) });
        } else if (line != m_last_noted) {
            ++m_lines_not_noted;
        }
        m_last_noted = line;
    }

    void note(LineNote line_note) { note(line_note.line, std::move(line_note.reason)); }

    // Whether a [-key] line since the section was made removed it or a key
    // above it.
    [[nodiscard]] bool deleted_since(const Section& section) const
    {
        return !m_deleted.empty() && m_deleted.deleted_after(section.key.path, section.opened);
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
        if (key_levels(path) > MAX_KEY_LEVELS) {
            note(number,
                fmt::format("skipped with the values below it: the key is more than {} levels deep", MAX_KEY_LEVELS));
            m_target = Target::Dropped;
            return;
        }
        if (remove) {
            m_deleted.add(path, m_sequence);
            m_target = Target::Dropped;
            return;
        }
        if (m_only_key && !is_key_or_below(path, *m_only_key)) {
            m_target = Target::Dropped;
            return;
        }
        m_target = Target::Section;
        std::size_t& slot = m_keys.slot(
            name_hash(path), [&](std::size_t number) { return same_name(m_sections[number].key.path, path); },
            [&](std::size_t number) { return name_hash(m_sections[number].key.path); });
        if (slot != NumberTable::none) {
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

    void value_line(std::string_view line, LineSource& lines)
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
            note(std::move(data).error());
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
        auto matches = [&](std::string_view name) {
            return [&values, name](std::size_t number) { return same_name(values[number].name, name); };
        };
        auto hash_of = [&](std::size_t number) { return name_hash(values[number].name); };
        // A few values are searched one by one; from a dozen on, the key
        // keeps a table of their names.
        constexpr std::size_t table_from = 12;
        if (section.by_name.empty() && values.size() >= table_from) {
            for (std::size_t i = 0; i < values.size(); ++i) {
                std::size_t& slot = section.by_name.slot(name_hash(values[i].name), matches(values[i].name), hash_of);
                if (slot == NumberTable::none)
                    section.by_name.filled();
                if (slot == NumberTable::none || !section.is_removed(i))
                    slot = i;
            }
        }
        std::size_t* slot = nullptr;
        std::optional<std::size_t> found;
        if (!section.by_name.empty()) {
            slot = &section.by_name.slot(name_hash(name), matches(name), hash_of);
            if (*slot != NumberTable::none && !section.is_removed(*slot))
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
            if (*slot == NumberTable::none)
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

    Result<Data, LineNote> read_data(std::string_view text, LineSource& lines)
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
    NumberTable m_keys; // the live sections by path
    DeletedKeys m_deleted;
    std::size_t m_sequence { 0 }; // of key lines
    Target m_target { Target::BeforeFirstKey };
    std::size_t m_current { 0 };
    std::vector<LineNote> m_notes;
    std::size_t m_lines_not_noted { 0 };
    std::size_t m_last_noted { 0 };
    std::string m_text; // room for quoted data, used again line after line
};

Result<ReadHive> read_hive(LineSource& lines, std::optional<std::string_view> only_key)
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
    LineSource lines(source);
    return read_hive(lines, only_key);
}

}
