#pragma once

// A private X server for tests: each test binary that needs a display starts
// its own, so tests run anywhere `ctest` runs, with or without a desktop.

#include <string>
#include <utility>

#include "platform/base/result.h"
#include "platform/testing/x_server.h"

namespace horavanta::platform::testing {

class Xvfb : public XServer {
public:
    // Starts Xvfb on a display number it picks itself, with one screen of the
    // given size and 24-bit depth, and waits until it accepts connections.
    // Fails with a text when Xvfb cannot be started or does not come up.
    [[nodiscard]] static Result<Xvfb> start(int width = 1280, int height = 720);

private:
    Xvfb(int pid, std::string display)
        : XServer(pid, std::move(display))
    {
    }
};

}
