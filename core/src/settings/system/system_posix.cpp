#include "core/src/settings/system/system.h"

#include <memory>
#include <optional>
#include <string>

#include <langinfo.h>
#include <locale.h>

#include "core/src/settings/system/logged_choice.h"

namespace horavanta::core {

namespace {

struct LocaleDeleter {
    void operator()(locale_t locale) const { freelocale(locale); }
};
using LocaleHandle = std::unique_ptr<std::remove_pointer_t<locale_t>, LocaleDeleter>;

// The time pattern of the user's LC_TIME locale, read through a locale object
// of its own so that the process locale stays as it is.
std::optional<std::string> user_time_pattern()
{
    LocaleHandle locale(newlocale(LC_TIME_MASK, "", static_cast<locale_t>(nullptr)));
    if (!locale)
        return std::nullopt;
    const char* pattern = nl_langinfo_l(T_FMT, locale.get());
    if (!pattern)
        return std::nullopt;
    return std::string(pattern);
}

}

TimeFormat system_time_format()
{
    auto pattern = user_time_pattern();
    return logged_choice(pattern ? classify_time_pattern(*pattern) : TimeFormat::Hours24);
}

}
