#include "platform/testing/x_server_internal.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
// glibc 2.36 declares these without C linkage for C++.
extern "C" {
#include <sys/pidfd.h>
}

#include <cerrno>
#include <cstddef>
#include <cstdlib>
#include <string>

#include <fmt/format.h>

namespace horavanta::platform::testing::detail {

namespace {

// Where a server of display n listens: the socket file, and on Linux the
// abstract socket of the same name, which clients try first.
std::string socket_path(int number) { return fmt::format("/tmp/.X11-unix/X{}", number); }

// The path a Unix socket is bound to; empty for an abstract or unbound one.
std::string bound_path(int fd)
{
    sockaddr_un address {};
    socklen_t length = sizeof address;
    if (getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0 || address.sun_family != AF_UNIX
        || length <= offsetof(sockaddr_un, sun_path) || address.sun_path[0] == '\0')
        return {};
    return address.sun_path;
}

bool listening(int fd)
{
    int accepting = 0;
    socklen_t length = sizeof accepting;
    return getsockopt(fd, SOL_SOCKET, SO_ACCEPTCONN, &accepting, &length) == 0 && accepting != 0;
}

// Binds, without listening, the abstract socket that a server of display
// n would listen on: no server started with -displayfd takes n then.
int bind_abstract(int number)
{
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    const std::string name = socket_path(number);
    name.copy(address.sun_path + 1, sizeof address.sun_path - 2);
    const auto length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + name.size());
    if (bind(fd, reinterpret_cast<sockaddr*>(&address), length) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

// The lock file as an X server writes it: its pid in ten characters and a
// line feed. False when there is one already.
bool make_lock_file(const std::string& path)
{
    int fd = open(path.c_str(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0444);
    if (fd < 0)
        return false;
    const std::string text = fmt::format("{:>10}\n", getpid());
    const bool written = write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    close(fd);
    if (!written)
        unlink(path.c_str());
    return written;
}

}

DisplayHold::DisplayHold(DisplayHold&& other) noexcept
    : m_number(std::exchange(other.m_number, -1))
    , m_sockets(std::move(other.m_sockets))
    , m_lock_file(std::move(other.m_lock_file))
    , m_socket_file(std::move(other.m_socket_file))
{
    other.m_sockets.clear();
    other.m_lock_file.clear();
    other.m_socket_file.clear();
}

DisplayHold& DisplayHold::operator=(DisplayHold&& other) noexcept
{
    if (this != &other) {
        release();
        m_number = std::exchange(other.m_number, -1);
        m_sockets = std::exchange(other.m_sockets, {});
        m_lock_file = std::exchange(other.m_lock_file, {});
        m_socket_file = std::exchange(other.m_socket_file, {});
    }
    return *this;
}

DisplayHold::~DisplayHold() { release(); }

void DisplayHold::release()
{
    // The socket file goes while the number is still held, so no server
    // can have made it anew.
    if (!m_socket_file.empty())
        unlink(m_socket_file.c_str());
    if (!m_lock_file.empty())
        unlink(m_lock_file.c_str());
    for (int fd : m_sockets)
        close(fd);
    m_sockets.clear();
    m_socket_file.clear();
    m_lock_file.clear();
}

DisplayHold DisplayHold::take_over(int pid, const std::string& display)
{
    DisplayHold hold;
    hold.m_number = display.size() > 1 ? std::atoi(display.c_str() + 1) : -1;
    // Copies of the server's own descriptors keep its sockets bound after it
    // ends, with no moment in which another server could take them.
    int server = pidfd_open(pid, 0);
    if (server < 0)
        return hold;
    const std::string folder = fmt::format("/proc/{}/fd", pid);
    if (DIR* descriptors = opendir(folder.c_str())) {
        while (dirent* entry = readdir(descriptors)) {
            char* end = nullptr;
            long number = std::strtol(entry->d_name, &end, 10);
            if (end == entry->d_name || *end != '\0')
                continue;
            int fd = pidfd_getfd(server, static_cast<int>(number), 0);
            if (fd < 0)
                continue;
            if (!listening(fd)) {
                close(fd);
                continue;
            }
            if (bound_path(fd) == socket_path(hold.m_number))
                hold.m_socket_file = socket_path(hold.m_number);
            hold.m_sockets.push_back(fd);
        }
        closedir(descriptors);
    }
    close(server);
    return hold;
}

void DisplayHold::seal()
{
    if (m_number < 0)
        return;
    for (int fd : m_sockets) {
        shutdown(fd, SHUT_RDWR);
        // Clients that connected while the server was alive and were never
        // answered wait on the backlog; closing them tells them it is gone.
        fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
        for (int waiting; (waiting = accept4(fd, nullptr, nullptr, SOCK_CLOEXEC)) >= 0;)
            close(waiting);
    }
    if (m_sockets.empty()) {
        // Nothing taken over: a server may have started on the number in
        // the moment since, and then this fails.
        if (int fd = bind_abstract(m_number); fd >= 0)
            m_sockets.push_back(fd);
    }
    const std::string lock = fmt::format("/tmp/.X{}-lock", m_number);
    if (make_lock_file(lock))
        m_lock_file = lock;
}

}
