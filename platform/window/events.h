#pragma once

// What the event loop reports about a window. Positions and sizes are in
// physical pixels.

#include <cstdint>
#include <variant>

namespace horavanta::platform::window {

using WindowId = std::uint64_t;

struct PhysicalSize {
    std::uint32_t width { 0 };
    std::uint32_t height { 0 };
    bool operator==(const PhysicalSize&) const = default;
};

struct LogicalSize {
    double width { 0 };
    double height { 0 };
};

struct PhysicalPosition {
    std::int32_t x { 0 };
    std::int32_t y { 0 };
};

enum class ElementState : std::uint8_t {
    Pressed,
    Released,
};

enum class TouchPhase : std::uint8_t {
    Started,
    Moved,
    Ended,
    Cancelled,
};

// The window has a new inner size.
struct Resized {
    PhysicalSize size;
};

// The user or the window manager asked the window to close.
struct CloseRequested { };

// The window is gone, for example because its parent was destroyed.
struct Destroyed { };

struct KeyboardInput {
    ElementState state { ElementState::Pressed };
    // The X key code.
    std::uint32_t key_code { 0 };
    // Sent by another client rather than typed: never user input.
    bool synthetic { false };
};

struct CursorMoved {
    double x { 0 };
    double y { 0 };
};

// Scroll amounts in lines; positive y scrolls up.
struct MouseWheel {
    double delta_x { 0 };
    double delta_y { 0 };
};

struct MouseInput {
    ElementState state { ElementState::Pressed };
    // X button number: 1 left, 2 middle, 3 right, 8 and 9 back and forward.
    std::uint32_t button { 0 };
};

struct Touch {
    TouchPhase phase { TouchPhase::Started };
    std::uint64_t finger { 0 };
    double x { 0 };
    double y { 0 };
};

// The window should be drawn: asked for by request_redraw or by an expose.
struct RedrawRequested { };

using WindowEvent = std::variant<Resized, CloseRequested, Destroyed, KeyboardInput, CursorMoved, MouseWheel,
    MouseInput, Touch, RedrawRequested>;

}
