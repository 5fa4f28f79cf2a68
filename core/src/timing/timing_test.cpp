/*
 * Checks format_duration against fixed texts, covering unit boundaries, zeros kept inside a
 * fraction, a negative value and the smallest representable duration. It then checks that a
 * stopwatch's two marks and its total produce three info records of the timing target, each with
 * the expected prefix followed by a duration of the formatted shape.
 */
#include "core/src/timing/timing.h"

#include <gtest/gtest.h>

#include <regex>

#include "platform/log/log.h"

namespace horavanta::core {
namespace {

using std::chrono::nanoseconds;

TEST(FormatDuration, LargestUnitReachedWithTheRestDownToTheNanosecond)
{
    struct Case {
        std::int64_t nanos;
        const char* text;
    };
    const Case cases[] = {
        { 1'500'000'000, "1.5s" },
        { 2'000'000'000, "2s" },
        { 12'345'678, "12.345678ms" },
        { 250, "250ns" },
        { 0, "0ns" },
        { 999, "999ns" },
        { 1'000, "1\u00b5s" },
        { 1'001, "1.001\u00b5s" },
        { 999'999'999, "999.999999ms" },
        { 61'000'000'001, "61.000000001s" },
        { 1'000'000, "1ms" },
        { -1'500'000, "-1.5ms" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(format_duration(nanoseconds(c.nanos)), c.text) << c.nanos;
}

TEST(FormatDuration, SmallestDurationDoesNotOverflow)
{
    // 2^63 ns splits into 9223372036 whole seconds and 854775808 ns, all nine digits significant.
    EXPECT_EQ(format_duration(nanoseconds::min()), "-9223372036.854775808s");
}

TEST(Timing, MarksAndTotalAreInfoRecordsOfTheTimingTarget)
{
    platform::log::Capture capture;
    Timing timing("Startup");
    timing.mark("metadata parse");
    timing.mark("pipeline creation");
    timing.total();

    auto records = capture.records();
    ASSERT_EQ(records.size(), 3u);
    // Measured durations change from run to run, so only their shape is matched: digits, an
    // optional fraction and one unit.
    const std::regex duration("\\d+(\\.\\d+)?(s|ms|\u00b5s|ns)");
    const char* prefixes[] = { "Startup: metadata parse took ", "Startup: pipeline creation took ", "Startup: total " };
    for (std::size_t i = 0; i < records.size(); ++i) {
        EXPECT_EQ(records[i].level, platform::log::Level::Info);
        EXPECT_EQ(records[i].target, "horavanta_core::timing");
        const std::string& message = records[i].message;
        // rfind starting at position 0 tests whether the message begins with the prefix.
        ASSERT_EQ(message.rfind(prefixes[i], 0), 0u) << message;
        EXPECT_TRUE(std::regex_match(message.substr(std::string(prefixes[i]).size()), duration)) << message;
    }
}

}
}
