/*
 * Checks on POSIX that system_time_format follows the locale named by the environment, falls back
 * to 24 hours when that locale cannot be loaded, and logs exactly one line per call in both cases.
 */
#include "core/src/settings/system/system.h"

#include <cstdlib>
#include <optional>
#include <string>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/log/log.h"

namespace horavanta::core {
namespace {

// Sets an environment variable for one scope.
class ScopedVariable {
public:
    ScopedVariable(const char* name, const char* value)
        : m_name(name)
    {
        // The earlier value is kept so the destructor can restore it; a variable that was unset
        // before is unset again.
        if (const char* old = std::getenv(name))
            m_old = old;
        setenv(name, value, 1);
    }
    ~ScopedVariable()
    {
        if (m_old)
            setenv(m_name, m_old->c_str(), 1);
        else
            unsetenv(m_name);
    }
    ScopedVariable(const ScopedVariable&) = delete;
    ScopedVariable& operator=(const ScopedVariable&) = delete;

private:
    const char* m_name;
    std::optional<std::string> m_old;
};

TEST(SystemTimeFormat, FollowsTheLocaleAndFallsBackTo24Hours)
{
    platform::log::Capture capture;
    {
        // The C locale's time pattern has no 12-hour field, so the answer is 24 hours.
        ScopedVariable locale("LC_ALL", "C");
        EXPECT_EQ(system_time_format(), TimeFormat::Hours24);
    }
    {
        // A locale that is not installed cannot be asked: 24 hours, still logged.
        ScopedVariable locale("LC_ALL", "xx_NOWHERE.UTF-8");
        EXPECT_EQ(system_time_format(), TimeFormat::Hours24);
    }
    EXPECT_THAT(capture.messages(platform::log::Level::Info),
        testing::ElementsAre("System time format: 24 hours", "System time format: 24 hours"));
}

}
}
