/*
 * Checks local_clock_time under explicit POSIX TZ strings applied through setenv and tzset. Each
 * test resets the zone to UTC before and after it runs, so a zone set by one test never leaks into
 * another.
 */
#include "core/src/view/local_time/local_time.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

namespace horavanta::core {
namespace {

using namespace std::chrono;

class LocalTime : public ::testing::Test {
protected:
    void SetUp() override { set_zone("UTC0"); }
    void TearDown() override { set_zone("UTC0"); }
    static void set_zone(const char* zone)
    {
        setenv("TZ", zone, 1);
        tzset();
    }
};

TEST_F(LocalTime, TimeOfDayUnderTheZoneRules)
{
    // 2026-12-16 10:08:42.123 UTC.
    auto moment = sys_days(year(2026) / 12 / 16) + hours(10) + minutes(8) + seconds(42) + milliseconds(123);
    EXPECT_EQ(local_clock_time(moment), (ClockTime { 10, 8, 42, 123 }));

    // "XYZ-5:30" is five and a half hours ahead of UTC, so 10:08 becomes 15:38. "XYZ11" is eleven
    // hours behind, so 10:08 becomes 23:08 on the previous day.
    set_zone("XYZ-5:30");
    EXPECT_EQ(local_clock_time(moment), (ClockTime { 15, 38, 42, 123 }));
    set_zone("XYZ11");
    EXPECT_EQ(local_clock_time(moment), (ClockTime { 23, 8, 42, 123 }));
}

TEST_F(LocalTime, MillisecondStaysBelowAThousandAndBeforeTheEpochCountsForward)
{
    // One nanosecond before midnight floors to 999 ms and never rounds up into the next second.
    auto last = sys_days(year(2026) / 1 / 1) - nanoseconds(1);
    EXPECT_EQ(local_clock_time(last), (ClockTime { 23, 59, 59, 999 }));
    auto before_epoch = sys_days(year(1970) / 1 / 1) - milliseconds(250);
    EXPECT_EQ(local_clock_time(before_epoch), (ClockTime { 23, 59, 59, 750 }));
}

}
}
