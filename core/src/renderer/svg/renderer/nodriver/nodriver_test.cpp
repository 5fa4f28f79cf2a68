// Runs with an environment in which the Vulkan loader finds no driver.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "core/src/face/face.h"
#include "core/src/renderer/svg/renderer/setup.h"
#include "platform/testing/xvfb.h"
#include "platform/window/window.h"

namespace horavanta::core {
namespace {

// Xvfb provides an X display, so a real window exists, and renderer set-up on that window must
// then fail at adapter lookup.
TEST(WithoutAnyDriver, SetUpFailsToFindAnAdapterAndLeavesTheWindowAlone)
{
    auto server = platform::testing::Xvfb::start(320, 240);
    ASSERT_TRUE(server.has_value()) << server.error();
    auto loop = platform::window::EventLoop::create(server->display());
    ASSERT_TRUE(loop.has_value()) << loop.error();
    platform::window::WindowAttributes attributes;
    // The window is hidden, so nothing appears on the virtual display.
    attributes.visible = false;
    auto window = loop.value()->create_window(attributes);
    ASSERT_TRUE(window.has_value()) << window.error();
    auto render_window = std::make_shared<RenderWindow>(window.value());

    auto setup = create_renderer(FaceSource::builtin(std::string(velmora_svg())), render_window, Settings {});
    ASSERT_TRUE(setup.is_error());
    EXPECT_THAT(setup.error(), ::testing::StartsWith("Failed to find adapter: No GPU adapter found: "));
    // The test's own pointer is the only owner left, so the failed set-up kept no reference to the
    // window.
    EXPECT_EQ(render_window.use_count(), 1);
}

}
}
