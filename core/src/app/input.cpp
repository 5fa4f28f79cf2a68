/*
 * Decides for each event whether input ends a screensaver run, and returns a reason text or none.
 * One visit over the event variant picks a handler for each type, and a catch-all returns none for
 * resizes, redraws and everything else. The cursor handler keeps state between calls: the first
 * position seen becomes a fixed origin, so one ExitOnInput has to last for the whole run.
 */
#include "core/src/app/input.h"

#include <cmath>

#include "platform/base/overloaded.h"

namespace horavanta::core {

std::optional<std::string_view> ExitOnInput::reason(const platform::window::WindowEvent& event)
{
    using namespace platform::window;
    // The reasons are string literals, so the returned views stay valid after the call.
    return std::visit(Overloaded {
                          [](const KeyboardInput& key) -> std::optional<std::string_view> {
                              // Synthetic keys are sent by other clients or
                              // reported for keys held when the focus moved.
                              if (key.synthetic)
                                  return std::nullopt;
                              return "key pressed";
                          },
                          [this](const CursorMoved& moved) -> std::optional<std::string_view> {
                              if (!m_origin) {
                                  m_origin = Position { moved.x, moved.y };
                                  return std::nullopt;
                              }
                              // Distance is measured in a straight line from the origin, never
                              // from the last position: from (500, 300), the point (506, 308) is
                              // exactly 10 away and does not end the run.
                              if (std::hypot(moved.x - m_origin->x, moved.y - m_origin->y) > 10.0)
                                  return "mouse moved";
                              return std::nullopt;
                          },
                          [](const MouseWheel&) -> std::optional<std::string_view> { return "mouse or touch input"; },
                          [](const MouseInput&) -> std::optional<std::string_view> { return "mouse or touch input"; },
                          [](const Touch&) -> std::optional<std::string_view> { return "mouse or touch input"; },
                          [](const auto&) -> std::optional<std::string_view> { return std::nullopt; },
                      },
        event);
}

}
