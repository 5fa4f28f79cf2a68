/*
 * Starts an X server as a child process and reads its display number from a -displayfd pipe. A
 * server is stopped by a signal and then reaped. XServer owns the pid, and a move hands it over
 * and leaves -1 behind. kill first takes over the server's sockets into a DisplayHold while the
 * server still runs, then sends SIGKILL, then seals the hold.
 */
#include "platform/testing/x_server.h"
#include "platform/testing/x_server_internal.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include <fmt/format.h>

// The process environment, which environment_with copies.
extern char** environ;

namespace horavanta::platform::testing::detail {

namespace {

// Reads the display number that the server writes to the -displayfd pipe
// once it is ready, ended by a line feed.
Result<std::string> read_display_number(const std::string& name, int fd, int timeout_ms)
{
    std::string number;
    while (true) {
        pollfd descriptor { fd, POLLIN, 0 };
        // The timeout applies to each byte waited for, so a server that reports slowly can take
        // longer than timeout_ms in total.
        int ready = poll(&descriptor, 1, timeout_ms);
        if (ready == 0)
            return error(fmt::format("{} did not report a display in time", name));
        if (ready < 0) {
            if (errno == EINTR)
                continue;
            return error(fmt::format("Waiting for {} failed: {}", name, std::strerror(errno)));
        }
        char byte = 0;
        ssize_t count = read(fd, &byte, 1);
        if (count < 0 && errno == EINTR)
            continue;
        // A read of zero bytes is end of file: every write end has closed, which means the server
        // exited or exec failed.
        if (count <= 0)
            return error(fmt::format("{} exited before it reported a display", name));
        // The line feed is not kept: "42\n" yields "42".
        if (byte == '\n')
            return number;
        number.push_back(byte);
    }
}

}

// Every entry whose name is changed is dropped, and the new values are appended at the end.
// DISPLAY=:0 with the change {DISPLAY, :5} ends with DISPLAY=:5 last. A name given twice in
// changes is appended twice.
std::vector<std::string> environment_with(const EnvironmentChanges& changes)
{
    std::vector<std::string> variables;
    for (char** entry = environ; *entry; ++entry) {
        std::string text(*entry);
        bool replaced = false;
        for (const auto& [variable, value] : changes)
            replaced = replaced || text.starts_with(variable + "=");
        if (!replaced)
            variables.push_back(std::move(text));
    }
    for (const auto& [variable, value] : changes)
        variables.push_back(variable + "=" + value);
    return variables;
}

Result<StartedServer> start_server(
    const std::string& name, std::vector<std::string> arguments, const EnvironmentChanges& environment)
{
    // Close-on-exec, so a process that another thread starts meanwhile
    // holds no end of it; the server's end is kept open for it alone.
    int pipe_fds[2];
    if (pipe2(pipe_fds, O_CLOEXEC) != 0)
        return error(fmt::format("Cannot create a pipe for {}: {}", name, std::strerror(errno)));
    // Inserted after the program name, so arguments must not be empty. {"Xvfb", "-screen", ...}
    // becomes {"Xvfb", "-displayfd", "<fd>", "-screen", ...}.
    arguments.insert(arguments.begin() + 1, { "-displayfd", std::to_string(pipe_fds[1]) });
    std::vector<char*> argv;
    for (auto& argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    // Made before the fork: the child of a process with threads may only
    // call what is async-signal-safe.
    std::vector<std::string> variables = environment_with(environment);
    std::vector<char*> envp;
    for (auto& variable : variables)
        envp.push_back(variable.data());
    envp.push_back(nullptr);

    pid_t pid = fork();
    if (pid < 0) {
        close(pipe_fds[0]);
        close(pipe_fds[1]);
        return error(fmt::format("Cannot start {}: {}", name, std::strerror(errno)));
    }
    if (pid == 0) {
        // Only in the child, and only the write end, loses close-on-exec, so the server inherits
        // it and the read end still closes on exec.
        fcntl(pipe_fds[1], F_SETFD, 0);
        execvpe(argv[0], argv.data(), envp.data());
        // Reached only when exec fails. The parent then sees end of file and reports that the
        // server exited.
        _exit(127);
    }

    // The parent drops its write end; otherwise a dead server would leave the pipe open, and the
    // wait would last until the timeout instead of ending at end of file.
    close(pipe_fds[1]);
    auto number = read_display_number(name, pipe_fds[0], 20000);
    close(pipe_fds[0]);
    if (number.is_error()) {
        // stop_server takes an int by reference, so pid is copied into one.
        int dead = pid;
        stop_server(dead, SIGKILL);
        return Error { std::move(number).error() };
    }
    // The reported number becomes a display name: "42" gives ":42".
    return StartedServer { pid, ":" + number.value() };
}

void stop_server(int& pid, int signal)
{
    // A stopped or moved-from pid is -1. kill with 0 or -1 would signal a whole process group or
    // every process.
    if (pid <= 0)
        return;
    kill(pid, signal);
    // Reaping blocks until the server has exited and leaves no zombie behind.
    waitpid(pid, nullptr, 0);
    pid = -1;
}

}

namespace horavanta::platform::testing {

XServer::XServer(int pid, std::string display)
    : m_pid(pid)
    , m_display(std::move(display))
{
}

XServer::XServer(XServer&& other) noexcept
    : m_pid(other.m_pid)
    , m_display(std::move(other.m_display))
    , m_hold(std::move(other.m_hold))
{
    // The moved-from object now owns no process, so its destructor signals nothing.
    other.m_pid = -1;
}

XServer& XServer::operator=(XServer&& other) noexcept
{
    if (this != &other) {
        // The server this object owned is stopped before it takes over the other's.
        detail::stop_server(m_pid, SIGTERM);
        m_pid = other.m_pid;
        m_display = std::move(other.m_display);
        m_hold = std::move(other.m_hold);
        other.m_pid = -1;
    }
    return *this;
}

XServer::~XServer() { detail::stop_server(m_pid, SIGTERM); }

// The order matters: take_over needs the server still running, and seal needs it ended. A second
// call finds m_pid at -1 and keeps the first hold.
void XServer::kill()
{
    if (m_pid <= 0)
        return;
    m_hold = std::make_unique<detail::DisplayHold>(detail::DisplayHold::take_over(m_pid, m_display));
    detail::stop_server(m_pid, SIGKILL);
    m_hold->seal();
}

}
