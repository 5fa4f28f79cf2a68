#pragma once

// The small text steps of reading a hive file, shared by its parts.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/base/ascii.h"

namespace horavanta::platform::registry::hive {

using platform::ascii_lower;
using platform::hex_digit;

inline bool is_blank(char c) { return c == ' ' || c == '\t'; }

inline std::string_view trim_start(std::string_view text)
{
    while (!text.empty() && is_blank(text.front()))
        text.remove_prefix(1);
    return text;
}

inline std::string_view trim_end(std::string_view text)
{
    while (!text.empty() && is_blank(text.back()))
        text.remove_suffix(1);
    return text;
}

inline std::optional<std::uint32_t> parse_hex_number(std::string_view text, std::size_t max_digits)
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
inline bool is_line_end(std::string_view rest)
{
    rest = trim_start(rest);
    return rest.empty() || rest.front() == ';';
}

// A hash of names that compare without regard to ASCII case (FNV-1a over
// the lowered bytes), fed a piece at a time.
class NameHash {
public:
    void add(std::string_view name)
    {
        for (char c : name)
            m_hash = (m_hash ^ static_cast<unsigned char>(ascii_lower(c))) * 1099511628211u;
    }
    // Mixes in a number, as of a parent in a tree of names.
    void add_number(std::uint64_t number)
    {
        for (int shift = 0; shift < 64; shift += 8)
            m_hash = (m_hash ^ ((number >> shift) & 0xff)) * 1099511628211u;
    }
    [[nodiscard]] std::uint64_t value() const { return m_hash; }

private:
    std::uint64_t m_hash { 14695981039346656037u };
};

inline std::uint64_t name_hash(std::string_view name)
{
    NameHash hash;
    hash.add(name);
    return hash.value();
}

}
