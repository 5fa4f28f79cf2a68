/*
 * Gives a window a CPU-drawn 32-bit buffer on Win32, held in a vector and copied to the window
 * with SetDIBitsToDevice on each present. create passes on errors from raw_handles and sizes the
 * buffer to the window's inner size. resize checks the size and then allocates again. pixels is a
 * view of the vector.
 */
#include "platform/window/frame_buffer.h"
#include "platform/window/frame_buffer_size_internal.h"

#include <windows.h>

#include <algorithm>
#include <vector>

#include <fmt/format.h>

namespace horavanta::platform::window {

// Our own memory, copied to the window with SetDIBitsToDevice: 32-bit
// BI_RGB rows are 0x00RRGGBB in little-endian memory already.
struct FrameBuffer::Image {
    std::vector<std::uint32_t> pixels;
    PhysicalSize size;

    void allocate(PhysicalSize wanted)
    {
        // Zero sides become 1, so create gives a window of zero size a 1 x 1 buffer. resize never
        // gets here with zero, as the size check refuses it.
        size = { std::max<std::uint32_t>(wanted.width, 1), std::max<std::uint32_t>(wanted.height, 1) };
        // Every reallocation zeroes the buffer and may move it, so a span from pixels() taken
        // earlier may no longer point at it.
        pixels.assign(static_cast<std::size_t>(size.width) * size.height, 0);
    }
};

Result<FrameBuffer> FrameBuffer::create(std::shared_ptr<Window> window)
{
    if (auto handles = window->raw_handles(); !handles)
        return error(handles.error());
    auto image = std::make_unique<Image>();
    image->allocate(window->inner_size());
    return FrameBuffer(std::move(window), std::move(image));
}

FrameBuffer::FrameBuffer(std::shared_ptr<Window> window, std::unique_ptr<Image> image)
    : m_window(std::move(window))
    , m_image(std::move(image))
{
}

FrameBuffer::FrameBuffer(FrameBuffer&&) noexcept = default;
FrameBuffer& FrameBuffer::operator=(FrameBuffer&&) noexcept = default;
FrameBuffer::~FrameBuffer() = default;

Status<> FrameBuffer::resize(PhysicalSize size)
{
    HV_TRY(check_frame_buffer_size(size));
    m_image->allocate(size);
    return Ok {};
}

PhysicalSize FrameBuffer::size() const { return m_image->size; }

std::span<std::uint32_t> FrameBuffer::pixels() { return m_image->pixels; }

Status<> FrameBuffer::present()
{
    // m_xid holds the window's HWND as an integer.
    HWND hwnd = reinterpret_cast<HWND>(static_cast<std::uintptr_t>(m_window->m_xid));
    BITMAPINFO info {};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = static_cast<LONG>(m_image->size.width);
    // A negative height makes the bitmap top-down, matching the row order of pixels().
    info.bmiHeader.biHeight = -static_cast<LONG>(m_image->size.height); // rows from the top
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    HDC dc = GetDC(hwnd);
    if (!dc)
        return error("Cannot draw into the window");
    // Returns the number of rows copied; 0 means nothing was drawn.
    int lines = SetDIBitsToDevice(dc, 0, 0, m_image->size.width, m_image->size.height, 0, 0, 0,
        m_image->size.height, m_image->pixels.data(), &info, DIB_RGB_COLORS);
    ReleaseDC(hwnd, dc);
    // GDI may batch drawing; flushing makes the copy done before present returns.
    GdiFlush();
    if (lines == 0)
        return error("Cannot present the frame buffer");
    return Ok {};
}

}
