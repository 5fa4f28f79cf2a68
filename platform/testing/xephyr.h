#pragma once

// A private X server whose screen size can change, as a monitor's does:
// Xephyr, drawn in a window of another server. Xvfb refuses every RandR
// size change.

#include <string>
#include <utility>

#include "platform/base/result.h"

namespace horavanta::platform::testing {

class Xephyr {
public:
    // Starts Xephyr on a display number it picks itself, as a client of the
    // display `host`, with one resizeable screen of the given size, and
    // waits until it accepts connections. Fails with a text when it cannot
    // be started or does not come up.
    [[nodiscard]] static Result<Xephyr> start(const std::string& host, int width, int height);

    Xephyr(Xephyr&& other) noexcept;
    Xephyr& operator=(Xephyr&& other) noexcept;
    Xephyr(const Xephyr&) = delete;
    Xephyr& operator=(const Xephyr&) = delete;
    // Stops the server.
    ~Xephyr();

    // The display name, such as ":42", for XOpenDisplay or DISPLAY.
    [[nodiscard]] const std::string& display() const { return m_display; }

private:
    Xephyr(int pid, std::string display)
        : m_pid(pid)
        , m_display(std::move(display))
    {
    }

    int m_pid { -1 };
    std::string m_display;
};

}
