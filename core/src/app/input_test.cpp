/*
 * Table test for ExitOnInput: each case feeds a short sequence of events to a fresh instance and
 * checks the reason given for the last event only.
 */
#include "core/src/app/input.h"

#include <gtest/gtest.h>

#include <vector>

namespace horavanta::core {
namespace {

using namespace platform::window;

TEST(ExitOnInput, WhichEventsEndTheRun)
{
    struct Case {
        const char* what;
        std::vector<WindowEvent> events;
        // The reason given for the last event; "" for none.
        const char* reason;
    };
    const Case cases[] = {
        { "key press", { KeyboardInput { ElementState::Pressed, 38, false } }, "key pressed" },
        { "key release of a key held at start", { KeyboardInput { ElementState::Released, 38, false } },
            "key pressed" },
        { "synthetic key press", { KeyboardInput { ElementState::Pressed, 38, true } }, "" },
        { "synthetic key release", { KeyboardInput { ElementState::Released, 38, true } }, "" },
        { "first cursor position", { CursorMoved { 500, 300 } }, "" },
        { "the same place again", { CursorMoved { 500, 300 }, CursorMoved { 500, 300 } }, "" },
        { "exactly 10 pixels", { CursorMoved { 500, 300 }, CursorMoved { 506, 308 } }, "" },
        { "just over 10 pixels", { CursorMoved { 500, 300 }, CursorMoved { 510.01, 300 } }, "mouse moved" },
        { "measured from the first position, not the last",
            { CursorMoved { 500, 300 }, CursorMoved { 508, 300 }, CursorMoved { 492, 300 }, CursorMoved { 511, 300 } },
            "mouse moved" },
        { "small steps that add up",
            { CursorMoved { 0, 0 }, CursorMoved { 4, 0 }, CursorMoved { 8, 0 }, CursorMoved { 12, 0 } },
            "mouse moved" },
        { "wheel", { MouseWheel { 0, 1 } }, "mouse or touch input" },
        { "button press", { MouseInput { ElementState::Pressed, 1 } }, "mouse or touch input" },
        { "button release", { MouseInput { ElementState::Released, 3 } }, "mouse or touch input" },
        { "touch", { Touch { TouchPhase::Started, 1, 5, 5 } }, "mouse or touch input" },
        { "resize", { Resized { { 10, 10 } } }, "" },
        { "redraw", { RedrawRequested {} }, "" },
    };
    for (const auto& c : cases) {
        // A fresh ExitOnInput for each case, so no cursor origin carries over from the case
        // before.
        ExitOnInput rules;
        std::optional<std::string_view> reason;
        for (const auto& event : c.events)
            reason = rules.reason(event);
        // Only the last answer is compared, so earlier events can set the origin without being
        // checked; in "small steps that add up" the origin is (0, 0), 4 and 8 stay within 10, and
        // 12 exceeds it.
        EXPECT_EQ(reason.value_or(""), c.reason) << c.what;
    }
}

}
}
