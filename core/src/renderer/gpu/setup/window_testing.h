#pragma once

// For tests of GPU set-ups on real windows: a private X server, an event
// loop on it, and windows shared as the renderers see them.

#include <gtest/gtest.h>

#include <memory>
#include <optional>

#include "core/src/app/render_window/render_window.h"
#include "core/src/renderer/testing/gpu_fixture.h"
#include "platform/testing/xvfb.h"
#include "platform/window/window.h"

namespace horavanta::core::testing {

class WindowServer {
public:
    // Starts the server with one screen of the size and the loop on it;
    // failures are test failures (check HasFatalFailure).
    void start(std::uint32_t screen_width, std::uint32_t screen_height)
    {
        // Keeps the driver loaded for the run, so that what it caches is not
        // reported as leaked when a set-up lets its instance go.
        (void)create_gpu();
        auto server = platform::testing::Xvfb::start(static_cast<int>(screen_width), static_cast<int>(screen_height));
        ASSERT_TRUE(server.has_value()) << server.error();
        m_server.emplace(std::move(server).value());
        auto loop = platform::window::EventLoop::create(m_server->display());
        ASSERT_TRUE(loop.has_value()) << loop.error();
        m_loop = std::move(loop).value();
    }

    // A top-level window of the inner size; null (and a test failure) when
    // it cannot be made.
    std::shared_ptr<RenderWindow> window(std::uint32_t width, std::uint32_t height, bool visible = false)
    {
        platform::window::WindowAttributes attributes;
        attributes.inner_size = platform::window::PhysicalSize { width, height };
        attributes.visible = visible;
        auto window = m_loop->create_window(attributes);
        EXPECT_TRUE(window.has_value()) << window.error();
        return window ? std::make_shared<RenderWindow>(window.value()) : nullptr;
    }

    [[nodiscard]] const std::string& display() const { return m_server->display(); }
    [[nodiscard]] platform::window::EventLoop& loop() { return *m_loop; }

private:
    std::optional<platform::testing::Xvfb> m_server;
    std::unique_ptr<platform::window::EventLoop> m_loop;
};

}
