// Which monitor a window covers, and when the server is asked to look at
// its outputs again.

#include <optional>
#include <vector>

// Before Xlib, whose macros (None, Bool) would break it.
#include <gtest/gtest.h>

#include "platform/window/monitor.h"

namespace horavanta::platform::window {
namespace {

// Compares every field of both monitors, area and name, one by one.
bool same(const Monitor& a, const Monitor& b)
{
    return a.area.x == b.area.x && a.area.y == b.area.y && a.area.width == b.area.width
        && a.area.height == b.area.height && a.name == b.name;
}

// Each case is traced through find_monitor: a name beats the point, and an unknown name (99) falls
// back to the point. A monitor spans [x, x + width), so x = 1920 lies on the right one. The one at
// 3000 ends at 4920 and is clipped to the screen's edge at 3840, leaving a width of 840. The one
// at 4000 keeps nothing after clipping, so the whole screen comes back.
TEST(Monitors, TheNamedMonitorThenTheOneHoldingThePointThenTheFirstWithinTheScreen)
{
    const Monitor screen { { 0, 0, 3840, 1080 } };
    const Monitor left { { 0, 0, 1920, 1080 }, 11 };
    const Monitor right { { 1920, 0, 1920, 1080 }, 12 };
    const Monitor beyond { { 3000, 0, 1920, 1080 }, 13 };
    struct Case {
        const char* what;
        std::vector<Monitor> monitors;
        Atom name;
        int x;
        int y;
        Monitor expected;
    };
    const Case cases[] = {
        { "the named one, wherever the point", { left, right }, 12, 10, 10, right },
        { "the one holding the point", { left, right }, 0, 2000, 500, right },
        { "a name that is gone: the point decides", { left, right }, 99, 100, 500, left },
        { "a point off every monitor: the first", { left, right }, 0, -5, 500, left },
        { "the right edge belongs to the next", { left, right }, 0, 1920, 0, right },
        { "clipped to the screen", { beyond }, 13, 0, 0, { { 3000, 0, 840, 1080 }, 13 } },
        { "wholly off the screen: the screen", { { { 4000, 0, 100, 100 }, 14 } }, 14, 0, 0, screen },
        { "no monitors: the screen", {}, 0, 10, 10, screen },
    };
    for (const Case& c : cases)
        EXPECT_TRUE(same(find_monitor(c.monitors, screen, c.name, c.x, c.y), c.expected)) << c.what;
}

// The probe is slow: it is asked for where the monitors do not span the
// screen, once for each size the screen takes.
TEST(Monitors, TheServerIsAskedToLookAtItsOutputsOnceForEachSizeOfTheScreen)
{
    // Together 1920 + 1280 = 3200 wide and 1080 high, so they span the `wide` screen exactly.
    const std::vector<Monitor> spanning { { { 0, 0, 1920, 1080 }, 1 }, { { 1920, 0, 1280, 1024 }, 2 } };
    const std::vector<Monitor> small { { { 0, 0, 800, 600 }, 1 } };
    const Monitor wide { { 0, 0, 3200, 1080 } };
    const Monitor large { { 0, 0, 1600, 1200 } };
    const Monitor larger { { 0, 0, 2000, 1500 } };
    struct Step {
        const char* what;
        const std::vector<Monitor>& monitors;
        Monitor screen;
        bool probe;
    };
    // The steps run in order against one `checked`, so each result depends on the step before it.
    const Step steps[] = {
        { "spanning the screen", spanning, wide, false },
        { "a new size the monitors do not span", small, large, true },
        { "the same size again (panning)", small, large, false },
        { "and again", small, large, false },
        { "another size", small, larger, true },
        { "spanning at last", small, { { 0, 0, 800, 600 } }, false },
        { "back to a size probed before", small, larger, true },
        { "no monitors at all", {}, large, false },
    };
    // Starts empty, so the first size met always counts as new.
    std::optional<PhysicalSize> checked;
    for (const Step& step : steps) {
        EXPECT_EQ(asks_for_probe(step.monitors, step.screen, checked), step.probe) << step.what;
        // Every call records the screen's size, whether it probed or not.
        EXPECT_EQ(checked, (PhysicalSize { step.screen.area.width, step.screen.area.height })) << step.what;
    }
}

}
}
