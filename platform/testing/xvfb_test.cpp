#include "platform/testing/xvfb.h"

// gtest goes first: Xlib defines macros such as None and Bool.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>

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

// A killed server's number would be the lowest free one, and the next
// server started with -displayfd anywhere on the machine would take it.
TEST(Xvfb, AKilledServersNumberStaysTakenUntilItsObjectGoes)
{
    auto started = Xvfb::start(320, 240);
    ASSERT_TRUE(started.has_value()) << started.error();
    std::optional<Xvfb> killed(std::move(started).value());
    const std::string number = killed->display().substr(1);
    const std::string lock_file = "/tmp/.X" + number + "-lock";
    killed->kill();

    EXPECT_EQ(XOpenDisplay(killed->display().c_str()), nullptr) << "a client reached a server on " << killed->display();
    EXPECT_TRUE(std::filesystem::exists(lock_file));
    for (int i = 0; i < 3; ++i) {
        auto next = Xvfb::start(320, 240);
        ASSERT_TRUE(next.has_value()) << next.error();
        EXPECT_NE(next->display(), killed->display());
    }

    killed.reset();
    EXPECT_FALSE(std::filesystem::exists(lock_file));
    EXPECT_FALSE(std::filesystem::exists("/tmp/.X11-unix/X" + number));
}

}
}
