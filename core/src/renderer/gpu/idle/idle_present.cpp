// A bare loop of the GPU layer for performance comparisons: a full-screen
// window that is cleared and presented once a second, nothing else. Runs
// until its window closes or it is killed.

#include <chrono>
#include <cstdio>
#include <memory>
#include <optional>

#include "core/src/app/render_window/render_window.h"
#include "core/src/renderer/gpu/setup/setup.h"
#include "platform/base/result.h"
#include "platform/gpu/gpu.h"
#include "platform/window/window.h"

namespace {

using namespace horavanta;
using namespace std::chrono_literals;
namespace gpu = platform::gpu;
namespace window = platform::window;

// Runs through the handler's callbacks. resumed builds the window and its GPU state, about_to_wait
// presents once a second, and window_event ends the loop on close or destruction.
class IdleLoop final : public window::ApplicationHandler {
public:
    void resumed(window::EventLoop& loop) override
    {
        window::WindowAttributes attributes;
        attributes.title = "Idle present";
        attributes.cursor_visible = false;
        auto created = loop.create_window(attributes);
        // If the window or its GPU cannot be made, the error goes to stderr and the loop ends,
        // leaving m_gpu empty.
        if (created.is_error()) {
            std::fprintf(stderr, "%s\n", created.error().c_str());
            loop.exit();
            return;
        }
        m_window = std::make_shared<core::RenderWindow>(std::move(created).value());
        m_window->window()->set_fullscreen();
        auto made = core::create_window_gpu(m_window, "idle_present");
        if (made.is_error()) {
            std::fprintf(stderr, "%s\n", made.error().c_str());
            loop.exit();
            return;
        }
        m_gpu.emplace(std::move(made).value());
        // Starting the schedule at now makes the first about_to_wait present at once.
        m_next = std::chrono::steady_clock::now();
    }

    void window_event(window::EventLoop& loop, window::WindowId, const window::WindowEvent& event) override
    {
        if (std::holds_alternative<window::CloseRequested>(event) || std::holds_alternative<window::Destroyed>(event))
            loop.exit();
    }

    void about_to_wait(window::EventLoop& loop) override
    {
        // Until resumed has succeeded there is nothing to present, and no wake-up is set.
        if (!m_gpu)
            return;
        auto now = std::chrono::steady_clock::now();
        if (now >= m_next) {
            if (auto drawn = present_cleared(); drawn.is_error())
                std::fprintf(stderr, "%s\n", drawn.error().c_str());
            // The next present is timed from now, not from the previous mark, so a late wake-up
            // never leads to a burst of catch-up frames.
            m_next = now + 1s;
        }
        // Asks the loop to wake at the next mark, even when this call presented nothing.
        loop.set_wake_up(m_next);
    }

private:
    Status<> present_cleared()
    {
        auto frame = m_gpu->surface.current_texture();
        // When no frame can be had, the surface is configured again at the window's current pixel
        // size and this round draws nothing. The next try comes a second later.
        if (frame.is_error()) {
            auto size = m_window->size_in_pixels();
            m_gpu->config.width = size.width;
            m_gpu->config.height = size.height;
            HV_TRY(m_gpu->surface.configure(m_gpu->device, m_gpu->config));
            return Ok {};
        }
        auto view = HV_TRY(frame->texture.create_view());
        auto encoder = HV_TRY(m_gpu->device.create_command_encoder("Idle Encoder"));
        {
            // One color attachment is cleared to opaque black and stored. The pass draws nothing,
            // and it is ended and dropped inside its block before the encoder is finished.
            auto pass = encoder.begin_render_pass(
                { "Idle Render Pass", { { view, gpu::LoadOp::Clear, gpu::StoreOp::Store, gpu::Color { 0, 0, 0, 1 } } } });
            pass.end();
        }
        auto commands = HV_TRY(encoder.finish());
        HV_TRY(m_gpu->queue.submit(commands));
        return m_gpu->surface.present();
    }

    std::shared_ptr<core::RenderWindow> m_window;
    std::optional<core::WindowGpu> m_gpu;
    std::chrono::steady_clock::time_point m_next;
};

}

int main()
{
    auto loop = window::EventLoop::create();
    if (loop.is_error()) {
        std::fprintf(stderr, "%s\n", loop.error().c_str());
        return 1;
    }
    IdleLoop idle;
    // The exit status is 0 only when run returns a value.
    auto ran = (*loop)->run(idle);
    return ran.has_value() ? 0 : 1;
}
