/*
 * Drives the drawing of the clock face. create builds a View and starts the clock renderer's
 * preparation, falling back to a message renderer when that cannot start. redraw polls the
 * preparation until it hands over a renderer, applies any size that arrived meanwhile, then lets
 * draw_frame decide whether a frame is due: at a clock tick, for the first frame, when the
 * renderer asks, or while the brightness lags its ramp. Each drawn frame picks the night or day
 * brightness and ramps toward it over one second, and next_redraw tells the caller when to wake
 * for the ramp's steps.
 */
#include "core/src/view/view.h"

#include <algorithm>

#include "core/src/timing/timing.h"
#include "platform/log/log.h"

namespace horavanta::core {

namespace {

constexpr std::string_view log_target = "horavanta_core::view";
using namespace std::chrono_literals;
constexpr auto animation_step = 16ms;

}

Instant next_clock_tick(Instant now, std::chrono::system_clock::time_point wall, std::uint64_t interval_ms)
{
    using namespace std::chrono;
    auto since_epoch = duration_cast<milliseconds>(wall.time_since_epoch()).count();
    // Moments before the epoch count as 0, which keeps the modulo on unsigned values.
    std::uint64_t w = since_epoch > 0 ? static_cast<std::uint64_t>(since_epoch) : 0;
    std::uint64_t i = interval_ms == 0 ? 1 : interval_ms;
    // Example: at wall time 12'345'678 ms with a 1000 ms interval, w % i is 678, so the tick is
    // 322 + 5 = 327 ms from now. At an exact multiple, w % i is 0 and the tick is a full interval
    // away, never now.
    return now + milliseconds(i - w % i) + milliseconds(5);
}

float BrightnessTransition::value_at(Instant now) const
{
    float t = std::chrono::duration<float>(now - start).count();
    // Time is clamped at one second, so the value stays at `to` once the ramp is over.
    return from + (to - from) * std::min(t, 1.0F);
}

View::View(std::uint64_t interval_ms, const Settings& settings, ViewClock clock, Instant started)
    : m_clock(std::move(clock))
    , m_interval_ms(interval_ms)
    , m_started(started)
{
    reset(settings);
}

void View::reset(const Settings& settings)
{
    Instant now = m_clock.now();
    m_next_tick = now;
    m_last_frame = now;
    m_night = NightSettings::from_settings(settings);
    m_setup.reset();
    m_renderer.reset();
    m_pending_resize.reset();
    m_brightness = 1;
    m_transition.reset();
    m_first_frame_drawn = false;
}

Result<std::unique_ptr<View>> View::create(const FaceSource& face, const std::shared_ptr<RenderWindow>& window,
    const Settings& settings, std::uint64_t interval_ms, ViewParts parts, Instant started)
{
    auto create_message = std::move(parts.create_message_view);
    auto create_renderer = std::move(parts.create_renderer);
    // The constructor is private, so the View is made with new rather than make_unique.
    auto view = std::unique_ptr<View>(new View(interval_ms, settings, std::move(parts.clock), started));
    auto setup = create_renderer ? create_renderer(face, window, settings)
                                 : Result<std::unique_ptr<ClockSetup>>(error("No clock renderer is built in"));
    if (setup.has_value()) {
        view->m_setup = std::move(setup).value();
        return view;
    }
    HV_ERROR(log_target, "No GPU, showing a message instead of the clock: {}", setup.error());
    auto message = create_message(window);
    if (message.is_error())
        return Error { std::move(message).error() };
    // Resets the times from the clock's current reading before the message renderer takes over.
    view->reset(settings);
    view->m_renderer = std::move(message).value();
    return view;
}

Status<> View::redraw()
{
    if (m_setup) {
        auto polled = m_setup->poll();
        if (auto* failed = std::get_if<ClockSetup::Failed>(&polled)) {
            m_setup.reset();
            HV_ERROR(log_target, "Renderer preparation failed: {}", failed->error);
            return error(std::move(failed->error));
        }
        auto* ready = std::get_if<ClockSetup::Ready>(&polled);
        // While the clock is still preparing, nothing is drawn here; the setup's poll draws any
        // loading frame itself.
        if (!ready)
            return Ok {};
        m_setup.reset();
        m_renderer = std::move(ready->renderer);
        // A size received during preparation is applied once, before the renderer's first frame.
        if (m_pending_resize) {
            auto [width, height] = *m_pending_resize;
            m_pending_resize.reset();
            m_renderer->resize(width, height);
        }
    }
    draw_frame();
    return Ok {};
}

void View::resize(std::uint32_t width, std::uint32_t height)
{
    if (m_renderer)
        m_renderer->resize(width, height);
    else
        m_pending_resize = { width, height };
}

float View::transition_value(Instant now) const { return m_transition ? m_transition->value_at(now) : 1.0F; }

void View::draw_frame()
{
    Instant now = m_clock.now();
    float current = transition_value(now);
    if (!m_renderer)
        return;
    bool tick_due = now >= m_next_tick;
    auto renderer_due = m_renderer->next_redraw();
    // The comparison with m_brightness keeps frames due while the ramp's value is still moving.
    bool due = tick_due || !m_first_frame_drawn || (renderer_due && now >= *renderer_due) || current != m_brightness;
    if (!due)
        return;

    auto wall = m_clock.wall();
    // Only a tick or the first frame schedules the next tick, so frames drawn for the renderer or
    // the ramp do not shift ticks off their wall-clock multiples.
    if (tick_due || !m_first_frame_drawn)
        m_next_tick = next_clock_tick(now, wall, m_interval_ms);

    ClockTime time = m_clock.local_time(wall);
    HV_DEBUG(log_target, "Time: {:02}:{:02}:{:02}", time.hour, time.minute, time.second);

    float target = is_night(m_night, time.hour) ? m_night.brightness : 1.0F;
    // The first frame starts at its target with no ramp. A new target starts a ramp from the
    // current value: going from 1 toward 0.3, half a second in gives 0.65 as the new `from`.
    if (!m_transition)
        m_transition = BrightnessTransition { now, target, target };
    else if (m_transition->to != target)
        m_transition = BrightnessTransition { now, m_transition->value_at(now), target };

    m_brightness = m_transition->value_at(now);
    m_renderer->set_brightness(m_brightness);
    m_renderer->render(time);
    m_last_frame = now;
    if (!m_first_frame_drawn) {
        m_first_frame_drawn = true;
        // Logged only once, for the first frame drawn by whichever renderer drew it.
        HV_INFO(log_target, "First frame rendered {} after start", format_duration(now - m_started));
    }
}

std::optional<Instant> View::next_redraw() const
{
    std::optional<Instant> own = m_renderer ? m_renderer->next_redraw() : std::nullopt;
    Instant now = m_clock.now();
    // A ramp that has just begun still gives its start value; it changes all
    // the same until its second is over.
    bool ramp_running = m_transition && m_transition->from != m_transition->to && now < m_transition->start + 1s;
    bool changing = ramp_running || m_brightness != transition_value(now);
    if (!changing)
        return own;
    // The step counts from the last frame, not from now, so ramp frames come about every 16 ms;
    // the renderer's own earlier time wins.
    Instant step = m_last_frame + animation_step;
    return own ? std::min(*own, step) : step;
}

std::optional<Instant> View::loading_last_frame() const
{
    // Gives none once preparation is over or when the message renderer is in use.
    return m_setup ? m_setup->loading_last_frame() : std::nullopt;
}

}
