// The file rules on every system: what is read, written and replaced.

#include "platform/file/file.h"

#include <filesystem>
#include <fstream>
#include <optional>
#include <utility>

#include <gtest/gtest.h>

#include "platform/file/file_testing.h"

namespace horavanta::platform::file {
namespace {

namespace fs = std::filesystem;

using testing::FileTest;

TEST(FileSize, IsDescribedInMebibytesWhenWhole)
{
    EXPECT_EQ(describe_size(std::uint64_t { 64 } << 20), "64 MiB");
    EXPECT_EQ(describe_size(std::uint64_t { 16 } << 20), "16 MiB");
    EXPECT_EQ(describe_size(1000), "1000 bytes");
}

TEST(ParentFolder, IsWhatComesBeforeTheLastSlash)
{
    const std::pair<const char*, const char*> cases[] = {
        { "/home/user/.config/horavanta/registry.reg", "/home/user/.config/horavanta" },
        { "/registry.reg", "/" },
        { "registry.reg", "." },
        { "horavanta/registry.reg", "horavanta" },
        { "", "." },
    };
    for (const auto& [path, folder] : cases)
        EXPECT_EQ(parent_folder(path), folder) << path;
}

TEST_F(FileTest, ARegularFileWithinTheBoundIsReadWhole)
{
    const std::string text("<svg>\0\xff</svg>", 14);
    struct Case {
        std::string text;
        std::uint64_t bound;
    };
    const Case cases[] = {
        { text, 100 },
        { text, text.size() }, // exactly the bound
        { "", 0 },
    };
    for (const Case& c : cases) {
        auto read = read_regular_file(write("face.svg", c.text), c.bound);
        ASSERT_TRUE(read.has_value()) << read.error().reason;
        EXPECT_EQ(read.value(), c.text);
    }
}

TEST_F(FileTest, WhatCannotBeReadFailsWithItsKindAndReason)
{
    fs::create_directory(m_folder / "folder");
    struct Case {
        std::string path;
        std::uint64_t bound;
        FileError::Kind kind;
        std::string reason; // empty: the system's own text
    };
    const Case cases[] = {
        { path("missing.svg"), 100, FileError::Kind::Missing, "" },
        { path("folder"), 100, FileError::Kind::NotRegular, "" },
        { write("large.svg", std::string(1001, 'x')), 1000, FileError::Kind::TooLarge,
            "it is larger than 1000 bytes (1001 bytes)" },
    };
    for (const Case& c : cases) {
        auto read = read_regular_file(c.path, c.bound);
        ASSERT_TRUE(read.is_error()) << c.path;
        EXPECT_EQ(read.error().kind, c.kind) << c.path;
        EXPECT_FALSE(read.error().reason.empty()) << c.path;
        if (!c.reason.empty()) {
            EXPECT_EQ(read.error().reason, c.reason) << c.path;
        }
    }
}

// The size found at opening is not trusted: the bound holds for what is read.
TEST_F(FileTest, AFileThatGrowsPastTheBoundWhileItIsReadFails)
{
    const std::string name = write("growing.reg", std::string(100, 'a'));
    auto opened = ReadableFile::open(name, 150);
    ASSERT_TRUE(opened.has_value()) << opened.error().reason;
    std::ofstream(name, std::ios::binary | std::ios::app) << std::string(100, 'b');
    char buffer[64];
    std::size_t total = 0;
    for (;;) {
        auto count = opened.value().read(buffer);
        if (count.is_error()) {
            EXPECT_EQ(count.error().kind, FileError::Kind::TooLarge);
            EXPECT_EQ(count.error().reason, "it is larger than 150 bytes");
            break;
        }
        ASSERT_NE(count.value(), 0u) << "the end came after " << total << " bytes";
        total += count.value();
        ASSERT_LE(total, 150u);
    }
}

TEST_F(FileTest, AFileForWritingIsMadeOrEmptiedOrKept)
{
    struct Case {
        const char* what;
        std::optional<std::string> before; // nothing: no file
        Existing existing;
        std::string after;
    };
    const Case cases[] = {
        { "new", std::nullopt, Existing::Emptied, "record\n" },
        { "emptied", std::string("old text\n"), Existing::Emptied, "record\n" },
        { "kept", std::string("old text\n"), Existing::Kept, "record\nt\n" }, // written from the start
    };
    for (const Case& c : cases) {
        fs::remove(path("log.txt"));
        if (c.before)
            write("log.txt", *c.before);
        {
            auto opened = WritableFile::open(path("log.txt"), c.existing, Links::Refused, 0600);
            ASSERT_TRUE(opened.has_value()) << c.what << ": " << opened.error().reason;
            ASSERT_TRUE(opened.value().write("record\n").has_value()) << c.what;
        }
        EXPECT_EQ(read(path("log.txt")), c.after) << c.what;
    }
}

TEST_F(FileTest, AFolderIsNotWritten)
{
    fs::create_directory(m_folder / "folder");
    auto opened = WritableFile::open(path("folder"), Existing::Emptied, Links::Followed, 0600);
    ASSERT_TRUE(opened.is_error());
    EXPECT_EQ(opened.error().kind, FileError::Kind::NotRegular);
}

TEST_F(FileTest, ATemporaryFileReplacesItsTargetWholeAndOnlyThen)
{
    const std::string target = write("registry.reg", "old");
    const std::string planted = write("registry.reg.tmp", "an older build's temporary");
    auto made = TemporaryFile::make(target, 0600);
    ASSERT_TRUE(made.has_value()) << made.error().reason;
    TemporaryFile& temporary = made.value();
    EXPECT_EQ(fs::path(temporary.path()).parent_path(), m_folder);
    EXPECT_TRUE(fs::path(temporary.path()).filename().string().starts_with("registry.reg.tmp-"))
        << temporary.path();
    ASSERT_TRUE(temporary.write("new ").has_value());
    ASSERT_TRUE(temporary.write("text").has_value());
    EXPECT_EQ(read(target), "old") << "the target stays as it was until the rename";
    ASSERT_TRUE(temporary.replace_target().has_value());
    EXPECT_EQ(read(target), "new text");
    EXPECT_EQ(read(planted), "an older build's temporary");
    EXPECT_EQ(entries(), 2u) << "the target and the older file: no temporary is left";
}

TEST_F(FileTest, ATemporaryFileGivenUpIsRemovedAndTheTargetStays)
{
    const std::string target = write("registry.reg", "old");
    {
        auto made = TemporaryFile::make(target, 0600);
        ASSERT_TRUE(made.has_value()) << made.error().reason;
        ASSERT_TRUE(made.value().write("half").has_value());
    }
    EXPECT_EQ(read(target), "old");
    EXPECT_EQ(entries(), 1u);
}

TEST_F(FileTest, ATemporaryFileInAMissingFolderFails)
{
    auto made = TemporaryFile::make(path("missing/registry.reg"), 0600);
    ASSERT_TRUE(made.is_error());
    EXPECT_NE(made.error().kind, FileError::Kind::NotRegular);
    EXPECT_FALSE(made.error().reason.empty());
}

}
}
