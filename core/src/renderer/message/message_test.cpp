/*
 * Drives a real window through the window-test fixture. The message view is made at 320 x 240,
 * rendered and compared pixel for pixel with a screenshot. It is then resized to show which sizes
 * lay the picture out again.
 */
#include "core/src/renderer/message/message.h"
#include "platform/testing/screenshot.h"
#include "platform/window/testing/window_testing.h"

namespace horavanta::core {
namespace {

using platform::window::testing::Attributes;
using platform::window::testing::WindowTest;

class MessageScreen : public WindowTest { };

TEST_F(MessageScreen, PresentsItsPictureAndLaysOutOnlyForNewSizes)
{
    constexpr std::uint32_t width = 320;
    constexpr std::uint32_t height = 240;
    auto created = loop->create_window(Attributes().size(width, height));
    ASSERT_TRUE(created.has_value()) << created.error();
    auto window = std::make_shared<RenderWindow>(std::move(created).value());
    auto made = create_message_view(window);
    ASSERT_TRUE(made.has_value()) << made.error();
    MessageRenderer& screen = **made;
    auto expected = message_picture(width, height);
    ASSERT_EQ(screen.pixels(), expected);

    // The brightness is set before rendering, so the screenshot shows whether it dims the picture.
    screen.set_brightness(0.1F);
    screen.render(ClockTime {});
    EXPECT_FALSE(screen.next_redraw().has_value());
    const auto shot = platform::testing::screenshot(observer, window->window()->id(), width, height);
    ASSERT_EQ(shot.size(), expected.size());
    int wrong = 0;
    for (std::size_t i = 0; i < shot.size(); ++i)
        wrong += shot[i] != expected[i];
    EXPECT_EQ(wrong, 0) << "the picture is shown undimmed, pixel for pixel";

    // The address stays the same only if m_pixels was never assigned again. Same-size and
    // zero-size calls must not lay out.
    const auto* before = screen.pixels().data();
    screen.resize(width, height);
    screen.resize(0, height);
    screen.resize(width, 0);
    EXPECT_EQ(screen.pixels().data(), before);
    screen.resize(200, 100);
    EXPECT_EQ(screen.pixels(), message_picture(200, 100));
}

}
}
