/*
 * Checks RenderWindow against a running virtual X server: on the loop thread the handle names the
 * window, while another thread gets the size but no handle.
 */
#include "core/src/app/render_window/render_window.h"

#include <gtest/gtest.h>

#include <thread>

#include "platform/testing/xvfb.h"

namespace horavanta::core {
namespace {

TEST(RenderWindow, GivesSizeAnywhereAndHandlesOnlyOnTheLoopThread)
{
    auto server = platform::testing::Xvfb::start(640, 480);
    ASSERT_TRUE(server.has_value()) << server.error();
    auto loop = platform::window::EventLoop::create(server->display());
    ASSERT_TRUE(loop.has_value()) << loop.error();
    platform::window::WindowAttributes attributes;
    attributes.inner_size = platform::window::PhysicalSize { 320, 200 };
    attributes.visible = false;
    auto window = loop.value()->create_window(attributes);
    ASSERT_TRUE(window.has_value()) << window.error();
    // The RenderWindow shares the window that the loop created, and the Xlib handle must carry
    // that window's id.
    auto render_window = std::make_shared<RenderWindow>(window.value());

    auto handle = render_window->raw_window_handle();
    ASSERT_TRUE(handle.has_value()) << handle.error();
    auto* xlib = std::get_if<platform::gpu::XlibWindow>(&handle.value());
    ASSERT_NE(xlib, nullptr);
    EXPECT_EQ(xlib->window, window.value()->id());
    EXPECT_NE(xlib->display, nullptr);

    platform::window::PhysicalSize size_elsewhere;
    bool handle_elsewhere = true;
    // The thread is joined before the checks, so both captured results have been written when they
    // are read.
    std::thread([&] {
        size_elsewhere = render_window->size_in_pixels();
        handle_elsewhere = render_window->raw_window_handle().has_value();
    }).join();
    EXPECT_EQ(size_elsewhere, (platform::window::PhysicalSize { 320, 200 }));
    EXPECT_FALSE(handle_elsewhere);
}

}
}
