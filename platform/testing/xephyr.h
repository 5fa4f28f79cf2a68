#pragma once

// A private X server whose screen size can change, as a monitor's does:
// Xephyr, drawn in a window of another server. Xvfb refuses every RandR
// size change.

#include <string>
#include <utility>

#include "platform/base/result.h"
#include "platform/testing/x_server.h"

namespace horavanta::platform::testing {

class Xephyr : public XServer {
public:
    // Starts Xephyr on a display number it picks itself, as a client of the
    // display `host`, with one resizeable screen of the given size, and
    // waits until it accepts connections. Fails with a text when it cannot
    // be started or does not come up.
    [[nodiscard]] static Result<Xephyr> start(const std::string& host, int width, int height);

    // Resizes Xephyr's window on the host, as a user resizes a virtual
    // machine's window: Xephyr then gives its screen that size itself and
    // announces it, with no client asking for it. Fails with a text when
    // the window cannot be resized.
    [[nodiscard]] Status<> resize_host_window(int width, int height) const;

private:
    Xephyr(int pid, std::string display, std::string host, std::string title)
        : XServer(pid, std::move(display))
        , m_host(std::move(host))
        , m_title(std::move(title))
    {
    }

    std::string m_host;
    // Names its window on the host; unique to this server.
    std::string m_title;
};

}
