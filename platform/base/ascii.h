#pragma once

// ASCII steps of reading formats whose keywords and escapes are ASCII
// whatever the text around them holds.

namespace horavanta::platform {

[[nodiscard]] constexpr char ascii_lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// The value of a hexadecimal digit of either case; -1 for any other character.
[[nodiscard]] constexpr int hex_digit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    c = ascii_lower(c);
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

}
