/*
 * Gives a window a CPU-drawn 32-bit image on X and copies it to the window. create checks that the
 * screen's 24-bit visual matches 0x00RRGGBB, makes the GC and sizes the buffer through resize.
 * resize goes through the shared size check, then drops the old XImage and makes a new one. It
 * tries a MIT-SHM segment that the server maps, else falls back to malloc'd memory sent with
 * XPutImage. pixels and present work on whichever image exists; after a failed resize there is
 * none, so pixels is empty and present fails.
 */
#include "platform/window/connection.h"
#include "platform/window/frame_buffer.h"
#include "platform/window/frame_buffer_size_internal.h"

#include <sys/ipc.h>
#include <sys/shm.h>

#include <cstdlib>
#include <vector>

#include <fmt/format.h>

namespace horavanta::platform::window {

// One XImage, in shared memory where the server offers it (a local server),
// else in our own memory sent with XPutImage.
struct FrameBuffer::Image {
    Display* display { nullptr };
    ::Window target { 0 };
    GC gc { nullptr };
    XImage* image { nullptr };
    XShmSegmentInfo shm {};
    bool uses_shm { false };
    PhysicalSize size;

    ~Image()
    {
        release();
        if (gc)
            XFreeGC(display, gc);
    }

    void release()
    {
        if (!image)
            return;
        // The server detaches and XSync waits for it before the segment is unmapped here.
        if (uses_shm) {
            XShmDetach(display, &shm);
            XSync(display, False);
            XDestroyImage(image);
            shmdt(shm.shmaddr);
        } else {
            // XDestroyImage frees the data that we allocated with malloc.
            XDestroyImage(image);
        }
        // Marks the buffer empty, so a second release or the destructor does nothing.
        image = nullptr;
        uses_shm = false;
    }

    bool make_shared(PhysicalSize wanted)
    {
        int screen = DefaultScreen(display);
        XImage* made = XShmCreateImage(display, DefaultVisual(display, screen), 24, ZPixmap, nullptr, &shm,
            wanted.width, wanted.height);
        if (!made)
            return false;
        // pixels() hands the buffer out as unpadded rows.
        if (made->bytes_per_line != static_cast<int>(wanted.width * 4) || made->bits_per_pixel != 32) {
            XDestroyImage(made);
            return false;
        }
        shm.shmid = shmget(IPC_PRIVATE, static_cast<size_t>(made->bytes_per_line) * made->height, IPC_CREAT | 0600);
        if (shm.shmid < 0) {
            XDestroyImage(made);
            return false;
        }
        shm.shmaddr = made->data = static_cast<char*>(shmat(shm.shmid, nullptr, 0));
        shm.readOnly = False;
        bool attached = false;
        if (shm.shmaddr != reinterpret_cast<char*>(-1)) {
            // A server that cannot map the segment, for example a remote one, answers with an X
            // error; the error is caught so creation falls back to the plain image.
            int code = trap_x_errors(display, [&] { attached = XShmAttach(display, &shm); });
            attached = attached && code == 0;
        }
        // Marked for removal now; it lives until both sides detach.
        shmctl(shm.shmid, IPC_RMID, nullptr);
        if (!attached) {
            if (shm.shmaddr != reinterpret_cast<char*>(-1))
                shmdt(shm.shmaddr);
            // data is cleared first, so XDestroyImage does not try to free memory that is the
            // segment.
            made->data = nullptr;
            XDestroyImage(made);
            return false;
        }
        image = made;
        uses_shm = true;
        return true;
    }

    bool make_plain(PhysicalSize wanted)
    {
        int screen = DefaultScreen(display);
        // The size is computed in size_t; 64 x 40 gives 10240 bytes, zeroed by calloc.
        size_t bytes = static_cast<size_t>(wanted.width) * wanted.height * 4;
        char* data = static_cast<char*>(std::calloc(bytes, 1));
        if (!data)
            return false;
        image = XCreateImage(display, DefaultVisual(display, screen), 24, ZPixmap, 0, data, wanted.width,
            wanted.height, 32, static_cast<int>(wanted.width * 4));
        // Without an image the memory has no owner, so it is freed here.
        if (!image) {
            std::free(data);
            return false;
        }
        return true;
    }
};

Result<FrameBuffer> FrameBuffer::create(std::shared_ptr<Window> window)
{
    auto handles = window->raw_handles();
    if (handles.is_error())
        return Error { handles.error() };
    Display* display = static_cast<Display*>(handles->display);
    int screen = DefaultScreen(display);
    Visual* visual = DefaultVisual(display, screen);
    // The masks must match the 0x00RRGGBB pixels that pixels() promises, so they are copied to the
    // screen unchanged.
    if (DefaultDepth(display, screen) != 24 || visual->red_mask != 0xff0000 || visual->green_mask != 0x00ff00
        || visual->blue_mask != 0x0000ff)
        return error("The screen is not a 24-bit true-colour screen");

    auto image = std::make_unique<Image>();
    image->display = display;
    image->target = static_cast<::Window>(handles->window);
    image->gc = XCreateGC(display, image->target, 0, nullptr);
    FrameBuffer buffer(window, std::move(image));
    PhysicalSize size = window->inner_size();
    // A window of zero size still gets a 1 x 1 buffer, since the size check refuses zero.
    HV_TRY(buffer.resize({ std::max<std::uint32_t>(size.width, 1), std::max<std::uint32_t>(size.height, 1) }));
    return buffer;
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
    Image& image = *m_image;
    // Asking for the current size keeps the image and its contents.
    if (image.image && image.size == size)
        return Ok {};
    image.release();
    // Shared memory is tried only when the server has the extension; otherwise, or when it fails,
    // a plain image is made.
    bool made = (XShmQueryExtension(image.display) && image.make_shared(size)) || image.make_plain(size);
    if (!made)
        return error(fmt::format("Cannot make a frame buffer of {} x {} pixels", size.width, size.height));
    // On failure size keeps the old value while the image is gone.
    image.size = size;
    return Ok {};
}

PhysicalSize FrameBuffer::size() const { return m_image->size; }

std::span<std::uint32_t> FrameBuffer::pixels()
{
    Image& image = *m_image;
    if (!image.image)
        return {};
    // The span points into the image and lasts only until the next resize or release.
    return { reinterpret_cast<std::uint32_t*>(image.image->data),
        static_cast<size_t>(image.size.width) * image.size.height };
}

Status<> FrameBuffer::present()
{
    Image& image = *m_image;
    if (!image.image)
        return error("The frame buffer has no image");
    // Both copies run under the error trap, so an X error becomes the code returned in the
    // message.
    int code = trap_x_errors(image.display, [&] {
        if (image.uses_shm)
            XShmPutImage(image.display, image.target, image.gc, image.image, 0, 0, 0, 0, image.size.width,
                image.size.height, False);
        else
            XPutImage(image.display, image.target, image.gc, image.image, 0, 0, 0, 0, image.size.width,
                image.size.height);
    });
    if (code != 0)
        return error(fmt::format("Presenting the frame buffer failed (X error {})", code));
    return Ok {};
}

}
