#include "platform/testing/xvfb.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fmt/format.h>

namespace horavanta::platform::testing {

namespace {

// Reads the display number that Xvfb writes to the -displayfd pipe once it
// is ready, ended by a line feed.
Result<std::string> read_display_number(int fd, int timeout_ms)
{
    std::string number;
    while (true) {
        pollfd descriptor { fd, POLLIN, 0 };
        int ready = poll(&descriptor, 1, timeout_ms);
        if (ready == 0)
            return error("Xvfb did not report a display in time");
        if (ready < 0) {
            if (errno == EINTR)
                continue;
            return error(fmt::format("Waiting for Xvfb failed: {}", std::strerror(errno)));
        }
        char byte = 0;
        ssize_t count = read(fd, &byte, 1);
        if (count < 0 && errno == EINTR)
            continue;
        if (count <= 0)
            return error("Xvfb exited before it reported a display");
        if (byte == '\n')
            return number;
        number.push_back(byte);
    }
}

}

Result<Xvfb> Xvfb::start(int width, int height)
{
    int pipe_fds[2];
    if (pipe(pipe_fds) != 0)
        return error(fmt::format("Cannot create a pipe for Xvfb: {}", std::strerror(errno)));

    std::string fd_text = std::to_string(pipe_fds[1]);
    std::string screen = fmt::format("{}x{}x24", width, height);

    pid_t pid = fork();
    if (pid < 0) {
        close(pipe_fds[0]);
        close(pipe_fds[1]);
        return error(fmt::format("Cannot start Xvfb: {}", std::strerror(errno)));
    }
    if (pid == 0) {
        close(pipe_fds[0]);
        // A fresh Xvfb faults its receive buffer in again for every large
        // request; these keep the buffer mapped, so presenting tests run fast.
        setenv("MALLOC_MMAP_THRESHOLD_", "33554432", 1);
        setenv("MALLOC_TRIM_THRESHOLD_", "134217728", 1);
        execlp("Xvfb", "Xvfb", "-displayfd", fd_text.c_str(), "-screen", "0", screen.c_str(), "-nolisten", "tcp",
            "-noreset", static_cast<char*>(nullptr));
        _exit(127);
    }

    close(pipe_fds[1]);
    auto number = read_display_number(pipe_fds[0], 20000);
    close(pipe_fds[0]);
    if (number.is_error()) {
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
        return Error { std::move(number).error() };
    }
    return Xvfb(pid, ":" + number.value());
}

Xvfb::Xvfb(Xvfb&& other) noexcept
    : m_pid(other.m_pid)
    , m_display(std::move(other.m_display))
{
    other.m_pid = -1;
}

Xvfb& Xvfb::operator=(Xvfb&& other) noexcept
{
    if (this != &other) {
        stop();
        m_pid = other.m_pid;
        m_display = std::move(other.m_display);
        other.m_pid = -1;
    }
    return *this;
}

Xvfb::~Xvfb() { stop(); }

void Xvfb::stop()
{
    if (m_pid <= 0)
        return;
    kill(m_pid, SIGTERM);
    waitpid(m_pid, nullptr, 0);
    m_pid = -1;
}

}
