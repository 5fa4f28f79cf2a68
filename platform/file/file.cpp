/*
 * Holds the parts of the file layer that are the same on every system: error texts for sizes and
 * kinds, the folder of a path, moving and destroying the file classes, and reading a whole file
 * within a bound. The platform halves supply opening, close_handle and read_some, and this code
 * calls them. ReadableFile counts every byte it reads so that read_regular_file can grow its
 * buffer without trusting the size seen at opening.
 */
#include "platform/file/file.h"

#include <algorithm>
#include <utility>

#include <fmt/format.h>

#include "platform/file/file_internal.h"

namespace horavanta::platform::file {

std::string describe_size(std::uint64_t bytes)
{
    constexpr std::uint64_t mebibyte = std::uint64_t { 1 } << 20;
    // A whole number of MiB is named in MiB: 67108864 gives "64 MiB" and 67108865 gives "67108865
    // bytes". Zero also passes the test and gives "0 MiB".
    if (bytes % mebibyte == 0)
        return fmt::format("{} MiB", bytes / mebibyte);
    return fmt::format("{} bytes", bytes);
}

FileError too_large(std::uint64_t max_bytes, std::optional<std::uint64_t> size)
{
    std::string reason = fmt::format("it is larger than {}", describe_size(max_bytes));
    if (size)
        reason += fmt::format(" ({} bytes)", *size);
    // The number is 0 because the size, not the system, refused the file.
    return { FileError::Kind::TooLarge, 0, std::move(reason) };
}

FileError not_regular(std::string reason) { return { FileError::Kind::NotRegular, 0, std::move(reason) }; }

FileError symbolic_link() { return not_regular("it is a symbolic link, not a regular file"); }

std::string parent_folder(const std::string& path)
{
    std::size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    // "a/b" gives "a", "/x" gives "/", "x" gives ".", and "a/" gives "a".
    return slash == 0 ? "/" : path.substr(0, slash);
}

ReadableFile::ReadableFile(std::intptr_t handle, std::uint64_t size, std::uint64_t max_bytes)
    : m_handle(handle)
    , m_size(size)
    , m_max_bytes(max_bytes)
{
}

// The source keeps no_handle, so its destructor closes nothing. m_read is carried over, so the
// bound keeps counting across the move.
ReadableFile::ReadableFile(ReadableFile&& other) noexcept
    : m_handle(std::exchange(other.m_handle, no_handle))
    , m_size(other.m_size)
    , m_max_bytes(other.m_max_bytes)
    , m_read(other.m_read)
{
}

ReadableFile& ReadableFile::operator=(ReadableFile&& other) noexcept
{
    if (this != &other) {
        // The handle held before is closed first; overwriting it would leak the open file.
        close_handle(m_handle);
        m_handle = std::exchange(other.m_handle, no_handle);
        m_size = other.m_size;
        m_max_bytes = other.m_max_bytes;
        m_read = other.m_read;
    }
    return *this;
}

ReadableFile::~ReadableFile() { close_handle(m_handle); }

Result<std::size_t, FileError> ReadableFile::read(std::span<char> buffer)
{
    // One byte past the bound is enough to tell a file that grew.
    std::uint64_t room = m_max_bytes - std::min(m_read, m_max_bytes) + 1;
    // Each request is capped at the room left. With a bound of 10 and 10 bytes read, the room is
    // 1, and one more byte read fails the call.
    std::size_t wanted = static_cast<std::size_t>(std::min<std::uint64_t>(buffer.size(), room));
    std::size_t count = HV_TRY(read_some(m_handle, buffer.first(wanted)));
    m_read += count;
    if (m_read > m_max_bytes)
        return Error { too_large(m_max_bytes, std::nullopt) };
    return count;
}

WritableFile::WritableFile(std::intptr_t handle)
    : m_handle(handle)
{
}

WritableFile::WritableFile(WritableFile&& other) noexcept
    : m_handle(std::exchange(other.m_handle, no_handle))
{
}

WritableFile& WritableFile::operator=(WritableFile&& other) noexcept
{
    if (this != &other) {
        close_handle(m_handle);
        m_handle = std::exchange(other.m_handle, no_handle);
    }
    return *this;
}

WritableFile::~WritableFile() { close_handle(m_handle); }

TemporaryFile::TemporaryFile(std::intptr_t handle, std::string path, std::string target)
    : m_handle(handle)
    , m_path(std::move(path))
    , m_target(std::move(target))
{
}

// The path is exchanged rather than moved so the source is surely empty, and its destructor
// unlinks nothing.
TemporaryFile::TemporaryFile(TemporaryFile&& other) noexcept
    : m_handle(std::exchange(other.m_handle, no_handle))
    , m_path(std::exchange(other.m_path, {}))
    , m_target(std::move(other.m_target))
{
}

Result<std::string, FileError> read_regular_file(const std::string& path, std::uint64_t max_bytes)
{
    ReadableFile file = HV_TRY(ReadableFile::open(path, max_bytes));
    // The size is a first guess: the file may grow or shrink while it is
    // read, and the files of /proc say 0. One byte of room past the bound
    // tells a file that grew.
    std::string text;
    // With one byte beyond the opened size, a file that kept its size ends on a read that returns
    // 0, with no resize. A /proc file starts with one byte.
    text.resize(static_cast<std::size_t>(file.size_when_opened()) + 1);
    std::size_t filled = 0;
    for (;;) {
        if (filled == text.size())
            text.resize(static_cast<std::size_t>(std::min<std::uint64_t>(text.size() * 2, max_bytes + 1)));
        std::size_t count = HV_TRY(file.read(std::span(text.data() + filled, text.size() - filled)));
        if (count == 0)
            break;
        filled += count;
    }
    // The room that was never filled is dropped.
    text.resize(filled);
    return text;
}

}
