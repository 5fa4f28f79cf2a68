#include <algorithm>
#include <cctype>
#include <string_view>

#include "platform/file/file_internal.h"

namespace horavanta::platform::file {

namespace {

bool is_separator(char c) { return c == '\\' || c == '/'; }

char lower(char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); }

bool same_text(std::string_view a, std::string_view b)
{
    return std::ranges::equal(a, b, [](char x, char y) { return lower(x) == lower(y); });
}

bool is_drive(std::string_view text)
{
    return text.size() >= 2 && std::isalpha(static_cast<unsigned char>(text[0])) && text[1] == ':';
}

// "\\.\", "//./", "\\?\" and the native "\??\": prefixes under which a
// path names an object of the system rather than a file of a folder.
bool has_prefix(std::string_view path, char mark)
{
    return path.size() >= 4 && is_separator(path[0]) && is_separator(path[3]) && path[2] == mark
        && (is_separator(path[1]) || (mark == '?' && path[1] == '?'));
}

// The component that begins at `start`.
std::string_view component_at(std::string_view path, std::size_t start)
{
    std::size_t end = start;
    while (end < path.size() && !is_separator(path[end]))
        ++end;
    return path.substr(start, end - start);
}

// CON, PRN, AUX, NUL, COM0-9, LPT0-9 (the superscript digits ¹²³ too),
// CONIN$ and CONOUT$: devices in every folder, whatever follows a dot or a
// colon and with trailing blanks ignored.
bool is_reserved_name(std::string_view name)
{
    if (is_drive(name))
        name.remove_prefix(2); // "C:NUL"
    name = name.substr(0, std::min(name.find('.'), name.find(':')));
    while (!name.empty() && name.back() == ' ')
        name.remove_suffix(1);
    for (std::string_view device : { "con", "prn", "aux", "nul", "conin$", "conout$" }) {
        if (same_text(name, device))
            return true;
    }
    if (name.size() < 4 || !(same_text(name.substr(0, 3), "com") || same_text(name.substr(0, 3), "lpt")))
        return false;
    std::string_view number = name.substr(3);
    if (number.size() == 1)
        return number[0] >= '0' && number[0] <= '9';
    return number == "\xC2\xB9" || number == "\xC2\xB2" || number == "\xC2\xB3";
}

}

std::optional<FileError> windows_device_refusal(std::string_view path)
{
    const FileError pipe = not_regular("it is a named pipe, not a regular file");
    const FileError device = not_regular("it is a device, not a regular file");
    for (char mark : { '.', '?' }) {
        if (!has_prefix(path, mark))
            continue;
        std::string_view first = component_at(path, 4);
        if (mark == '?' && first.size() == 2 && is_drive(first))
            break; // "\\?\C:\...", a file's long form
        return same_text(first, "pipe") ? pipe : device;
    }
    // "\\server\pipe\name" reaches a pipe, on this machine too.
    if (path.size() > 2 && is_separator(path[0]) && is_separator(path[1])) {
        std::string_view server = component_at(path, 2);
        if (!server.empty() && same_text(component_at(path, 2 + server.size() + 1), "pipe"))
            return pipe;
    }
    std::size_t last = path.find_last_of("\\/");
    std::string_view name = last == std::string_view::npos ? path : path.substr(last + 1);
    if (is_reserved_name(name))
        return not_regular("it is a character device, not a regular file");
    return std::nullopt;
}

}
