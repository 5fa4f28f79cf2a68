#pragma once

// Text at the edge of the Win32 API, which speaks UTF-16 (wchar_t is 16 bits
// there) while the rest of the system speaks UTF-8.

#include <string>
#include <string_view>

namespace horavanta::platform::win32 {

// UTF-8 to UTF-16; malformed bytes become U+FFFD.
[[nodiscard]] std::wstring to_wide(std::string_view utf8);

// UTF-16 to UTF-8; an unpaired surrogate becomes U+FFFD.
[[nodiscard]] std::string from_wide(std::wstring_view wide);

// The system's message for a Windows error code, without the trailing line
// break, followed by the code: "The system cannot find the file specified.
// (os error 2)". Only the code when the system has no message for it.
[[nodiscard]] std::string error_text(unsigned long code);

}
