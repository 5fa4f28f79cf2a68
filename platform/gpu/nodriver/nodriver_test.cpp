// Runs with an environment in which the Vulkan loader finds no driver.

#include "platform/gpu/gpu.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace horavanta::platform::gpu {
namespace {

// Needs a loader that finds no driver. Creating the instance must still succeed, while the adapter
// request fails with a message that names the missing driver.
TEST(WithoutAnyDriver, TheAdapterRequestFailsWithAClearText)
{
    auto instance = Instance::create();
    ASSERT_TRUE(instance.has_value()) << instance.error();
    auto adapter = instance->request_adapter();
    ASSERT_TRUE(adapter.is_error());
    EXPECT_THAT(adapter.error(), ::testing::StartsWith("No GPU adapter found: "));
    EXPECT_THAT(adapter.error(), ::testing::HasSubstr("no Vulkan driver is installed"));

    // A default window description; only the failure is checked, not its text.
    auto surface = instance->create_surface(XlibWindow {});
    ASSERT_TRUE(surface.is_error());
}

}
}
