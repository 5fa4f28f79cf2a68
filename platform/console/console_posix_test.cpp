#include "platform/console/console.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <stdlib.h>
#include <initializer_list>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace horavanta::platform::console {
namespace {

bool is_null_device(int fd)
{
    struct stat opened {};
    struct stat null {};
    return ::fstat(fd, &opened) == 0 && ::stat("/dev/null", &null) == 0 && S_ISCHR(opened.st_mode)
        && opened.st_rdev == null.st_rdev;
}

// In the death test's child: closes the streams given, opens them again,
// and checks that each stands on the null device and that the next file
// opened takes a number of its own.
bool reopened(const std::vector<int>& closed)
{
    for (int fd : closed)
        ::close(fd);
    open_closed_standard_streams();
    for (int fd : closed) {
        if (!is_null_device(fd))
            return false;
    }
    int next = ::open("/dev/null", O_RDONLY);
    return next > STDERR_FILENO;
}

TEST(ConsoleDeathTest, ClosedStandardStreamsAreOpenedOnTheNullDevice)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const std::vector<int> cases[] = {
        { STDERR_FILENO },
        { STDIN_FILENO },
        { STDOUT_FILENO, STDERR_FILENO },
        { STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO },
    };
    for (const auto& closed : cases)
        EXPECT_EXIT(std::_Exit(reopened(closed) ? 0 : 1), ::testing::ExitedWithCode(0), "")
            << closed.size() << " closed, the first " << closed.front();
}

// In the death test's child: standard error a pipe whose reader never
// reads. Writing goes on until the pipe is full, then drops, and never
// waits: an alarm ends a child that waits.
bool drops_when_nobody_reads()
{
    int ends[2];
    if (::pipe(ends) != 0 || ::dup2(ends[1], STDERR_FILENO) < 0)
        return false;
    ::alarm(60);
    const std::string record(1000, 'r');
    int written = 0;
    int dropped = 0;
    for (int i = 0; i < 1000; ++i)
        (write_standard_error(record) ? written : dropped) += 1;
    // The pipe holds 64 KiB here; what fitted was written, the rest dropped.
    return written >= 60 && written <= 70 && dropped == 1000 - written;
}

// In the death test's child: standard error a terminal whose other side is
// never read. A terminal polls writable while it has any room at all, so
// only a write that never waits keeps this from hanging.
bool drops_when_the_terminal_is_not_read()
{
    const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0)
        return false;
    const char* name = ::ptsname(master);
    const int terminal = name ? ::open(name, O_WRONLY | O_NOCTTY) : -1;
    if (terminal < 0 || ::dup2(terminal, STDERR_FILENO) < 0)
        return false;
    ::alarm(60);
    // Long records: a terminal with less room than one blocks a plain write.
    const std::string record(4000, 'r');
    int dropped = 0;
    for (int i = 0; i < 100; ++i)
        dropped += write_standard_error(record) ? 0 : 1;
    return dropped > 0;
}

TEST(ConsoleDeathTest, StandardErrorThatNobodyReadsIsNotWaitedFor)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(std::_Exit(drops_when_nobody_reads() ? 0 : 1), ::testing::ExitedWithCode(0), "") << "a pipe";
    EXPECT_EXIT(std::_Exit(drops_when_the_terminal_is_not_read() ? 0 : 1), ::testing::ExitedWithCode(0), "")
        << "a terminal";
}

TEST(Console, OpenStreamsAreLeftAlone)
{
    struct stat before {};
    ASSERT_EQ(::fstat(STDERR_FILENO, &before), 0);
    open_closed_standard_streams();
    struct stat after {};
    ASSERT_EQ(::fstat(STDERR_FILENO, &after), 0);
    EXPECT_EQ(before.st_ino, after.st_ino);
    EXPECT_EQ(before.st_dev, after.st_dev);
}

}
}
