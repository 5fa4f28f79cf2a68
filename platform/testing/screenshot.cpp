/*
 * Copies a window's pixels through XGetImage, reading them one by one into 0x00RRGGBB values. A
 * server error is swallowed by a no-op handler, and a failure returns an empty result.
 */
#include "platform/testing/screenshot.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace horavanta::platform::testing {

namespace {

int ignore_error(Display*, XErrorEvent*) { return 0; }

}

Pixels screenshot(Display* display, std::uint64_t window, std::uint32_t width, std::uint32_t height)
{
    // Flushes earlier requests first, so the image shows what they drew.
    XSync(display, False);
    auto* previous = XSetErrorHandler(ignore_error);
    XImage* image = XGetImage(display, static_cast<::Window>(window), 0, 0, width, height, AllPlanes, ZPixmap);
    // The second sync delivers any error from XGetImage while ignore_error is still installed;
    // only then is the previous handler put back.
    XSync(display, False);
    XSetErrorHandler(previous);
    Pixels pixels;
    if (!image)
        return pixels;
    // The product is taken in size_t, so a large width times height cannot wrap in 32 bits.
    pixels.reserve(std::size_t { width } * height);
    for (std::uint32_t y = 0; y < height; ++y)
        for (std::uint32_t x = 0; x < width; ++x)
            pixels.push_back(
                static_cast<std::uint32_t>(XGetPixel(image, static_cast<int>(x), static_cast<int>(y))) & 0xffffff);
    XDestroyImage(image);
    return pixels;
}

}
