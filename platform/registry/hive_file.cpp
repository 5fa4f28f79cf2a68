// The hive file is the registry only where there is no system registry.
#ifndef _WIN32

#include "platform/registry/hive_file.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fmt/format.h>

namespace horavanta::platform::registry::hive {

namespace {

SystemError error_from_errno(int error)
{
    switch (error) {
    case ENOENT:
    case ENOTDIR:
        return { error_code::path_not_found };
    case EACCES:
    case EPERM:
    case EROFS:
        return { error_code::access_denied };
    case ENOSPC:
    case EDQUOT:
        return { error_code::disk_full };
    case EIO:
        return { error_code::write_fault };
    default:
        return { error_code::registry_io_failed };
    }
}

Status<SystemError> write_all(int fd, std::string_view text)
{
    while (!text.empty()) {
        ssize_t written = ::write(fd, text.data(), text.size());
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return Error { error_from_errno(errno) };
        }
        text.remove_prefix(static_cast<std::size_t>(written));
    }
    return Ok {};
}

// A hash of bytes that come in pieces, eight at a time whatever the pieces.
class Digester {
public:
    void add(std::string_view bytes)
    {
        m_size += bytes.size();
        while (!bytes.empty()) {
            std::size_t take = std::min(bytes.size(), sizeof m_word - m_filled);
            std::memcpy(m_word + m_filled, bytes.data(), take);
            m_filled += take;
            bytes.remove_prefix(take);
            if (m_filled == sizeof m_word) {
                mix();
                m_filled = 0;
            }
        }
    }

    [[nodiscard]] FileDigest digest()
    {
        std::memset(m_word + m_filled, 0, sizeof m_word - m_filled);
        mix();
        return { m_size, m_hash };
    }

private:
    void mix()
    {
        std::uint64_t word = 0;
        std::memcpy(&word, m_word, sizeof word);
        m_hash = (m_hash ^ word) * 0x9e3779b97f4a7c15u;
        m_hash ^= m_hash >> 29;
    }

    char m_word[8] {};
    std::size_t m_filled { 0 };
    std::uint64_t m_size { 0 };
    std::uint64_t m_hash { 0x243f6a8885a308d3u };
};

std::string parent_folder(const std::string& path)
{
    std::size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

}

std::string hive_path()
{
    std::string folder;
    const char* config = std::getenv("XDG_CONFIG_HOME");
    if (config && config[0] == '/') {
        folder = config;
    } else {
        const char* home = std::getenv("HOME");
        if (!home || !home[0]) {
            const passwd* user = ::getpwuid(::getuid());
            home = user && user->pw_dir ? user->pw_dir : "/";
        }
        folder = fmt::format("{}/.config", home);
    }
    return folder + "/horavanta/registry.reg";
}

Result<std::optional<FileDigest>, SystemError> read_hive_file(
    const std::string& path, const std::function<void(const ByteSource&)>& read)
{
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENOENT)
            return std::optional<FileDigest> {};
        return Error { error_from_errno(errno) };
    }
    Digester digester;
    int failure = 0;
    ByteSource source = [&](std::span<char> buffer) -> std::size_t {
        while (failure == 0) {
            ssize_t count = ::read(fd, buffer.data(), buffer.size());
            if (count >= 0) {
                digester.add(std::string_view(buffer.data(), static_cast<std::size_t>(count)));
                return static_cast<std::size_t>(count);
            }
            if (errno != EINTR)
                failure = errno;
        }
        return 0;
    };
    read(source);
    // The digest covers what the reader left unread too.
    char rest[65536];
    while (source(rest) > 0) { }
    ::close(fd);
    if (failure != 0)
        return Error { error_from_errno(failure) };
    return std::optional<FileDigest> { digester.digest() };
}

Result<std::optional<FileDigest>, SystemError> file_digest(const std::string& path)
{
    return read_hive_file(path, [](const ByteSource&) { });
}

