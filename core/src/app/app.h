#pragma once

// The application object that the window event loop drives for the whole
// run of a clock: it creates the window and the View at the first resume,
// ends the run on the events that end it, and chooses the loop's next
// wake-up.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "core/src/app/input.h"
#include "core/src/app/render_window/render_window.h"
#include "core/src/settings/settings.h"
#include "core/src/view/face_kind/face_kind.h"
#include "core/src/view/view.h"
#include "platform/base/result.h"
#include "platform/window/window.h"

namespace horavanta::core {

// The screensaver host's preview area.
struct PreviewParent {
    std::uint64_t handle { 0 };
    std::uint32_t width { 1 };  // physical pixels, at least 1
    std::uint32_t height { 1 }; // physical pixels, at least 1
};

class App final : public platform::window::ApplicationHandler {
public:
    // Logs "Detected format: SVG Clock (metadata-driven)"; never fails.
    [[nodiscard]] static Result<std::unique_ptr<App>> from_svg(std::string svg, std::uint64_t interval_ms);
    // Fails with the face kind's error for a name of no known kind.
    [[nodiscard]] static Result<std::unique_ptr<App>> from_file(std::string path, std::uint64_t interval_ms);

    ~App() override;
    App(const App&) = delete;
    App& operator=(const App&) = delete;

    void set_settings(Settings settings) { m_settings = std::move(settings); }
    // How the View is made; the clock renderer and the message screen unless
    // a test says otherwise.
    void set_view_parts(ViewParts parts) { m_parts = std::move(parts); }

    // Set by the shell before the loop runs.
    std::optional<PreviewParent> preview;
    bool fullscreen { false };
    bool exit_on_input { false };
    // The pointer is hidden over the window from its creation.
    bool hide_cursor { false };

    void resumed(platform::window::EventLoop& loop) override;
    void window_event(platform::window::EventLoop& loop, platform::window::WindowId window,
        const platform::window::WindowEvent& event) override;
    void about_to_wait(platform::window::EventLoop& loop) override;

    // Makes the window visible once.
    void show_window();

    [[nodiscard]] const View* view() const { return m_view.get(); }
    [[nodiscard]] const std::shared_ptr<RenderWindow>& window() const { return m_window; }

private:
    App(FaceSource face, std::uint64_t interval_ms);

    FaceSource m_face;
    Settings m_settings;
    ViewParts m_parts;
    std::uint64_t m_interval_ms { 1000 };
    Instant m_started;
    std::shared_ptr<RenderWindow> m_window;
    std::unique_ptr<View> m_view;
    ExitOnInput m_exit_rules;
    std::optional<Instant> m_last_preparing_redraw;
    bool m_shown { false };
};

// The View's parts of a real run: the SVG clock renderer and the message
// screen, with the system clocks.
[[nodiscard]] ViewParts default_view_parts();

}
