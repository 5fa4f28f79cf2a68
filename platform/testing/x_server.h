#pragma once

// A private X server process of the tests (Xvfb, Xephyr), owned by one
// object and stopped when that object goes.

#include <memory>
#include <string>

namespace horavanta::platform::testing {

namespace detail {
class DisplayHold;
}

class XServer {
public:
    XServer(XServer&& other) noexcept;
    XServer& operator=(XServer&& other) noexcept;
    XServer(const XServer&) = delete;
    XServer& operator=(const XServer&) = delete;
    // Stops the server.
    ~XServer();

    // Ends the server at once, as a crash would: its clients lose their
    // connection without a word. Its display number stays taken until this
    // object goes, so a client that connects later is refused: it never
    // reaches a server that another test or run started meanwhile.
    void kill();

    // The display name, such as ":42", for XOpenDisplay or DISPLAY.
    [[nodiscard]] const std::string& display() const { return m_display; }

protected:
    // Takes over the running server `pid`, which serves `display`.
    XServer(int pid, std::string display);

private:
    int m_pid { -1 };
    std::string m_display;
    // The number kept taken after kill.
    std::unique_ptr<detail::DisplayHold> m_hold;
};

}
