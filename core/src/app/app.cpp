/*
 * Implements the App declared in app.h as the handler that the window event loop calls. resumed
 * builds a hidden window and then the View over it, and it stores the window only once the View
 * exists. window_event passes resizes and redraws to that View and ends the loop on close, or on
 * what ExitOnInput reports when exit_on_input is set. about_to_wait copies the App's and the
 * View's timing into a PacingState and carries out the plan that plan_before_wait returns.
 * m_shown, m_window and m_view are read by all three, and show_window is what makes the window
 * visible.
 */
#include "core/src/app/app.h"

#include <cstdio>
#include <cstdlib>

#include "core/src/app/pacing.h"
#include "core/src/timing/timing.h"
#include "platform/log/log.h"

namespace horavanta::core {

namespace {

constexpr std::string_view log_target = "horavanta_core::app";

using namespace platform::window;

// Flushes so the message reaches stderr before abort ends the process without running the usual
// exit handlers.
[[noreturn]] void broken_invariant(const std::string& message)
{
    std::fprintf(stderr, "%s\n", message.c_str());
    std::fflush(stderr);
    std::abort();
}

}

// m_started is taken here, before any window exists; the 3 s show-window limit in the pacing plan
// and the View both measure from it.
App::App(FaceSource face, std::uint64_t interval_ms)
    : m_face(std::move(face))
    , m_parts(default_view_parts())
    , m_interval_ms(interval_ms)
    , m_started(std::chrono::steady_clock::now())
{
    HV_INFO(log_target, "Update interval: {} ms", interval_ms);
    HV_INFO(log_target, "");
}

App::~App() = default;

// Always succeeds; the log line uses the View's log target rather than this file's.
Result<std::unique_ptr<App>> App::from_svg(std::string svg, std::uint64_t interval_ms)
{
    HV_INFO("horavanta_core::view", "Detected format: {}", display_name(FaceKind::Svg));
    return std::unique_ptr<App>(new App(FaceSource::builtin(std::move(svg)), interval_ms));
}

Result<std::unique_ptr<App>> App::from_file(std::string path, std::uint64_t interval_ms)
{
    auto face = HV_TRY(FaceSource::from_path(std::move(path)));
    return std::unique_ptr<App>(new App(std::move(face), interval_ms));
}

// Does nothing before resumed has stored the window, and does nothing after the first call, so the
// first redraw and the pacing plan may both call it freely.
void App::show_window()
{
    if (!m_window || m_shown)
        return;
    m_window->window()->show();
    m_shown = true;
}

void App::resumed(EventLoop& loop)
{
    // A later resume keeps the existing window and View.
    if (m_window)
        return;
    Timing timing("Resume");

    WindowAttributes attributes;
    attributes.title = "Horavanta";
    attributes.inner_size = LogicalSize { 800, 600 };
    // Created hidden; it is shown after the first successful redraw, or by the pacing plan once 3
    // s have passed since m_started.
    attributes.visible = false;
    attributes.cursor_visible = !hide_cursor;
    if (preview) {
        // In preview the window takes the host area's physical size, sits at its top-left corner
        // and has no decorations, as a child of the host handle.
        attributes.inner_size = PhysicalSize { preview->width, preview->height };
        attributes.position = PhysicalPosition { 0, 0 };
        attributes.parent = preview->handle;
        attributes.decorations = false;
    }
    auto created = loop.create_window(attributes);
    if (created.is_error()) {
        // The preview host's window may be gone or unfit by the time ours is
        // made: that ends the preview, it breaks no invariant of ours.
        if (preview) {
            HV_ERROR(log_target, "Preview window creation failed: {}", created.error());
            loop.exit();
            return;
        }
        broken_invariant("Failed to create the window: " + created.error());
    }
    auto window = std::make_shared<RenderWindow>(std::move(created).value());
    if (fullscreen)
        window->window()->set_fullscreen();
    timing.mark("window creation");

    // The View receives the shared window, so the window stays alive while either the App or the
    // View holds it.
    auto view = View::create(m_face, window, m_settings, m_interval_ms, m_parts, m_started);
    if (view.is_error()) {
        HV_ERROR(log_target, "Renderer creation failed: {}", view.error());
        loop.exit();
        return;
    }
    timing.mark("renderer setup");
    timing.total();

    // m_window is stored only after the View exists, so about_to_wait and show_window see no
    // window at all when View creation failed.
    m_window = std::move(window);
    m_view = std::move(view).value();
    // The first frame is drawn before the window is shown, so the window never appears before a
    // frame exists; a failed first draw ends the run.
    if (m_view->redraw().is_error()) {
        loop.exit();
        return;
    }
    show_window();
    m_window->window()->request_redraw();
}

void App::window_event(EventLoop& loop, WindowId, const WindowEvent& event)
{
    if (auto* resized = std::get_if<Resized>(&event)) {
        if (m_view)
            m_view->resize(resized->size.width, resized->size.height);
        return;
    }
    if (std::holds_alternative<CloseRequested>(event) || std::holds_alternative<Destroyed>(event)) {
        HV_INFO(log_target, "Window closed");
        loop.exit();
        return;
    }
    if (std::holds_alternative<RedrawRequested>(event)) {
        if (m_view && m_view->redraw().is_error()) {
            loop.exit();
            return;
        }
        show_window();
        return;
    }
    // Resize and redraw events have already returned above, so they never reach the exit rules.
    if (!exit_on_input)
        return;
    if (auto reason = m_exit_rules.reason(event)) {
        HV_INFO(log_target, "Exiting: {}", *reason);
        loop.exit();
    }
}

void App::about_to_wait(EventLoop& loop)
{
    // The View fields keep their defaults when there is no View; plan_before_wait then returns
    // after the window check without reading them.
    PacingState state;
    state.now = std::chrono::steady_clock::now();
    state.started = m_started;
    state.has_window = m_window != nullptr;
    state.shown = m_shown;
    state.has_view = m_view != nullptr;
    if (m_view) {
        state.preparing = m_view->preparing();
        state.loading_last_frame = m_view->loading_last_frame();
        state.last_preparing_redraw = m_last_preparing_redraw;
        state.next_redraw = m_view->next_redraw();
        state.next_tick = m_view->next_tick();
    }
    PacingPlan plan = plan_before_wait(state);
    if (plan.show_window)
        show_window();
    // A wake-up is handed to the loop only when the plan has one.
    if (plan.wake_up)
        loop.set_wake_up(plan.wake_up);
    if (plan.request_redraw && m_window) {
        // Only requests made while preparing are recorded, and that record is what spaces start-up
        // redraws 16 ms apart.
        if (state.preparing)
            m_last_preparing_redraw = state.now;
        m_window->window()->request_redraw();
    }
}

}
