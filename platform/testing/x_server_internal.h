#pragma once

// What the private X servers of the tests share: starting one that reports
// its display number, ending it, and keeping its number taken after it.

#include <string>
#include <utility>
#include <vector>

#include "platform/base/result.h"

namespace horavanta::platform::testing::detail {

struct StartedServer {
    int pid { -1 };
    std::string display;
};

using EnvironmentChanges = std::vector<std::pair<std::string, std::string>>;

// This process's environment ("NAME=value" entries) with `changes` set
// over it.
[[nodiscard]] std::vector<std::string> environment_with(const EnvironmentChanges& changes);

// Runs `arguments` (the program first) with "-displayfd" and a pipe added,
// the environment changed by `environment`, and waits until the server
// reports its display. Fails with a text naming `name` when it cannot be
// started or does not come up.
[[nodiscard]] Result<StartedServer> start_server(
    const std::string& name, std::vector<std::string> arguments, const EnvironmentChanges& environment);

// Sends `signal` to the server, reaps it and forgets its pid.
void stop_server(int& pid, int signal);

// Keeps the display number of a server that has ended taken until it is
// destroyed. A server started with -displayfd takes the lowest number whose
// sockets are free, and one given its number checks the lock file: the
// sockets stay bound and the lock file names this process, so neither
// starts on the number, and a client that comes late is refused instead of
// reaching another test's or another run's server.
class DisplayHold {
public:
    DisplayHold() = default;
    DisplayHold(DisplayHold&& other) noexcept;
    DisplayHold& operator=(DisplayHold&& other) noexcept;
    DisplayHold(const DisplayHold&) = delete;
    DisplayHold& operator=(const DisplayHold&) = delete;
    ~DisplayHold();

    // Takes over the listening sockets of the running server `pid` of
    // `display` (":n"): they outlive it. Call seal once it has ended.
    [[nodiscard]] static DisplayHold take_over(int pid, const std::string& display);

    // After the server has ended: every connection is refused from now on,
    // and one that came before it ended and was never answered is closed.
    // Without sockets taken over, the number's abstract socket is bound
    // here. Then the lock file is made.
    void seal();

private:
    void release();

    int m_number { -1 };
    std::vector<int> m_sockets;
    // Removed when released: made here, or the dead server's socket file
    // that a socket of m_sockets is bound to.
    std::string m_lock_file;
    std::string m_socket_file;
};

}
