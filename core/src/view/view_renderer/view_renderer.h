#pragma once

// What draws a View: the SVG clock renderer or the message screen.

#include <chrono>
#include <cstdint>
#include <optional>

#include "core/src/metadata/formula/formula.h"

namespace horavanta::core {

class ViewRenderer {
public:
    using Instant = std::chrono::steady_clock::time_point;

    virtual ~ViewRenderer() = default;

    // Draws one frame of the moment; failures are handled and logged inside.
    virtual void render(const ClockTime& time) = 0;
    // The window's new client size in physical pixels.
    virtual void resize(std::uint32_t width, std::uint32_t height) = 0;
    // When the renderer needs its next frame regardless of clock ticks; none
    // when only the ticks matter to it.
    [[nodiscard]] virtual std::optional<Instant> next_redraw() const = 0;
    // 0 to 1: what the next frames are dimmed to.
    virtual void set_brightness(float brightness) = 0;
};

}
