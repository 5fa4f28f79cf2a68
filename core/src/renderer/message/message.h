#pragma once

// The message screen: what the window shows in the clock's place when the
// clock renderer cannot be set up. Drawn on the CPU; its texts are always
// the same and never hold the error that led to it.

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "core/src/app/render_window/render_window.h"
#include "core/src/view/view_renderer/view_renderer.h"
#include "platform/base/result.h"

namespace horavanta::platform::window {
class FrameBuffer;
}

namespace horavanta::core {

class MessageRenderer final : public ViewRenderer {
public:
    ~MessageRenderer() override;
    MessageRenderer(const MessageRenderer&) = delete;
    MessageRenderer& operator=(const MessageRenderer&) = delete;

    // Presents the laid-out picture; the time is not used.
    void render(const ClockTime& time) override;
    // Lays the picture out for a new, non-zero size.
    void resize(std::uint32_t width, std::uint32_t height) override;
    // Always none: the picture changes only with the size.
    [[nodiscard]] std::optional<Instant> next_redraw() const override { return std::nullopt; }
    // The message screen is never dimmed.
    void set_brightness(float) override { }

    // The picture as last laid out, 0x00RRGGBB row by row; empty before the
    // first layout or when the canvas could not be made.
    [[nodiscard]] const std::vector<std::uint32_t>& pixels() const { return m_pixels; }

private:
    friend Result<std::unique_ptr<MessageRenderer>> create_message_view(const std::shared_ptr<RenderWindow>& window);
    explicit MessageRenderer(std::unique_ptr<platform::window::FrameBuffer> surface);

    std::unique_ptr<platform::window::FrameBuffer> m_surface;
    std::vector<std::uint32_t> m_pixels;
    std::uint32_t m_laid_out_width { 0 };
    std::uint32_t m_laid_out_height { 0 };
};

// The picture the message screen shows at width x height: black ground, the
// logo, the title and the lines; 0x00RRGGBB row by row, empty when no canvas
// of that size can be made. Any thread.
[[nodiscard]] std::vector<std::uint32_t> message_picture(std::uint32_t width, std::uint32_t height);

// The message screen on the window, laid out at its size. Event-loop
// thread only. Fails with "Failed to create the drawing surface: {}".
[[nodiscard]] Result<std::unique_ptr<MessageRenderer>> create_message_view(const std::shared_ptr<RenderWindow>& window);

}
