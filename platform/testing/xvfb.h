#pragma once

// A private X server for tests: each test binary that needs a display starts
// its own, so tests run anywhere `ctest` runs, with or without a desktop.

#include <string>

#include "platform/base/result.h"

namespace horavanta::platform::testing {

class Xvfb {
public:
    // Starts Xvfb on a display number it picks itself, with one screen of the
    // given size and 24-bit depth, and waits until it accepts connections.
    // Fails with a text when Xvfb cannot be started or does not come up.
    [[nodiscard]] static Result<Xvfb> start(int width = 1280, int height = 720);

    Xvfb(Xvfb&& other) noexcept;
    Xvfb& operator=(Xvfb&& other) noexcept;
    Xvfb(const Xvfb&) = delete;
    Xvfb& operator=(const Xvfb&) = delete;
    // Stops the server.
    ~Xvfb();

    // Ends the server at once, as a crash would: its clients lose their
    // connection without a word.
    void kill();

    // The display name, such as ":42", for XOpenDisplay or DISPLAY.
    [[nodiscard]] const std::string& display() const { return m_display; }

private:
    Xvfb(int pid, std::string display)
        : m_pid(pid)
        , m_display(std::move(display))
    {
    }
    void stop();

    int m_pid { -1 };
    std::string m_display;
};

}
