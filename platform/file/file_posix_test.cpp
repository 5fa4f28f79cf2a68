// The file rules where paths can name pipes, devices, sockets and links.

#include "platform/file/file.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <future>

#include <gtest/gtest.h>

#include "platform/file/file_testing.h"

namespace horavanta::platform::file {
namespace {

namespace fs = std::filesystem;
using testing::FileTest;

// Runs `open` on another thread and gives its result, or fails the test
// when it still waits after a while; a writer (or reader) that opens the
// pipe and closes again then lets the blocked call go.
template<typename Opening>
auto without_waiting(const std::string& pipe, int other_end, const Opening& open)
{
    auto opening = std::async(std::launch::async, open);
    if (opening.wait_for(std::chrono::seconds(30)) != std::future_status::ready) {
        int released = ::open(pipe.c_str(), other_end | O_NONBLOCK);
        if (released >= 0)
            ::close(released);
        ADD_FAILURE() << "opening " << pipe << " waited for the other end";
    }
    return opening.get();
}

class PosixFileTest : public FileTest {
protected:
    std::string pipe(const std::string& name) const
    {
        EXPECT_EQ(::mkfifo(path(name).c_str(), 0600), 0);
        return path(name);
    }

    // A socket bound to a name in the folder, alive until the test ends.
    std::string socket(const std::string& name)
    {
        m_socket = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address {};
        address.sun_family = AF_UNIX;
        std::string bound = path(name);
        bound.copy(address.sun_path, sizeof address.sun_path - 1);
        EXPECT_EQ(::bind(m_socket, reinterpret_cast<sockaddr*>(&address), sizeof address), 0) << bound;
        return bound;
    }

    std::string sparse(const std::string& name, off_t size) const
    {
        std::string made = write(name, "");
        EXPECT_EQ(::truncate(made.c_str(), size), 0);
        return made;
    }

    void TearDown() override
    {
        if (m_socket >= 0)
            ::close(m_socket);
        FileTest::TearDown();
    }

