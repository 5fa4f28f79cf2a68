/*
 * Puts the fixed message picture on a window's CPU frame buffer. create_message_view makes the
 * surface and the renderer and lays it out at the window's size. resize draws the picture into
 * m_pixels only for a new, non-zero size, and render copies those pixels to the surface and
 * presents them. All drawing happens in resize, so render only copies.
 */
#include "core/src/renderer/message/message.h"

#include <algorithm>

#include "core/src/renderer/message/layout.h"
#include "platform/log/log.h"
#include "platform/window/frame_buffer.h"

namespace horavanta::core {

namespace {

constexpr std::string_view log_target = "horavanta_core::renderer::message";

}

MessageRenderer::MessageRenderer(std::unique_ptr<platform::window::FrameBuffer> surface)
    : m_surface(std::move(surface))
{
}

MessageRenderer::~MessageRenderer() = default;

void MessageRenderer::resize(std::uint32_t width, std::uint32_t height)
{
    // The laid-out size starts at 0 x 0, so the first non-zero size always lays out, and the same
    // size again keeps the current pixels.
    if (width == 0 || height == 0 || (width == m_laid_out_width && height == m_laid_out_height))
        return;
    platform::window::PhysicalSize size { width, height };
    if (m_surface->size() != size) {
        if (auto resized = m_surface->resize(size); resized.is_error()) {
            HV_WARN(log_target, "Could not resize the message surface: {}", resized.error());
            // Returning before recording the size keeps the old picture and lets a later call with
            // this size try again.
            return;
        }
    }
    m_laid_out_width = width;
    m_laid_out_height = height;
    m_pixels = message_picture(width, height);
}

void MessageRenderer::render(const ClockTime&)
{
    if (m_pixels.empty())
        return;
    auto buffer = m_surface->pixels();
    // Copying at most the smaller of the two sizes keeps a surface of another size from being
    // written past its end.
    std::copy_n(m_pixels.begin(), std::min(buffer.size(), m_pixels.size()), buffer.begin());
    if (auto shown = m_surface->present(); shown.is_error())
        HV_WARN(log_target, "Could not show the message: {}", shown.error());
}

// Exposes the module-private draw_picture through message.h to callers outside the module.
std::vector<std::uint32_t> message_picture(std::uint32_t width, std::uint32_t height)
{
    return message::draw_picture(width, height);
}

Result<std::unique_ptr<MessageRenderer>> create_message_view(const std::shared_ptr<RenderWindow>& window)
{
    auto surface = platform::window::FrameBuffer::create(window->window());
    if (surface.is_error())
        return error("Failed to create the drawing surface: " + surface.error());
    // The constructor is private, so make_unique cannot reach it; this friend function calls new
    // itself.
    auto renderer = std::unique_ptr<MessageRenderer>(
        new MessageRenderer(std::make_unique<platform::window::FrameBuffer>(std::move(surface).value())));
    auto size = window->size_in_pixels();
    // Laying out here makes pixels() ready before the first render.
    renderer->resize(size.width, size.height);
    return renderer;
}

}
