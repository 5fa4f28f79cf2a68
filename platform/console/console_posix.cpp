#include "platform/console/console.h"

#include <fcntl.h>
#include <limits.h>
#include <poll.h>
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
    while (!text.empty()) {
        // A pipe that polls writable has room for PIPE_BUF bytes at least,
        // so a piece of that size goes in without waiting.
        pollfd watched { STDERR_FILENO, POLLOUT, 0 };
        int ready = ::poll(&watched, 1, 0);
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0 || (watched.revents & POLLOUT) == 0)
            return false;
        ssize_t written = ::write(STDERR_FILENO, text.data(), std::min<std::size_t>(text.size(), PIPE_BUF));
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        text.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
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
