// What the event loop tells about windows of other clients, and windows that
// hide the pointer from their first moment.

#include "platform/window/testing/window_testing.h"

#include <X11/extensions/Xfixes.h>

namespace horavanta::platform::window::testing {
namespace {

TEST_F(WindowTest, TheSizeOfAnotherClientsWindowByItsId)
{
    ::Window other = XCreateSimpleWindow(observer, DefaultRootWindow(observer), 10, 10, 123, 45, 0, 0, 0);
    XSync(observer, False);
    EXPECT_EQ(loop->window_size(other), (PhysicalSize { 123, 45 }));

    XDestroyWindow(observer, other);
    XSync(observer, False);
    EXPECT_FALSE(loop->window_size(other).has_value());
    EXPECT_FALSE(loop->window_size(0).has_value());
    EXPECT_FALSE(loop->window_size(0xffffffffu).has_value());
}

// The pointer image the server shows over the window, after the window is
// viewable: true when every pixel of it is transparent.
bool pointer_is_invisible_over(Display* observer, WindowId id)
{
    auto deadline = Clock::now() + std::chrono::seconds(5);
    XWindowAttributes attributes {};
    while (Clock::now() < deadline) {
        if (XGetWindowAttributes(observer, id, &attributes) && attributes.map_state == IsViewable)
            break;
    }
    XWarpPointer(observer, None, DefaultRootWindow(observer), 0, 0, 0, 0, 40, 30);
    XSync(observer, False);
    XFixesCursorImage* image = XFixesGetCursorImage(observer);
    if (!image)
        return false;
    bool invisible = true;
    for (int i = 0; i < image->width * image->height; ++i)
        if ((image->pixels[i] >> 24) != 0)
            invisible = false;
    XFree(image);
    return invisible;
}

TEST_F(WindowTest, APointerHiddenFromTheWindowsFirstMoment)
{
    WindowAttributes hidden = Attributes().size(200, 150).at(0, 0);
    hidden.cursor_visible = false;
    auto window = create_window(*loop, hidden);
    ASSERT_TRUE(window);
    EXPECT_TRUE(pointer_is_invisible_over(observer, window->id()));
    window.reset();

    auto shown = create_window(*loop, Attributes().size(200, 150).at(0, 0));
    ASSERT_TRUE(shown);
    EXPECT_FALSE(pointer_is_invisible_over(observer, shown->id()));
}

}
}