    int m_socket { -1 };
};

TEST_F(PosixFileTest, OnlyARegularFileIsRead)
{
    fs::create_symlink("/dev/zero", m_folder / "zero.reg");
    fs::create_symlink(m_folder / "face.svg", m_folder / "link.svg");
    write("face.svg", "text");
    struct Case {
        std::string path;
        FileError::Kind kind;
        std::string reason; // empty: read
    };
    const Case cases[] = {
        { path("link.svg"), FileError::Kind::Missing, "" }, // no reason: a link to a regular file is read
        { pipe("pipe.reg"), FileError::Kind::NotRegular, "it is a named pipe, not a regular file" },
        { path("zero.reg"), FileError::Kind::NotRegular, "it is a character device, not a regular file" },
        { "/dev/null", FileError::Kind::NotRegular, "it is a character device, not a regular file" },
        { socket("socket.reg"), FileError::Kind::NotRegular, "it is a socket, not a regular file" },
        { path("missing.reg"), FileError::Kind::Missing, "No such file or directory" },
        { fs::temp_directory_path().string(), FileError::Kind::NotRegular, "Is a directory" },
        { sparse("huge.svg", (off_t { 64 } << 20) + 1), FileError::Kind::TooLarge,
            "it is larger than 64 MiB (67108865 bytes)" },
        // Reading the unmapped first page of the process fails.
        { "/proc/self/mem", FileError::Kind::System, "Input/output error" },
    };
    for (const Case& c : cases) {
        auto read = without_waiting(
            c.path, O_WRONLY, [&] { return read_regular_file(c.path, std::uint64_t { 64 } << 20); });
        if (c.reason.empty()) {
            ASSERT_TRUE(read.has_value()) << c.path << ": " << read.error().reason;
            EXPECT_EQ(read.value(), "text");
            continue;
        }
        ASSERT_TRUE(read.is_error()) << c.path;
        EXPECT_EQ(read.error().kind, c.kind) << c.path;
        EXPECT_EQ(read.error().reason, c.reason) << c.path;
    }
}

TEST_F(PosixFileTest, TheFilesOfProcAreReadThoughTheyGiveNoSize)
{
    auto status = read_regular_file("/proc/self/status", 1 << 20);
    ASSERT_TRUE(status.has_value()) << status.error().reason;
    EXPECT_EQ(status.value().rfind("Name:", 0), 0u);
}

// A log that is a pipe, with or without a reader, or a device, is never
// written: no waiting, nothing swallowed.
TEST_F(PosixFileTest, OnlyARegularOrNewFileIsWritten)
{
    const std::string read_pipe = pipe("read.log");
    int reader = ::open(read_pipe.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    fs::create_directory(m_folder / "folder.log");
    struct Case {
        std::string path;
        std::string reason;
    };
    const Case cases[] = {
        { pipe("pipe.log"), "it is a named pipe, not a regular file" },
        { read_pipe, "it is a named pipe, not a regular file" },
        { "/dev/full", "it is a character device, not a regular file" },
        { "/dev/null", "it is a character device, not a regular file" },
        { path("folder.log"), "Is a directory" },
        { path("missing/h.log"), "No such file or directory" },
    };
    for (const Case& c : cases) {
        auto opened = without_waiting(c.path, O_RDONLY,
            [&] { return WritableFile::open(c.path, Existing::Emptied, Links::Followed, 0666); });
        ASSERT_TRUE(opened.is_error()) << c.path;
        EXPECT_EQ(opened.error().reason, c.reason) << c.path;
    }
    char nothing[1];
    EXPECT_EQ(::read(reader, nothing, 1), 0) << "nothing reached the pipe's reader";
    ::close(reader);
}

TEST_F(PosixFileTest, LinksAreFollowedOnlyWhenAsked)
{
    const std::string victim = write("victim.txt", "precious");
    fs::create_symlink(victim, m_folder / "link.log");
    fs::create_symlink(m_folder / "nothing.txt", m_folder / "dangling.lock");
    for (const char* name : { "link.log", "dangling.lock" }) {
        auto refused = WritableFile::open(path(name), Existing::Kept, Links::Refused, 0600);
        ASSERT_TRUE(refused.is_error()) << name;
        EXPECT_EQ(refused.error().kind, FileError::Kind::NotRegular) << name;
        EXPECT_EQ(refused.error().number, 0) << name;
        EXPECT_EQ(refused.error().reason, "it is a symbolic link, not a regular file") << name;
    }
    EXPECT_EQ(read(victim), "precious");
    EXPECT_FALSE(fs::exists(m_folder / "nothing.txt")) << "nothing was made through the dangling link";

    auto followed = WritableFile::open(path("link.log"), Existing::Emptied, Links::Followed, 0600);
    ASSERT_TRUE(followed.has_value()) << followed.error().reason;
    ASSERT_TRUE(followed.value().write("log").has_value());
    EXPECT_EQ(read(victim), "log");
    EXPECT_TRUE(fs::is_symlink(m_folder / "link.log"));
}

// Past the process's file size limit (ulimit -f) a write fails with the
// system's reason instead of ending the process, once SIGXFSZ is ignored
// as the program ignores it.
// In the death test's child: whether the write failed as it should.
bool write_fails_past_the_limit(const std::string& path)
{
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit none {};
    if (::setrlimit(RLIMIT_FSIZE, &none) != 0)
        return false;
    auto file = WritableFile::open(path, Existing::Emptied, Links::Refused, 0600);
    if (file.is_error())
        return false;
    auto written = file.value().write("record\n");
    return written.is_error() && written.error().number == EFBIG && written.error().reason == "File too large";
}

TEST_F(PosixFileTest, AWritePastTheSizeLimitFailsWithTheSystemsReason)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const std::string limited = path("limited.log");
    EXPECT_EXIT(std::_Exit(write_fails_past_the_limit(limited) ? 0 : 1), ::testing::ExitedWithCode(0), "");
}

TEST_F(PosixFileTest, NewFilesGetTheirPermissionsAndTemporariesExactlyThem)
{
    mode_t old_mask = ::umask(077);
    {
        auto log_file = WritableFile::open(path("new.log"), Existing::Emptied, Links::Followed, 0644);
        ASSERT_TRUE(log_file.has_value()) << log_file.error().reason;
        auto temporary = TemporaryFile::make(path("registry.reg"), 0644);
        ASSERT_TRUE(temporary.has_value()) << temporary.error().reason;
        struct stat status {};
        ASSERT_EQ(::stat(path("new.log").c_str(), &status), 0);
        EXPECT_EQ(status.st_mode & 07777, 0600u) << "the umask applies to a new log";
        ASSERT_EQ(::stat(temporary.value().path().c_str(), &status), 0);
        EXPECT_EQ(status.st_mode & 07777, 0644u) << "the bits of the file it replaces, whatever the umask";
    }
    ::umask(old_mask);
}

// Links of every name a temporary file could take cannot be planted; the
// one that older builds used stands for them.
TEST_F(PosixFileTest, ATemporaryFileNeverOpensAPlantedLink)
{
    const std::string victim = write("victim.txt", "precious");
    const std::string target = write("registry.reg", "old");
    fs::create_symlink("victim.txt", m_folder / "registry.reg.tmp");
    auto made = TemporaryFile::make(target, 0600);
    ASSERT_TRUE(made.has_value()) << made.error().reason;
    ASSERT_TRUE(made.value().write("new").has_value());
    ASSERT_TRUE(made.value().replace_target().has_value());
    EXPECT_EQ(read(victim), "precious");
    EXPECT_EQ(read(target), "new");
    EXPECT_FALSE(fs::is_symlink(target));
    EXPECT_TRUE(fs::is_symlink(m_folder / "registry.reg.tmp"));
}

}
}
