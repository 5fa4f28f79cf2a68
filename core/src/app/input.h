#pragma once

// Which input ends a screensaver run, apart from any window.

#include <optional>
#include <string_view>

#include "platform/window/events.h"

namespace horavanta::core {

// Remembers the first cursor position; movement is measured from it.
class ExitOnInput {
public:
    // "key pressed" for a key press or release that is not synthetic,
    // "mouse moved" for a cursor more than 10 pixels from the first position
    // seen, "mouse or touch input" for the wheel, a button or touch; none
    // for anything else.
    [[nodiscard]] std::optional<std::string_view> reason(const platform::window::WindowEvent& event);

private:
    struct Position {
        double x { 0 };
        double y { 0 };
    };
    std::optional<Position> m_origin;
};

}
