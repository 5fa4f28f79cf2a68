// The file rules where a path can name a device.

#include "platform/file/file.h"

#include <windows.h>

#include <string>

#include <fmt/format.h>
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

// A pipe's server would see a client connect, and a port would be taken,
// by an open that is refused only afterwards: such a path is refused by
// name, and the server still waits for its first client.
TEST(FileWin32, APipeIsRefusedWithoutConnectingToItsServer)
{
    const std::string name = fmt::format(R"(\\.\pipe\horavanta-file-test-{})", GetCurrentProcessId());
    const std::wstring wide(name.begin(), name.end());
    // PIPE_NOWAIT: ConnectNamedPipe tells at once whether a client came.
    HANDLE server = CreateNamedPipeW(wide.c_str(), PIPE_ACCESS_DUPLEX, PIPE_TYPE_BYTE | PIPE_NOWAIT, 1, 4096, 4096,
        0, nullptr);
    ASSERT_NE(server, INVALID_HANDLE_VALUE) << GetLastError();
    EXPECT_FALSE(ConnectNamedPipe(server, nullptr));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PIPE_LISTENING));

    auto read = read_regular_file(name, 1 << 20);
    ASSERT_TRUE(read.is_error());
    EXPECT_EQ(read.error().kind, FileError::Kind::NotRegular);
    EXPECT_EQ(read.error().reason, "it is a named pipe, not a regular file");
    auto written = WritableFile::open(name, Existing::Kept, Links::Followed, 0666);
    ASSERT_TRUE(written.is_error());
    EXPECT_EQ(written.error().kind, FileError::Kind::NotRegular);
    auto temporary = TemporaryFile::make("NUL", 0600);
    ASSERT_TRUE(temporary.is_error());
    EXPECT_EQ(temporary.error().kind, FileError::Kind::NotRegular);

    // The one instance is still free for a client of its own, which a
    // client that came and went would have used up.
    HANDLE client = CreateFileW(wide.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    EXPECT_NE(client, INVALID_HANDLE_VALUE) << "a refused open connected: " << GetLastError();
    if (client != INVALID_HANDLE_VALUE)
        CloseHandle(client);
    CloseHandle(server);
}

}
}
