/*
 * Checks night dimming end to end through from_settings. It covers which of the 24 hours dim under
 * several schedules and modes, and how each setting falls back to its default on its own. It also
 * checks that an unknown mode word is logged under the night target with its quotes escaped.
 */
#include "core/src/night/night.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/log/log.h"

namespace horavanta::core {
namespace {

using platform::log::Level;

// Settings that turn the schedule on with the given hours and leave brightness at its default.
Settings schedule(std::int32_t start, std::int32_t end)
{
    return { { "nightmode", std::string("schedule") }, { "nightstart", start }, { "nightend", end } };
}

// Lists the hours 0 to 23 that is_night dims, so a whole schedule can be compared in one
// expectation.
std::vector<std::uint32_t> night_hours(const NightSettings& night)
{
    std::vector<std::uint32_t> hours;
    for (std::uint32_t hour = 0; hour < 24; ++hour)
        if (is_night(night, hour))
            hours.push_back(hour);
    return hours;
}

TEST(NightHours, ScheduleAcrossMidnightWithinADayAndEqualHours)
{
    using ::testing::ElementsAre;
    EXPECT_THAT(night_hours(NightSettings::from_settings(schedule(21, 7))),
        ElementsAre(0, 1, 2, 3, 4, 5, 6, 21, 22, 23));
    EXPECT_THAT(night_hours(NightSettings::from_settings(schedule(1, 4))), ElementsAre(1, 2, 3));
    // Equal start and end dim no hour at all, while mode on dims all 24.
    EXPECT_TRUE(night_hours(NightSettings::from_settings(schedule(5, 5))).empty());
    EXPECT_EQ(night_hours(NightSettings::from_settings({ { "nightmode", std::string("on") } })).size(), 24u);
    // With no settings the mode is Off, so no hour dims whatever the default hours are.
    EXPECT_TRUE(night_hours(NightSettings::from_settings({})).empty());
}

TEST(NightSettingsFromSettings, EachValueOnItsOwn)
{
    struct Case {
        const char* what;
        Settings settings;
        NightSettings expected;
    };
    // In the time-format case Hours24 reads as 24, which is out of range for nightend, so it keeps
    // 7. For brightness the same value means 24 percent, or 0.24. Bool, text and number values of
    // the wrong kind give the defaults.
    const Case cases[] = {
        { "nothing set", {}, { 21, 7, 0.3F, NightMode::Off } },
        { "all given", { { "nightmode", std::string("on") }, { "nightstart", 22 }, { "nightend", 6 },
                           { "nightbrightness", 45 } },
            { 22, 6, 0.45F, NightMode::On } },
        { "brightness 30", { { "nightbrightness", 30 } }, { 21, 7, 0.3F, NightMode::Off } },
        { "brightness above 100", { { "nightbrightness", 250 } }, { 21, 7, 1.0F, NightMode::Off } },
        { "negative brightness", { { "nightbrightness", -5 } }, { 21, 7, 0.0F, NightMode::Off } },
        { "hour 24 and negative hour", { { "nightstart", 24 }, { "nightend", -1 } }, { 21, 7, 0.3F, NightMode::Off } },
        { "hour 0", { { "nightstart", 0 }, { "nightend", 0 } }, { 0, 0, 0.3F, NightMode::Off } },
        { "time formats read as 12 and 24",
            { { "nightstart", TimeFormat::Hours12 }, { "nightend", TimeFormat::Hours24 },
                { "nightbrightness", TimeFormat::Hours24 } },
            { 12, 7, 0.24F, NightMode::Off } },
        { "auto and other kinds give defaults",
            { { "nightstart", TimeFormat::Auto }, { "nightend", true }, { "nightbrightness", std::string("x") },
                { "nightmode", 1 } },
            { 21, 7, 0.3F, NightMode::Off } },
    };
    for (const auto& c : cases)
        EXPECT_EQ(NightSettings::from_settings(c.settings), c.expected) << c.what;
}

TEST(NightSettingsFromSettings, AnUnknownModeWordWarnsAndDoesNotDim)
{
    platform::log::Capture capture;
    auto upper = NightSettings::from_settings({ { "nightmode", std::string("ON") } });
    // The word a"b\c checks that quotes and backslashes are both escaped in the message.
    auto odd = NightSettings::from_settings({ { "nightmode", std::string("a\"b\\c") } });
    EXPECT_EQ(upper.mode, NightMode::Off);
    EXPECT_EQ(odd.mode, NightMode::Off);
    EXPECT_THAT(capture.messages(Level::Warn),
        ::testing::ElementsAre("Night mode \"ON\" is unknown, the clock does not dim",
            "Night mode \"a\\\"b\\\\c\" is unknown, the clock does not dim"));
    auto records = capture.records();
    ASSERT_FALSE(records.empty());
    // The first record carries the night module's log target.
    EXPECT_EQ(records[0].target, "horavanta_core::night");
}

}
}
