// The hive file is the registry only where there is no system registry.
#ifndef _WIN32

#include "platform/registry/hive_file.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fmt/format.h>

namespace horavanta::platform::registry::hive {

namespace {

char ascii_lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

std::string_view trim_blanks(std::string_view text)
{
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
        text.remove_suffix(1);
    return text;
}

bool starts_with_ascii_case(std::string_view text, std::string_view prefix)
{
    return text.size() >= prefix.size() && same_name(text.substr(0, prefix.size()), prefix);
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

// A quoted text starting at `text[0] == '"'`, with \\ and \" escaped. Gives
// the unescaped text and what follows the closing quote.
std::optional<std::pair<std::string, std::string_view>> read_quoted(std::string_view text)
{
    std::string out;
    for (std::size_t i = 1; i < text.size(); ++i) {
        char c = text[i];
        if (c == '"')
            return std::pair { std::move(out), text.substr(i + 1) };
        if (c == '\\' && i + 1 < text.size() && (text[i + 1] == '\\' || text[i + 1] == '"')) {
            out.push_back(text[++i]);
            continue;
        }
        out.push_back(c);
    }
    return std::nullopt;
}

std::optional<std::vector<std::uint8_t>> parse_hex_bytes(std::string_view text)
{
    std::vector<std::uint8_t> bytes;
    text = trim_blanks(text);
    if (text.empty())
        return bytes;
    while (true) {
        std::size_t comma = text.find(',');
        auto number = parse_hex_number(trim_blanks(text.substr(0, comma)), 2);
        if (!number)
            return std::nullopt;
        bytes.push_back(static_cast<std::uint8_t>(*number));
        if (comma == std::string_view::npos)
            return bytes;
        text.remove_prefix(comma + 1);
    }
}

std::optional<Value> parse_data(std::string name, std::string_view data)
{
    data = trim_blanks(data);
    if (!data.empty() && data.front() == '"') {
        auto quoted = read_quoted(data);
        if (!quoted || !trim_blanks(quoted->second).empty())
            return std::nullopt;
        return Value { std::move(name), ValueType::String, string_value_data(quoted->first) };
    }
    if (starts_with_ascii_case(data, "dword:")) {
        auto number = parse_hex_number(data.substr(6), 8);
        if (!number)
            return std::nullopt;
        std::uint32_t v = *number;
        return Value { std::move(name), ValueType::Dword,
            { static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8), static_cast<std::uint8_t>(v >> 16),
                static_cast<std::uint8_t>(v >> 24) } };
    }
    ValueType type = ValueType::Binary;
    std::string_view rest;
    if (starts_with_ascii_case(data, "hex:")) {
        rest = data.substr(4);
    } else if (starts_with_ascii_case(data, "hex(")) {
        std::size_t close = data.find("):");
        if (close == std::string_view::npos)
            return std::nullopt;
        auto number = parse_hex_number(data.substr(4, close - 4), 8);
        if (!number)
            return std::nullopt;
        type = static_cast<ValueType>(*number);
        rest = data.substr(close + 2);
    } else {
        return std::nullopt;
    }
    auto bytes = parse_hex_bytes(rest);
    if (!bytes)
        return std::nullopt;
    return Value { std::move(name), type, std::move(*bytes) };
}

// The text as UTF-8: a UTF-16LE file (as the registry editor writes) is
// converted, a UTF-8 byte-order mark dropped.
std::string as_utf8(std::string_view text)
{
    if (text.size() >= 2 && static_cast<unsigned char>(text[0]) == 0xff && static_cast<unsigned char>(text[1]) == 0xfe) {
        auto bytes = std::span(reinterpret_cast<const std::uint8_t*>(text.data()) + 2, text.size() - 2);
        return decode_utf16le(bytes);
    }
    if (text.starts_with("\xef\xbb\xbf"))
        text.remove_prefix(3);
    return std::string(text);
}

std::vector<std::string_view> split_lines(std::string_view text)
{
    std::vector<std::string_view> lines;
    while (!text.empty()) {
        std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        lines.push_back(line);
        if (end == std::string_view::npos)
            break;
        text.remove_prefix(end + 1);
    }
    return lines;
}

bool is_under(std::string_view path, std::string_view ancestor)
{
    return path.size() > ancestor.size() && path[ancestor.size()] == '\\'
        && same_name(path.substr(0, ancestor.size()), ancestor);
}

void put_value(KeySection& key, Value value)
{
    if (Value* existing = find_value(key, value.name))
        *existing = std::move(value);
    else
        key.values.push_back(std::move(value));
}

void remove_value(KeySection& key, std::string_view name)
{
    std::erase_if(key.values, [&](const Value& value) { return same_name(value.name, name); });
}

std::string quote(std::string_view text)
{
    std::string out = "\"";
    for (char c : text) {
        if (c == '\\' || c == '"')
            out.push_back('\\');
        out.push_back(c);
    }
    out.push_back('"');
    return out;
}

// The text of a REG_SZ when the quoted form gives back exactly these bytes:
// one terminating NUL, no other NUL, no line break, well-formed UTF-16.
std::optional<std::string> quotable_string(const Value& value)
{
    if (value.type != ValueType::String || value.data.size() < 2 || value.data.size() % 2 != 0)
        return std::nullopt;
    std::string text = decode_utf16le(std::span(value.data).first(value.data.size() - 2));
    if (text.find_first_of(std::string_view("\0\r\n", 3)) != std::string::npos)
        return std::nullopt;
    if (string_value_data(text) != value.data)
        return std::nullopt;
    return text;
}

// Hex data wrapped as the registry editor does: lines of at most 80
// characters, continued with a backslash and two blanks.
void append_hex(std::string& out, std::size_t line_start, const std::vector<std::uint8_t>& data)
{
    std::size_t column = out.size() - line_start;
    for (std::size_t i = 0; i < data.size(); ++i) {
        bool last = i + 1 == data.size();
        std::string piece = fmt::format("{:02x}{}", data[i], last ? "" : ",");
        // A piece that ends in a comma keeps room for the backslash after it.
        if (column + piece.size() + (last ? 0 : 1) > 80 && column > 2) {
            out += "\\\n  ";
            column = 2;
        }
        out += piece;
        column += piece.size();
    }
}

SystemError error_from_errno(int error)
{
    switch (error) {
    case ENOENT:
    case ENOTDIR:
        return { error_code::path_not_found };
    case EACCES:
    case EPERM:
    case EROFS:
        return { error_code::access_denied };
    case ENOSPC:
    case EDQUOT:
        return { error_code::disk_full };
    case EIO:
        return { error_code::write_fault };
    default:
        return { error_code::registry_io_failed };
    }
}

Status<SystemError> write_all(int fd, std::string_view text)
{
    while (!text.empty()) {
        ssize_t written = ::write(fd, text.data(), text.size());
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return Error { error_from_errno(errno) };
        }
        text.remove_prefix(static_cast<std::size_t>(written));
    }
    return Ok {};
}

std::string parent_folder(const std::string& path)
{
    std::size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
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

Result<Hive> parse_hive(std::string_view file_text)
{
    std::string text = as_utf8(file_text);
    std::vector<std::string_view> lines = split_lines(text);
    Hive hive;
    bool seen_header = false;
    constexpr std::size_t no_key = static_cast<std::size_t>(-1);
    std::size_t current = no_key; // index into hive.keys
    bool in_deleted_key = false;
    for (std::size_t index = 0; index < lines.size(); ++index) {
        std::size_t number = index + 1;
        std::string line(trim_blanks(lines[index]));
        // Long hex data continue on the next line after a backslash.
        while (!line.empty() && line.back() == '\\' && index + 1 < lines.size()) {
            line.pop_back();
            line += trim_blanks(lines[++index]);
        }
        if (line.empty() || line.front() == ';')
            continue;
        if (!seen_header) {
            if (line != HEADER)
                return error(fmt::format("line {}: not a registry file (no \"{}\" header)", number, HEADER));
            seen_header = true;
            continue;
        }
        if (line.front() == '[') {
            if (line.back() != ']' || line.size() < 3)
                return error(fmt::format("line {}: a key line must end with ]", number));
            std::string_view path = std::string_view(line).substr(1, line.size() - 2);
            current = no_key;
            in_deleted_key = path.front() == '-';
            if (in_deleted_key) {
                path.remove_prefix(1);
                std::erase_if(hive.keys,
                    [&](const KeySection& key) { return same_name(key.path, path) || is_under(key.path, path); });
                continue;
            }
            if (KeySection* existing = find_key(hive, path)) {
                current = static_cast<std::size_t>(existing - hive.keys.data());
            } else {
                hive.keys.push_back(KeySection { std::string(path), {} });
                current = hive.keys.size() - 1;
            }
            continue;
        }
        std::string name;
        std::string_view rest;
        if (line.front() == '@') {
            rest = std::string_view(line).substr(1);
        } else if (line.front() == '"') {
            auto quoted = read_quoted(line);
            if (!quoted)
                return error(fmt::format("line {}: the value name has no closing quote", number));
            name = std::move(quoted->first);
            rest = quoted->second;
        } else {
            return error(fmt::format("line {}: expected a key in brackets or a value", number));
        }
        rest = trim_blanks(rest);
        if (rest.empty() || rest.front() != '=')
            return error(fmt::format("line {}: expected = after the value name", number));
        rest.remove_prefix(1);
        if (in_deleted_key)
            continue;
        if (current == no_key)
            return error(fmt::format("line {}: a value before the first key", number));
        KeySection& key = hive.keys[current];
        if (trim_blanks(rest) == "-") {
            remove_value(key, name);
            continue;
        }
        auto value = parse_data(std::move(name), rest);
        if (!value)
            return error(fmt::format("line {}: value data that cannot be read", number));
        put_value(key, std::move(*value));
    }
    if (!seen_header)
        return error(fmt::format("not a registry file (no \"{}\" header)", HEADER));
    return hive;
}

std::string format_hive(const Hive& hive)
{
    std::string out = fmt::format("{}\n\n", HEADER);
    for (const KeySection& key : hive.keys) {
        out += fmt::format("[{}]\n", key.path);
        for (const Value& value : key.values) {
            std::size_t line_start = out.size();
            out += value.name.empty() ? std::string("@") : quote(value.name);
            out += '=';
            if (auto text = quotable_string(value)) {
                out += quote(*text);
            } else if (value.type == ValueType::Dword && value.data.size() == 4) {
                std::uint32_t v = value.data[0] | (value.data[1] << 8) | (value.data[2] << 16)
                    | (static_cast<std::uint32_t>(value.data[3]) << 24);
                out += fmt::format("dword:{:08x}", v);
            } else {
                if (value.type == ValueType::Binary)
                    out += "hex:";
                else
                    out += fmt::format("hex({:x}):", static_cast<std::uint32_t>(value.type));
                append_hex(out, line_start, value.data);
            }
            out += '\n';
        }
        out += '\n';
    }
    return out;
}

std::string hive_path()
{
    std::string folder;
    const char* config = std::getenv("XDG_CONFIG_HOME");
    if (config && config[0] == '/') {
        folder = config;
    } else {
        const char* home = std::getenv("HOME");
        if (!home || !home[0]) {
            const passwd* user = ::getpwuid(::getuid());
            home = user && user->pw_dir ? user->pw_dir : "/";
        }
        folder = fmt::format("{}/.config", home);
    }
    return folder + "/horavanta/registry.reg";
}

Result<std::optional<std::string>, SystemError> read_hive_file(const std::string& path)
{
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENOENT)
            return std::optional<std::string> {};
        return Error { error_from_errno(errno) };
    }
    std::string text;
    char buffer[8192];
    while (true) {
        ssize_t count = ::read(fd, buffer, sizeof buffer);
        if (count < 0) {
            if (errno == EINTR)
                continue;
            int saved = errno;
            ::close(fd);
            return Error { error_from_errno(saved) };
        }
        if (count == 0)
            break;
        text.append(buffer, static_cast<std::size_t>(count));
    }
    ::close(fd);
    return std::optional<std::string> { std::move(text) };
}

