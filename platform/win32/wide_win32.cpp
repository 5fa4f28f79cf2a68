/*
 * Adapts the unicode module's UTF-8 and UTF-16 converters to Win32's wchar_t strings by copying
 * unit by unit. Also formats system error messages.
 */
#include "platform/win32/wide.h"

#include <windows.h>

#include <fmt/format.h>

#include "platform/unicode/unicode.h"

namespace horavanta::platform::win32 {

// The unit-by-unit copies between wstring and u16string depend on both types being 16 bits.
static_assert(sizeof(wchar_t) == sizeof(char16_t));

std::wstring to_wide(std::string_view utf8)
{
    auto utf16 = unicode::utf8_to_utf16(utf8);
    return std::wstring(utf16.begin(), utf16.end());
}

std::string from_wide(std::wstring_view wide)
{
    return unicode::utf16_to_utf8(std::u16string(wide.begin(), wide.end()));
}

std::string error_text(unsigned long code)
{
    wchar_t* buffer = nullptr;
    // With FORMAT_MESSAGE_ALLOCATE_BUFFER the system allocates the text and stores its pointer
    // through the argument, which is why &buffer is cast and LocalFree is called afterwards.
    DWORD length = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM
            | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, code, MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT), reinterpret_cast<wchar_t*>(&buffer), 0,
        nullptr);
    std::string message;
    if (length > 0 && buffer) {
        message = from_wide(std::wstring_view(buffer, length));
        LocalFree(buffer);
        // System messages end with a line break and sometimes a space; these are removed so the
        // code follows on the same line.
        while (!message.empty() && (message.back() == '\n' || message.back() == '\r' || message.back() == ' '))
            message.pop_back();
    }
    if (message.empty())
        return fmt::format("os error {}", code);
    return fmt::format("{} (os error {})", message, code);
}

}
