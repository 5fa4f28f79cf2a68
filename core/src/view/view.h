#pragma once

// The face view: what the App draws through. It holds the renderer (the SVG
// clock once its first preparation is done, or the message screen when the
// clock cannot be set up), decides at each redraw request whether a frame is
// due, turns the local time into the frame's ClockTime and dims the clock at
// night with a brightness that changes over one second.

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <variant>

#include "core/src/app/render_window/render_window.h"
#include "core/src/metadata/formula/formula.h"
#include "core/src/night/night.h"
#include "core/src/settings/settings.h"
#include "core/src/view/face_kind/face_kind.h"
#include "core/src/view/local_time/local_time.h"
#include "core/src/view/view_renderer/view_renderer.h"
#include "platform/base/result.h"

namespace horavanta::core {

using Instant = std::chrono::steady_clock::time_point;

// The first preparation of the clock renderer while it runs.
class ClockSetup {
public:
    struct Preparing { };
    struct Failed {
        std::string error;
    };
    struct Ready {
        std::unique_ptr<ViewRenderer> renderer;
    };
    using Poll = std::variant<Preparing, Failed, Ready>;

    virtual ~ClockSetup() = default;
    // Asks without blocking; while preparing it draws a loading frame when
    // one is due.
    [[nodiscard]] virtual Poll poll() = 0;
    // When the loading indicator last presented a frame; none before its first.
    [[nodiscard]] virtual std::optional<Instant> loading_last_frame() const = 0;
};

// The clocks a View reads; tests give their own.
struct ViewClock {
    std::function<Instant()> now { [] { return std::chrono::steady_clock::now(); } };
    std::function<std::chrono::system_clock::time_point()> wall { [] { return std::chrono::system_clock::now(); } };
    // The local time of day of a wall-clock moment.
    std::function<ClockTime(std::chrono::system_clock::time_point)> local_time {
        [](std::chrono::system_clock::time_point moment) { return local_clock_time(moment); }
    };
};

// What a View is made of.
struct ViewParts {
    std::function<Result<std::unique_ptr<ClockSetup>>(
        const FaceSource& face, const std::shared_ptr<RenderWindow>& window, const Settings& settings)>
        create_renderer;
    std::function<Result<std::unique_ptr<ViewRenderer>>(const std::shared_ptr<RenderWindow>& window)>
        create_message_view;
    ViewClock clock;
};

// The next clock tick: 5 ms after the next multiple of `interval_ms` (1 when
// 0) in wall-clock milliseconds since the Unix epoch (0 before it).
[[nodiscard]] Instant next_clock_tick(Instant now, std::chrono::system_clock::time_point wall, std::uint64_t interval_ms);

// A brightness going linearly from `from` to `to` over one second.
struct BrightnessTransition {
    Instant start;
    float from { 1 };
    float to { 1 };

    [[nodiscard]] float value_at(Instant now) const;
};

class View {
public:
    // Sets up the renderer of the face. When that fails for any reason, logs
    // "No GPU, showing a message instead of the clock: {}" (error) and shows
    // the message screen; fails only when that cannot be made either, with
    // its text. `started` is the run's start (the App's), from which the
    // first frame's record counts, whichever renderer draws it.
    [[nodiscard]] static Result<std::unique_ptr<View>> create(const FaceSource& face,
        const std::shared_ptr<RenderWindow>& window, const Settings& settings, std::uint64_t interval_ms,
        ViewParts parts, Instant started);

    View(const View&) = delete;
    View& operator=(const View&) = delete;

    // Polls the first preparation while it runs, then draws a frame when one
    // is due. Fails when the preparation failed ("Renderer preparation
    // failed: {}" is logged).
    [[nodiscard]] Status<> redraw();

    // The window's new size; held until the clock renderer exists.
    void resize(std::uint32_t width, std::uint32_t height);

    // When a frame is needed regardless of clock ticks: the renderer's own
    // next frame, and 16 ms after the last frame while the brightness changes.
    [[nodiscard]] std::optional<Instant> next_redraw() const;

    [[nodiscard]] Instant next_tick() const { return m_next_tick; }
    [[nodiscard]] bool preparing() const { return m_setup != nullptr; }
    [[nodiscard]] std::optional<Instant> loading_last_frame() const;
    [[nodiscard]] float brightness() const { return m_brightness; }

private:
    View(std::uint64_t interval_ms, const Settings& settings, ViewClock clock, Instant started);
    void reset(const Settings& settings);
    void draw_frame();
    [[nodiscard]] float transition_value(Instant now) const;

    ViewClock m_clock;
    std::unique_ptr<ClockSetup> m_setup;
    std::unique_ptr<ViewRenderer> m_renderer;
    std::optional<std::pair<std::uint32_t, std::uint32_t>> m_pending_resize;
    std::uint64_t m_interval_ms { 1000 };
    Instant m_next_tick;
    Instant m_started;
    Instant m_last_frame;
    NightSettings m_night;
    std::optional<BrightnessTransition> m_transition;
    float m_brightness { 1 };
    bool m_first_frame_drawn { false };
};

}