Status<SystemError> write_temporary(const std::string& path, std::string_view text)
{
    std::string temporary = path + ".tmp";
    int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0)
        return Error { error_from_errno(errno) };
    auto written = write_all(fd, text);
    // Without fsync a crash after the rename could leave an empty file under
    // the old name.
    if (written && ::fsync(fd) != 0)
        written = Error { error_from_errno(errno) };
    if (::close(fd) != 0 && written)
        written = Error { error_from_errno(errno) };
    if (!written)
        ::unlink(temporary.c_str());
    return written;
}

Status<SystemError> replace_with_temporary(const std::string& path)
{
    std::string temporary = path + ".tmp";
    if (::rename(temporary.c_str(), path.c_str()) != 0) {
        int saved = errno;
        ::unlink(temporary.c_str());
        return Error { error_from_errno(saved) };
    }
    // The rename itself lasts only once the folder is on the disk.
    int folder = ::open(parent_folder(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder >= 0) {
        ::fsync(folder);
        ::close(folder);
    }
    return Ok {};
}

Result<std::string, SystemError> keep_damaged(const std::string& path)
{
    for (int attempt = 1; attempt <= 1000; ++attempt) {
        std::string name = attempt == 1 ? path + ".damaged" : fmt::format("{}.damaged-{}", path, attempt);
        if (::renameat2(AT_FDCWD, path.c_str(), AT_FDCWD, name.c_str(), RENAME_NOREPLACE) == 0)
            return name;
        if (errno != EEXIST)
            return Error { error_from_errno(errno) };
    }
    return Error { SystemError { error_code::registry_io_failed } };
}

Result<HiveLock, SystemError> HiveLock::acquire(const std::string& path)
{
    std::string lock_path = path + ".lock";
    int fd = ::open(lock_path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0)
        return Error { error_from_errno(errno) };
    while (::flock(fd, LOCK_EX) != 0) {
        if (errno != EINTR) {
            int saved = errno;
            ::close(fd);
            return Error { error_from_errno(saved) };
        }
    }
    return HiveLock(fd);
}

HiveLock::HiveLock(HiveLock&& other) noexcept
    : m_fd(std::exchange(other.m_fd, -1))
{
}

HiveLock::~HiveLock()
{
    if (m_fd >= 0)
        ::close(m_fd); // closing releases the lock
}

Status<SystemError> make_parent_folders(const std::string& path)
{
    std::string folder = parent_folder(path);
    for (std::size_t slash = folder.find('/', 1);; slash = folder.find('/', slash + 1)) {
        std::string part = folder.substr(0, slash);
        if (::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST)
            return Error { error_from_errno(errno) };
        if (slash == std::string::npos)
            break;
    }
    return Ok {};
}

}

#endif
