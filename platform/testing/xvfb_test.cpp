#include "platform/testing/xvfb.h"

// gtest goes first: Xlib defines macros such as None and Bool.
#include <gtest/gtest.h>

#include <X11/Xlib.h>

namespace horavanta::platform::testing {
namespace {

TEST(Xvfb, ServesADisplayOfTheAskedSize)
{
    auto server = Xvfb::start(640, 480);
    ASSERT_TRUE(server.has_value()) << server.error();

    Display* display = XOpenDisplay(server->display().c_str());
    ASSERT_NE(display, nullptr);
    EXPECT_EQ(DisplayWidth(display, DefaultScreen(display)), 640);
    EXPECT_EQ(DisplayHeight(display, DefaultScreen(display)), 480);
    XCloseDisplay(display);
}

TEST(Xvfb, TwoServersGetDifferentDisplays)
{
    auto first = Xvfb::start();
    auto second = Xvfb::start();
    ASSERT_TRUE(first.has_value()) << first.error();
    ASSERT_TRUE(second.has_value()) << second.error();
    EXPECT_NE(first->display(), second->display());
}

}
}
