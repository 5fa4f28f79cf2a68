#pragma once

// What the App does before the event loop waits, apart from any window.

#include <chrono>
#include <optional>

namespace horavanta::core {

using PacingInstant = std::chrono::steady_clock::time_point;

struct PacingState {
    PacingInstant now;
    PacingInstant started;
    bool has_window { false };
    bool shown { false };
    bool has_view { false };
    // The View's first preparation is still running, its answer not taken:
    // the job's own wake-up asks for the redraw that takes it.
    bool preparing { false };
    // The loading indicator's last frame, and the App's last redraw request
    // while preparing.
    std::optional<PacingInstant> loading_last_frame;
    std::optional<PacingInstant> last_preparing_redraw;
    // View::next_redraw and the View's next tick.
    std::optional<PacingInstant> next_redraw;
    PacingInstant next_tick;
};

struct PacingPlan {
    bool show_window { false };
    bool request_redraw { false };
    std::optional<PacingInstant> wake_up;
};

// A hidden window is shown after 3 s and looked at every 100 ms until then.
// While the first preparation runs, a redraw is asked for only when 16 ms
// have passed since the last loading frame or the last such request, and
// the wake-up is set for that moment otherwise, so start-up never spins.
// Afterwards the View's next redraw decides, else its next tick; a moment
// that has come asks for a redraw instead of a wake-up.
[[nodiscard]] PacingPlan plan_before_wait(const PacingState& state);

}
