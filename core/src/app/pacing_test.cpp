/*
 * Tests plan_before_wait with hand-built PacingState values that cover each branch: the hidden
 * window, the start-up limit, and the steady state of next redraw and next tick.
 */
#include "core/src/app/pacing.h"

#include <gtest/gtest.h>

namespace horavanta::core {
namespace {

using namespace std::chrono_literals;

// A base moment far from the clock's zero point, so states built with earlier offsets such as now
// - 1s stay after it.
constexpr PacingInstant t0 = PacingInstant() + 100h;

// A shown window with a View that is neither preparing nor animating, so only the tick 700 ms
// ahead decides the plan.
PacingState running_clock()
{
    PacingState state;
    state.started = t0;
    state.now = t0 + 5s;
    state.has_window = true;
    state.shown = true;
    state.has_view = true;
    state.next_tick = state.now + 700ms;
    return state;
}

TEST(FramePacing, AHiddenWindowIsShownAfterThreeSeconds)
{
    PacingState state;
    state.started = t0;
    state.has_window = true;
    state.now = t0 + 2s;
    auto early = plan_before_wait(state);
    EXPECT_FALSE(early.show_window);
    EXPECT_EQ(early.wake_up, state.now + 100ms);

    // 1 ms past the limit, because the check is strictly greater than 3 s; showing leaves no
    // wake-up because this state has no View.
    state.now = t0 + 3s + 1ms;
    auto late = plan_before_wait(state);
    EXPECT_TRUE(late.show_window);
    EXPECT_FALSE(late.wake_up.has_value());
    EXPECT_FALSE(late.request_redraw);
}

TEST(FramePacing, StartUpAsksForARedrawOnlyEvery16Milliseconds)
{
    struct Case {
        const char* what;
        std::optional<std::chrono::milliseconds> loading_frame_ago;
        std::optional<std::chrono::milliseconds> request_ago;
        bool redraw;
        std::optional<std::chrono::milliseconds> wake_in;
    };
    // Each row gives ages relative to now, and the wake-up falls 16 ms after the later of the two;
    // a loading frame 10 ms ago wakes in 6 ms.
    const Case cases[] = {
        { "nothing drawn yet", std::nullopt, std::nullopt, true, std::nullopt },
        { "a loading frame just now", 0ms, std::nullopt, false, 16ms },
        { "a loading frame 10 ms ago", 10ms, std::nullopt, false, 6ms },
        { "a loading frame 16 ms ago", 16ms, std::nullopt, true, std::nullopt },
        { "a request 5 ms ago that drew nothing", 40ms, 5ms, false, 11ms },
        { "a request without any loading frame", std::nullopt, 3ms, false, 13ms },
        { "both long ago", 50ms, 20ms, true, std::nullopt },
    };
    for (const auto& c : cases) {
        PacingState state = running_clock();
        state.preparing = true;
        if (c.loading_frame_ago)
            state.loading_last_frame = state.now - *c.loading_frame_ago;
        if (c.request_ago)
            state.last_preparing_redraw = state.now - *c.request_ago;
        state.next_redraw = state.now - 1s; // never read while preparing
        auto plan = plan_before_wait(state);
        EXPECT_EQ(plan.request_redraw, c.redraw) << c.what;
        std::optional<PacingInstant> wake;
        if (c.wake_in)
            wake = state.now + *c.wake_in;
        EXPECT_EQ(plan.wake_up, wake) << c.what;
    }
}

TEST(FramePacing, AfterStartUpTheViewsNextFrameOrTheNextTick)
{
    PacingState idle = running_clock();
    auto tick = plan_before_wait(idle);
    EXPECT_EQ(tick.wake_up, idle.next_tick);
    EXPECT_FALSE(tick.request_redraw);

    PacingState animating = running_clock();
    animating.next_redraw = animating.now + 16ms;
    EXPECT_EQ(plan_before_wait(animating).wake_up, animating.now + 16ms);

    PacingState due = running_clock();
    // A next redraw equal to now counts as due, since only a strictly later moment sets a wake-up.
    due.next_redraw = due.now;
    auto now = plan_before_wait(due);
    EXPECT_TRUE(now.request_redraw);
    EXPECT_FALSE(now.wake_up.has_value());

    PacingState tick_past = running_clock();
    tick_past.next_tick = tick_past.now - 1ms;
    EXPECT_TRUE(plan_before_wait(tick_past).request_redraw);

    PacingState no_view = running_clock();
    no_view.has_view = false;
    auto nothing = plan_before_wait(no_view);
    EXPECT_FALSE(nothing.request_redraw);
    EXPECT_FALSE(nothing.wake_up.has_value());
}

TEST(FramePacing, TheViewsRulesReplaceTheHiddenWindowsWakeUp)
{
    // After 1 s hidden the window branch first sets a 100 ms wake-up, and the tick branch then
    // replaces it with next_tick, 400 ms ahead.
    PacingState state = running_clock();
    state.shown = false;
    state.now = t0 + 1s;
    state.next_tick = state.now + 400ms;
    auto plan = plan_before_wait(state);
    EXPECT_EQ(plan.wake_up, state.next_tick);
}

}
}
