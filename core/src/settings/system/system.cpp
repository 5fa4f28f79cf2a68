#include "core/src/settings/system/system.h"

#include "core/src/settings/system/logged_choice.h"
#include "platform/log/log.h"

namespace horavanta::core {

namespace {

bool is_strftime_flag(char c) { return c == '_' || c == '-' || c == '0' || c == '^' || c == '#'; }

// strftime conversions: %I and %l are 12-hour fields, %r is the 12-hour
// time, %p and %P the AM/PM designator.
TimeFormat classify_posix_pattern(std::string_view pattern)
{
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        if (pattern[i] != '%')
            continue;
        ++i;
        while (i < pattern.size() && (is_strftime_flag(pattern[i]) || (pattern[i] >= '0' && pattern[i] <= '9')))
            ++i;
        if (i < pattern.size() && (pattern[i] == 'E' || pattern[i] == 'O'))
            ++i;
        if (i >= pattern.size())
            break;
        char conversion = pattern[i];
        if (conversion == 'I' || conversion == 'l' || conversion == 'r' || conversion == 'p' || conversion == 'P')
            return TimeFormat::Hours12;
    }
    return TimeFormat::Hours24;
}

}

TimeFormat classify_time_pattern(std::string_view pattern)
{
    // Windows patterns have no "%"; there the AM/PM designator is "t" or "tt"
    // and no other letter matters.
    if (pattern.find('%') != std::string_view::npos)
        return classify_posix_pattern(pattern);
    return pattern.find('t') != std::string_view::npos ? TimeFormat::Hours12 : TimeFormat::Hours24;
}

TimeFormat logged_choice(TimeFormat format)
{
    HV_INFO("horavanta_core::settings::system", "System time format: {} hours",
        format == TimeFormat::Hours12 ? "12" : "24");
    return format;
}

}
