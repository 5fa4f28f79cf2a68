#pragma once

// The system's 12- or 24-hour choice, from the user's locale.

#include <string_view>

#include "core/src/settings/system/time_format.h"

namespace horavanta::core {

// Hours12 when a time pattern shows an AM/PM designator or a 12-hour field:
// Windows patterns ("h:mm:ss tt") by a lower-case "t"; POSIX strftime
// patterns ("%I:%M:%S %p") by %I, %l, %r or %p (also behind E or O
// modifiers). Hours24 otherwise. Never Auto.
[[nodiscard]] TimeFormat classify_time_pattern(std::string_view pattern);

// The user's choice: on Windows the locale's LOCALE_STIMEFORMAT
// (GetLocaleInfoEx), elsewhere the time format (nl_langinfo(T_FMT)) of the
// LC_TIME locale that the environment names; Hours24 when the query fails.
// Logs "System time format: {} hours" (info, target
// horavanta_core::settings::system). Never Auto.
[[nodiscard]] TimeFormat system_time_format();

}
