/*
 * Reads the user's default-locale time pattern on Windows, converts it from wide text, then
 * classifies and logs it.
 */
#include "core/src/settings/system/system.h"

#include <windows.h>

#include "core/src/settings/system/logged_choice.h"
#include "platform/win32/wide.h"

namespace horavanta::core {

TimeFormat system_time_format()
{
    wchar_t pattern[80];
    int units = GetLocaleInfoEx(LOCALE_NAME_USER_DEFAULT, LOCALE_STIMEFORMAT, pattern, 80);
    // A return of 0 means the query failed, so Hours24 is logged and returned.
    if (units <= 0)
        return logged_choice(TimeFormat::Hours24);
    // The count includes the terminating NUL.
    auto text = platform::win32::from_wide(std::wstring_view(pattern, static_cast<std::size_t>(units - 1)));
    return logged_choice(classify_time_pattern(text));
}

}
