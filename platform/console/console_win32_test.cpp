#include "platform/console/console.h"

#include <cstdio>

#include <windows.h>

#include <gtest/gtest.h>

namespace horavanta::platform::console {
namespace {

// The test runs with standard error redirected by its parent: attaching
// must leave it pointing there.
TEST(Console, ARedirectedStandardErrorStaysWhereItPoints)
{
    HANDLE before = GetStdHandle(STD_ERROR_HANDLE);
    (void)attach_parent_console();
    (void)attach_parent_console(); // a second call changes nothing either
    EXPECT_EQ(GetStdHandle(STD_ERROR_HANDLE), before);
    EXPECT_GT(std::fprintf(stderr, "standard error still writes\n"), 0);
    EXPECT_EQ(std::fflush(stderr), 0);
}

}
}
