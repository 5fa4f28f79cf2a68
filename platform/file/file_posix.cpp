#include "platform/file/file.h"
#include "platform/file/file_internal.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <utility>

#include <fmt/format.h>

namespace horavanta::platform::file {

namespace {

FileError system_error(int number)
{
    return { number == ENOENT ? FileError::Kind::Missing : FileError::Kind::System, number, std::strerror(number) };
}

// Why a file of this kind is neither read nor written, or nothing for a
// regular file.
std::optional<FileError> refusal(const struct stat& status)
{
    const mode_t mode = status.st_mode;
    if (S_ISREG(mode))
        return std::nullopt;
    if (S_ISDIR(mode))
        return not_regular(std::strerror(EISDIR));
    if (S_ISFIFO(mode))
        return not_regular("it is a named pipe, not a regular file");
    if (S_ISCHR(mode))
        return not_regular("it is a character device, not a regular file");
    if (S_ISBLK(mode))
        return not_regular("it is a block device, not a regular file");
    if (S_ISSOCK(mode))
        return not_regular("it is a socket, not a regular file");
    if (S_ISLNK(mode))
        return symbolic_link();
    return not_regular("it is not a regular file");
}

std::optional<FileError> refusal(const struct stat& status, std::uint64_t max_bytes)
{
    if (auto refused = refusal(status))
        return refused;
    if (static_cast<std::uint64_t>(status.st_size) > max_bytes)
        return too_large(max_bytes, static_cast<std::uint64_t>(status.st_size));
    return std::nullopt;
}

// Closes on every way out of a function that has not handed the
// descriptor on.
struct Descriptor {
    explicit Descriptor(int opened)
        : fd(opened)
    {
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    ~Descriptor()
    {
        if (fd >= 0)
            ::close(fd);
    }
    int release() { return std::exchange(fd, -1); }

    int fd { -1 };
};

Status<FileError> write_all(int fd, std::string_view bytes)
{
    while (!bytes.empty()) {
        ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return Error { system_error(errno) };
        }
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return Ok {};
}

}

void close_handle(std::intptr_t handle)
{
    if (handle != no_handle)
        ::close(static_cast<int>(handle)); // closing releases a lock
}

Result<std::size_t, FileError> read_some(std::intptr_t handle, std::span<char> buffer)
{
    for (;;) {
        ssize_t count = ::read(static_cast<int>(handle), buffer.data(), buffer.size());
        if (count >= 0)
            return static_cast<std::size_t>(count);
        if (errno != EINTR)
            return Error { system_error(errno) };
    }
}

Result<ReadableFile, FileError> ReadableFile::open(const std::string& path, std::uint64_t max_bytes)
{
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0)
        return Error { system_error(errno) };
    if (auto refused = refusal(status, max_bytes))
        return Error { std::move(*refused) };
    // Without O_NONBLOCK, opening a pipe waits for a writer for ever.
    Descriptor file { ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC) };
    if (file.fd < 0)
        return Error { system_error(errno) };
    if (::fstat(file.fd, &status) != 0)
        return Error { system_error(errno) };
    if (auto refused = refusal(status, max_bytes))
        return Error { std::move(*refused) };
    return ReadableFile(file.release(), static_cast<std::uint64_t>(status.st_size), max_bytes);
}

Result<WritableFile, FileError> WritableFile::open(
    const std::string& path, Existing existing, Links links, std::uint32_t new_permissions)
{
    // By name first, so that a device is not even opened.
    struct stat status {};
    int found = links == Links::Followed ? ::stat(path.c_str(), &status) : ::lstat(path.c_str(), &status);
    if (found == 0) {
        if (auto refused = refusal(status))
            return Error { std::move(*refused) };
    } else if (errno != ENOENT) {
        return Error { system_error(errno) };
    }
    // O_TRUNC waits until the file is known to be regular; O_NONBLOCK keeps
    // a pipe that took the name in between from holding the open.
    int flags = O_WRONLY | O_CREAT | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
    if (links == Links::Refused)
        flags |= O_NOFOLLOW;
    Descriptor file { ::open(path.c_str(), flags, static_cast<mode_t>(new_permissions)) };
    if (file.fd < 0) {
        // ELOOP is also a loop of links among the folders; a link planted
        // at the name since it was looked at is a link all the same.
        const int failed = errno;
        if (failed == ELOOP && links == Links::Refused && ::lstat(path.c_str(), &status) == 0
            && S_ISLNK(status.st_mode))
            return Error { symbolic_link() };
        return Error { system_error(failed) };
    }
    if (::fstat(file.fd, &status) != 0)
        return Error { system_error(errno) };
    if (auto refused = refusal(status))
        return Error { std::move(*refused) };
    if (existing == Existing::Emptied && ::ftruncate(file.fd, 0) != 0)
        return Error { system_error(errno) };
    return WritableFile(file.release());
}

Status<FileError> WritableFile::write(std::string_view bytes) const
{
    return write_all(static_cast<int>(m_handle), bytes);
}

Status<FileError> WritableFile::lock()
{
    while (::flock(static_cast<int>(m_handle), LOCK_EX) != 0) {
        if (errno != EINTR)
            return Error { system_error(errno) };
    }
    return Ok {};
}

Result<TemporaryFile, FileError> TemporaryFile::make(const std::string& target, std::uint32_t permissions)
{
    // mkostemp creates with O_CREAT | O_EXCL, which no existing name passes,
    // a dangling link neither.
    std::string path = target + ".tmp-XXXXXX";
    Descriptor file { ::mkostemp(path.data(), O_CLOEXEC) };
    if (file.fd < 0)
        return Error { system_error(errno) };
    TemporaryFile made(file.release(), std::move(path), target);
    // Set after creating, so the umask takes nothing away.
    if (::fchmod(static_cast<int>(made.m_handle), static_cast<mode_t>(permissions)) != 0)
        return Error { system_error(errno) };
    return made;
}

TemporaryFile::~TemporaryFile()
{
    close_handle(m_handle);
    if (!m_path.empty())
        ::unlink(m_path.c_str());
}

Status<FileError> TemporaryFile::write(std::string_view bytes) { return write_all(static_cast<int>(m_handle), bytes); }

Status<FileError> TemporaryFile::replace_target()
{
    // Without fsync a crash after the rename could leave an empty file
    // under the old name.
    Status<FileError> done = Ok {};
    if (::fsync(static_cast<int>(m_handle)) != 0)
        done = Error { system_error(errno) };
    if (::close(static_cast<int>(std::exchange(m_handle, no_handle))) != 0 && done)
        done = Error { system_error(errno) };
    if (done && ::rename(m_path.c_str(), m_target.c_str()) != 0)
        done = Error { system_error(errno) };
    if (!done)
        return done; // the destructor removes the temporary
    m_path.clear();
    // The rename itself lasts only once the folder is on the disk.
    Descriptor folder { ::open(parent_folder(m_target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC) };
    if (folder.fd >= 0)
        ::fsync(folder.fd);
    return Ok {};
}

}
