/*
 * Runs read_face_file against real file-system objects in a temporary folder: regular files with
 * binary bytes, empty and proc files, a directory, devices, a symlink to a device, an oversized
 * sparse file, a file exactly at the limit and a pipe with no writer. SetUp gives each test a
 * fresh, empty folder and TearDown removes it.
 */
#include "core/src/view/face_file/face_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>

#include <gtest/gtest.h>

namespace horavanta::core {
namespace {

namespace fs = std::filesystem;

class ReadFaceFile : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The process id in the folder name keeps concurrently running test processes from sharing
        // or deleting each other's files.
        m_folder = fs::path(::testing::TempDir()) / ("face-file-" + std::to_string(::getpid()));
        fs::remove_all(m_folder);
        fs::create_directories(m_folder);
    }
    void TearDown() override { fs::remove_all(m_folder); }

    std::string write(const std::string& name, std::string_view text)
    {
        const std::string path = (m_folder / name).string();
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }

    // A file of `size` bytes that takes no disk space.
    std::string sparse(const std::string& name, off_t size)
    {
        // truncate extends the empty file to `size`, so a 64 MiB test file needs no writing.
        const std::string path = write(name, "");
        EXPECT_EQ(::truncate(path.c_str(), size), 0);
        return path;
    }

    fs::path m_folder;
};

TEST_F(ReadFaceFile, RegularFilesAreReadWhole)
{
    // The explicit length of 14 keeps the embedded NUL and the bytes after it, which a plain
    // C-string constructor would drop.
    const std::string text("<svg>\0\xff</svg>", 14);
    auto read = read_face_file(write("face.svg", text));
    ASSERT_TRUE(read.has_value()) << read.error();
    EXPECT_EQ(*read, text);

    auto empty = read_face_file(write("empty.svg", ""));
    ASSERT_TRUE(empty.has_value()) << empty.error();
    EXPECT_EQ(*empty, "");

    // Files of the proc file system give their size as 0 and have text.
    auto status = read_face_file("/proc/self/status");
    ASSERT_TRUE(status.has_value()) << status.error();
    EXPECT_EQ(status->rfind("Name:", 0), 0u);
}

TEST_F(ReadFaceFile, WhatIsNoFaceFailsWithItsReason)
{
    fs::create_directory(m_folder / "dir.svg");
    // The link's name looks like a face, but its target is a character device, so the refusal must
    // come from what the link points to.
    fs::create_symlink("/dev/zero", m_folder / "zero.svg");
    struct Case {
        std::string path;
        std::string reason;
    };
    // The huge case is one byte past the limit: 64 << 20 is 67108864, so its reason reports
    // 67108865 bytes.
    const Case cases[] = {
        { (m_folder / "missing.svg").string(), "No such file or directory" },
        { (m_folder / "dir.svg").string(), "Is a directory" },
        { (m_folder / "zero.svg").string(), "it is a character device, not a regular file" },
        { "/dev/null", "it is a character device, not a regular file" },
        { sparse("huge.svg", (off_t { 64 } << 20) + 1), "it is larger than 64 MiB (67108865 bytes)" },
        // Reading the unmapped first page of the process fails.
        { "/proc/self/mem", "Input/output error" },
    };
    for (const Case& c : cases) {
        auto read = read_face_file(c.path);
        ASSERT_TRUE(read.is_error()) << c.path;
        EXPECT_EQ(read.error(), c.reason) << c.path;
    }
}

TEST_F(ReadFaceFile, AFileOfTheLimitIsRead)
{
    // A size of exactly 64 << 20 bytes is not over the limit, so the whole file is read.
    auto read = read_face_file(sparse("large.svg", off_t { 64 } << 20));
    ASSERT_TRUE(read.has_value()) << read.error();
    EXPECT_EQ(read->size(), max_face_file_bytes);
}

TEST_F(ReadFaceFile, APipeWithoutWriterFailsAtOnce)
{
    const std::string path = (m_folder / "pipe.svg").string();
    ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
    // Reading runs on another thread, so an open that blocks waiting for a writer cannot hang the
    // test beyond the 30-second wait.
    auto reading = std::async(std::launch::async, [&] { return read_face_file(path); });
    if (reading.wait_for(std::chrono::seconds(30)) != std::future_status::ready) {
        // A writer that opens and closes lets a blocked reader go.
        int writer = ::open(path.c_str(), O_WRONLY | O_NONBLOCK);
        if (writer >= 0)
            ::close(writer);
        ADD_FAILURE() << "reading a pipe waited for a writer";
    }
    // get is reached on both paths; after a stuck reader has been released it returns whatever
    // that read produced.
    auto read = reading.get();
    ASSERT_TRUE(read.is_error());
    EXPECT_EQ(read.error(), "it is a named pipe, not a regular file");
}

}
}
