#pragma once

// What the private X servers of the tests share: starting one that reports
// its display number, and ending it.

#include <string>
#include <utility>
#include <vector>

#include "platform/base/result.h"

namespace horavanta::platform::testing::detail {

struct StartedServer {
    int pid { -1 };
    std::string display;
};

// Runs `arguments` (the program first) with "-displayfd" and a pipe added,
// the environment changed by `environment`, and waits until the server
// reports its display. Fails with a text naming `name` when it cannot be
// started or does not come up.
[[nodiscard]] Result<StartedServer> start_server(const std::string& name, std::vector<std::string> arguments,
    const std::vector<std::pair<std::string, std::string>>& environment);

// Sends `signal` to the server, reaps it and forgets its pid.
void stop_server(int& pid, int signal);

}
