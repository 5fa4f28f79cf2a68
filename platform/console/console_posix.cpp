#include "platform/console/console.h"

#include <fcntl.h>
#include <limits.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace horavanta::platform::console {

bool attach_parent_console() { return false; }

namespace {

bool is_closed(int fd) { return ::fcntl(fd, F_GETFD) == -1 && errno == EBADF; }

// Puts `opened` at `fd` unless it is there already.
void move_to(int opened, int fd)
{
    if (opened < 0 || opened == fd)
        return;
    ::dup2(opened, fd);
    ::close(opened);
}

}

bool write_standard_error(std::string_view text)
{
    struct stat status {};
    if (::fstat(STDERR_FILENO, &status) != 0)
        return false;
    // A file never keeps a writer waiting, and a description of its own
    // would not share the stream's offset.
    int fd = STDERR_FILENO;
    int opened = -1;
    if (S_ISFIFO(status.st_mode) || S_ISCHR(status.st_mode)) {
        // A description of its own that never waits: a terminal takes the
        // bytes it has room for, which poll cannot tell. Opened anew for
        // each write, since the stream may be pointed elsewhere meanwhile.
        opened = ::open("/proc/self/fd/2", O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        fd = opened >= 0 ? opened : STDERR_FILENO;
    }
    bool whole = true;
    while (!text.empty()) {
        if (opened < 0 && !S_ISREG(status.st_mode)) {
            // A pipe without a reader, or a socket: one that polls writable
            // has room for PIPE_BUF bytes at least.
            pollfd watched { STDERR_FILENO, POLLOUT, 0 };
            int ready = ::poll(&watched, 1, 0);
            if (ready < 0 && errno == EINTR)
                continue;
            if (ready <= 0 || (watched.revents & POLLOUT) == 0) {
                whole = false;
                break;
            }
        }
        const std::size_t piece = opened < 0 ? std::min<std::size_t>(text.size(), PIPE_BUF) : text.size();
        ssize_t written = ::write(fd, text.data(), piece);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0) {
            whole = false;
            break;
        }
        text.remove_prefix(static_cast<std::size_t>(written));
    }
    if (opened >= 0)
        ::close(opened);
    return whole;
}

void open_closed_standard_streams()
{
    // In order, so that the lowest free number is the one being filled.
    for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
        if (!is_closed(fd))
            continue;
        int opened = ::open("/dev/null", fd == STDIN_FILENO ? O_RDONLY : O_WRONLY);
        if (opened < 0) {
            int ends[2];
            if (::pipe(ends) != 0)
                continue;
            // Keep the end this stream uses; with the other closed, input
            // ends at once and output fails (SIGPIPE is the caller's).
            bool input = fd == STDIN_FILENO;
            ::close(input ? ends[1] : ends[0]);
            opened = input ? ends[0] : ends[1];
        }
        move_to(opened, fd);
    }
}

}
