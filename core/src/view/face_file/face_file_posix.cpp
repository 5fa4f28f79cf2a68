#include "core/src/view/face_file/face_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <optional>

#include <fmt/format.h>

namespace horavanta::core {

namespace {

std::string system_text(int number) { return std::strerror(number); }

// Why a file of this mode is not read, or nothing for a regular file.
std::optional<std::string> refusal(const struct stat& status)
{
    const mode_t mode = status.st_mode;
    if (S_ISREG(mode)) {
        if (static_cast<std::uint64_t>(status.st_size) > max_face_file_bytes)
            return fmt::format("it is larger than {} MiB ({} bytes)", max_face_file_bytes >> 20, status.st_size);
        return std::nullopt;
    }
    if (S_ISDIR(mode))
        return system_text(EISDIR);
    if (S_ISFIFO(mode))
        return "it is a named pipe, not a regular file";
    if (S_ISCHR(mode))
        return "it is a character device, not a regular file";
    if (S_ISBLK(mode))
        return "it is a block device, not a regular file";
    if (S_ISSOCK(mode))
        return "it is a socket, not a regular file";
    return "it is not a regular file";
}

struct Descriptor {
    int fd { -1 };
    ~Descriptor()
    {
        if (fd >= 0)
            ::close(fd);
    }
};

}

Result<std::string> read_face_file(const std::string& path)
{
    // Opening some devices already acts (a watchdog starts, a tape
    // rewinds), so the kind is checked first by name, then again on the
    // opened descriptor in case the path was replaced in between.
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0)
        return error(system_text(errno));
    if (auto reason = refusal(status))
        return error(std::move(*reason));

    // Without O_NONBLOCK, opening a pipe waits for a writer for ever.
    Descriptor file { ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC) };
    if (file.fd < 0)
        return error(system_text(errno));
    if (::fstat(file.fd, &status) != 0)
        return error(system_text(errno));
    if (auto reason = refusal(status))
        return error(std::move(*reason));

    // The file may grow while it is read: one byte past the limit tells.
    std::string text;
    text.resize(static_cast<std::size_t>(status.st_size) + 1);
    std::size_t filled = 0;
    for (;;) {
        if (filled == text.size()) {
            if (text.size() > max_face_file_bytes)
                return error(fmt::format("it is larger than {} MiB", max_face_file_bytes >> 20));
            text.resize(std::min(text.size() * 2, max_face_file_bytes + 1));
        }
        const ssize_t count = ::read(file.fd, text.data() + filled, text.size() - filled);
        if (count < 0) {
            if (errno == EINTR)
                continue;
            return error(system_text(errno));
        }
        if (count == 0)
            break;
        filled += static_cast<std::size_t>(count);
    }
    text.resize(filled);
    return text;
}

}