Result<std::string, SystemError> follow_links(const std::string& path)
{
    std::string current = path;
    // As many links as the system itself follows before it gives up.
    for (int hop = 0; hop < 40; ++hop) {
        std::string target(PATH_MAX, '\0');
        ssize_t length = ::readlink(current.c_str(), target.data(), target.size());
        if (length < 0) {
            if (errno == EINVAL || errno == ENOENT)
                return current; // no link, or nothing there yet
            return Error { error_from_errno(errno) };
        }
        target.resize(static_cast<std::size_t>(length));
        current = target.starts_with('/') ? target : parent_folder(current) + "/" + target;
    }
    return Error { SystemError { error_code::path_not_found } };
}

Result<FileMode, SystemError> file_mode(const std::string& path)
{
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0) {
        if (errno == ENOENT)
            return FileMode {};
        return Error { error_from_errno(errno) };
    }
    return FileMode { true, static_cast<std::uint32_t>(status.st_mode & 07777) };
}

bool owner_may_write(std::uint32_t permissions) { return (permissions & S_IWUSR) != 0; }

Status<SystemError> write_temporary(const std::string& path, std::string_view text, std::uint32_t permissions)
{
    return write_temporary(path, [&](const ByteSink& sink) { sink(text); }, permissions);
}

Status<SystemError> write_temporary(const std::string& path, const std::function<void(const ByteSink&)>& produce,
    std::uint32_t permissions)
{
    std::string temporary = path + ".tmp";
    int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0)
        return Error { error_from_errno(errno) };
    // Set after creating, so the umask takes nothing from the old file's bits.
    Status<SystemError> written = Ok {};
    if (::fchmod(fd, static_cast<mode_t>(permissions)) != 0)
        written = Error { error_from_errno(errno) };
    produce([&](std::string_view bytes) {
        if (written)
            written = write_all(fd, bytes);
    });
    // Without fsync a crash after the rename could leave an empty file under
    // the old name.
    if (written && ::fsync(fd) != 0)
        written = Error { error_from_errno(errno) };
    if (::close(fd) != 0 && written)
        written = Error { error_from_errno(errno) };
    if (!written)
        ::unlink(temporary.c_str());
    return written;
}

Status<SystemError> replace_with_temporary(const std::string& path)
{
    std::string temporary = path + ".tmp";
    if (::rename(temporary.c_str(), path.c_str()) != 0) {
        int saved = errno;
        ::unlink(temporary.c_str());
        return Error { error_from_errno(saved) };
    }
    // The rename itself lasts only once the folder is on the disk.
    int folder = ::open(parent_folder(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder >= 0) {
        ::fsync(folder);
        ::close(folder);
    }
    return Ok {};
}

Result<std::string, SystemError> keep_damaged(const std::string& path)
{
    for (int attempt = 1; attempt <= 1000; ++attempt) {
        std::string name = attempt == 1 ? path + ".damaged" : fmt::format("{}.damaged-{}", path, attempt);
        if (::renameat2(AT_FDCWD, path.c_str(), AT_FDCWD, name.c_str(), RENAME_NOREPLACE) == 0)
            return name;
        if (errno != EEXIST)
            return Error { error_from_errno(errno) };
    }
    return Error { SystemError { error_code::registry_io_failed } };
}

Result<HiveLock, SystemError> HiveLock::acquire(const std::string& path)
{
    std::string lock_path = path + ".lock";
    int fd = ::open(lock_path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0)
        return Error { error_from_errno(errno) };
    while (::flock(fd, LOCK_EX) != 0) {
        if (errno != EINTR) {
            int saved = errno;
            ::close(fd);
            return Error { error_from_errno(saved) };
        }
    }
    return HiveLock(fd);
}

HiveLock::HiveLock(HiveLock&& other) noexcept
    : m_fd(std::exchange(other.m_fd, -1))
{
}

HiveLock::~HiveLock()
{
    if (m_fd >= 0)
        ::close(m_fd); // closing releases the lock
}

Status<SystemError> make_parent_folders(const std::string& path)
{
    std::string folder = parent_folder(path);
    for (std::size_t slash = folder.find('/', 1);; slash = folder.find('/', slash + 1)) {
        std::string part = folder.substr(0, slash);
        if (::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST)
            return Error { error_from_errno(errno) };
        if (slash == std::string::npos)
            break;
    }
    return Ok {};
}

}

#endif
