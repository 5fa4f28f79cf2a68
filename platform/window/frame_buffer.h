#pragma once

// A CPU drawing surface on a window: a buffer of 32-bit 0x00RRGGBB pixels,
// row by row from the top left, that is presented to the window as it is.

#include <cstdint>
#include <memory>
#include <span>

#include "platform/base/result.h"
#include "platform/window/window.h"

namespace horavanta::platform::window {

class FrameBuffer {
public:
    // Makes a surface on the window, sized to its inner size. Only on the
    // event loop's thread. Fails when the screen is not a 24-bit true-colour
    // one.
    [[nodiscard]] static Result<FrameBuffer> create(std::shared_ptr<Window> window);

    FrameBuffer(FrameBuffer&&) noexcept;
    FrameBuffer& operator=(FrameBuffer&&) noexcept;
    FrameBuffer(const FrameBuffer&) = delete;
    FrameBuffer& operator=(const FrameBuffer&) = delete;
    ~FrameBuffer();

    // Gives the buffer a new size (at least 1 x 1); its contents are then
    // undefined. Fails when the image cannot be made.
    [[nodiscard]] Status<> resize(PhysicalSize size);

    [[nodiscard]] PhysicalSize size() const;

    // width * height pixels, 0x00RRGGBB.
    [[nodiscard]] std::span<std::uint32_t> pixels();

    // Shows the buffer in the window and waits until the server has read it.
    [[nodiscard]] Status<> present();

private:
    struct Image;
    FrameBuffer(std::shared_ptr<Window> window, std::unique_ptr<Image> image);

    std::shared_ptr<Window> m_window;
    std::unique_ptr<Image> m_image;
};

}
