// The file rules where a path can name a device.

#include "platform/file/file.h"

#include <gtest/gtest.h>

namespace horavanta::platform::file {
namespace {

// NUL takes any text and gives none: no log, no settings file.
TEST(FileWin32, TheNullDeviceIsNeitherReadNorWritten)
{
    auto read = read_regular_file("NUL", 1 << 20);
    ASSERT_TRUE(read.is_error());
    EXPECT_EQ(read.error().kind, FileError::Kind::NotRegular);
    EXPECT_EQ(read.error().reason, "it is a character device, not a regular file");
    auto opened = WritableFile::open("NUL", Existing::Emptied, Links::Followed, 0666);
    ASSERT_TRUE(opened.is_error());
    EXPECT_EQ(opened.error().kind, FileError::Kind::NotRegular);
}

}
}
