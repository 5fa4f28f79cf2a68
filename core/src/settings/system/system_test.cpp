/*
 * Tests classify_time_pattern on Windows and strftime patterns. Also checks that
 * system_time_format on the running machine gives a concrete choice and logs it exactly once under
 * its target.
 */
#include "core/src/settings/system/system.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/log/log.h"

namespace horavanta::core {
namespace {

TEST(SystemTimeFormat, ClassifiesWindowsAndPosixPatterns)
{
    struct Case {
        const char* pattern;
        TimeFormat expected;
    };
    // Edge cases: an upper-case "T" is no designator in Windows patterns. "%t" and "%%p" pass
    // because the character right after each "%" is read as the conversion. A trailing lone "%"
    // ends the scan.
    const Case cases[] = {
        // Windows: a lower-case "t" anywhere means 12 hours.
        { "h:mm:ss tt", TimeFormat::Hours12 },
        { "tt h:mm:ss", TimeFormat::Hours12 },
        { "HH:mm:ss", TimeFormat::Hours24 },
        { "H:mm:ss", TimeFormat::Hours24 },
        { "HH:mm:ss T", TimeFormat::Hours24 },
        { "", TimeFormat::Hours24 },
        // POSIX strftime patterns.
        { "%I:%M:%S %p", TimeFormat::Hours12 },
        { "%r", TimeFormat::Hours12 },
        { "%l:%M %P", TimeFormat::Hours12 },
        { "%-I:%M", TimeFormat::Hours12 },
        { "%OI:%OM", TimeFormat::Hours12 },
        { "%H:%M:%S", TimeFormat::Hours24 },
        { "%T", TimeFormat::Hours24 },
        { "%H.%M.%S %Z", TimeFormat::Hours24 },
        // "%t" is a tab and "%%p" a literal "%p": neither is a 12-hour field.
        { "%H:%M:%S%t", TimeFormat::Hours24 },
        { "%H:%M %%p", TimeFormat::Hours24 },
        { "%H:%M %", TimeFormat::Hours24 },
    };
    for (auto& c : cases)
        EXPECT_EQ(classify_time_pattern(c.pattern), c.expected) << "'" << c.pattern << "'";
}

TEST(SystemTimeFormat, NeverAutoAndAlwaysLogged)
{
    platform::log::Capture capture;
    auto format = system_time_format();
    EXPECT_NE(format, TimeFormat::Auto);
    // The expected line follows whatever the machine's locale chose, so this test holds under a
    // 12-hour locale and a 24-hour locale alike.
    auto expected = format == TimeFormat::Hours12 ? "System time format: 12 hours" : "System time format: 24 hours";
    EXPECT_THAT(capture.messages(platform::log::Level::Info), testing::ElementsAre(expected));
    ASSERT_EQ(capture.records().size(), 1u);
    EXPECT_EQ(capture.records()[0].target, "horavanta_core::settings::system");
}

}
}
