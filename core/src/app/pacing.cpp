/*
 * Turns a snapshot of App and View timing into one plan: show the window, request a redraw, and
 * set a wake-up time, in any combination. It keeps no state, so the same state always gives the
 * same plan.
 */
#include "core/src/app/pacing.h"

#include <algorithm>

namespace horavanta::core {

namespace {

using namespace std::chrono_literals;

}

PacingPlan plan_before_wait(const PacingState& state)
{
    PacingPlan plan;
    // Runs before the View rules, which can overwrite this 100 ms wake-up with their own.
    if (state.has_window && !state.shown) {
        if (state.now - state.started > 3s)
            plan.show_window = true;
        else
            plan.wake_up = state.now + 100ms;
    }
    if (!state.has_view)
        return plan;

    if (state.preparing) {
        std::optional<PacingInstant> last = state.loading_last_frame;
        // Takes the later of the last loading frame and the last request: a frame at now - 40 ms
        // and a request at now - 5 ms give a wake-up at now + 11 ms.
        if (state.last_preparing_redraw)
            last = last ? std::max(*last, *state.last_preparing_redraw) : state.last_preparing_redraw;
        if (!last || state.now >= *last + 16ms)
            plan.request_redraw = true;
        else
            plan.wake_up = *last + 16ms;
        return plan;
    }

    if (state.next_redraw) {
        if (state.now < *state.next_redraw)
            plan.wake_up = state.next_redraw;
        else
            plan.request_redraw = true;
        return plan;
    }
    if (state.next_tick > state.now)
        plan.wake_up = state.next_tick;
    else
        plan.request_redraw = true;
    return plan;
}

}
