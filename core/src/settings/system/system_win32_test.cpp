#include "core/src/settings/system/system.h"

#include <cstdlib>
#include <string>

#include <windows.h>

#include <gtest/gtest.h>

#include "platform/log/log.h"
#include "platform/win32/wide.h"

namespace horavanta::core {
namespace {

std::string user_time_pattern()
{
    wchar_t pattern[80];
    int units = GetLocaleInfoEx(LOCALE_NAME_USER_DEFAULT, LOCALE_STIMEFORMAT, pattern, 80);
    return units > 0 ? platform::win32::from_wide(std::wstring_view(pattern, static_cast<std::size_t>(units - 1))) : "";
}

TEST(SystemTimeFormatWin32, ClassifiesTheUsersPattern)
{
    auto pattern = user_time_pattern();
    ASSERT_FALSE(pattern.empty());
    EXPECT_EQ(system_time_format(), classify_time_pattern(pattern)) << pattern;
}

// The build runs this binary once more under each of a 12-hour and a 24-hour
// locale (wine takes the user's locale from LC_ALL) and names the answer.
TEST(SystemTimeFormatWin32, FollowsTheLocale)
{
    const char* expected = std::getenv("HV_EXPECTED_TIME_FORMAT");
    if (!expected)
        GTEST_SKIP() << "run without a chosen locale";
    platform::log::Capture capture;
    auto format = system_time_format();
    EXPECT_EQ(format, std::string(expected) == "12" ? TimeFormat::Hours12 : TimeFormat::Hours24) << user_time_pattern();
    ASSERT_EQ(capture.records().size(), 1u);
    EXPECT_EQ(capture.records()[0].message, "System time format: " + std::string(expected) + " hours");
}

}
}
