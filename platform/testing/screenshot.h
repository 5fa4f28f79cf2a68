#pragma once

// For tests: the pixels an X window shows.

#include <cstdint>
#include <vector>

// Xlib's own declaration; its header stays out of this one.
typedef struct _XDisplay Display;

namespace horavanta::platform::testing {

// Pixels row by row, 0x00RRGGBB.
using Pixels = std::vector<std::uint32_t>;

// The pixels of a window as the screen shows them, from its top-left
// corner, after the server has handled every request sent so far; empty
// when the server cannot give them (a window not viewable or not wholly on
// the screen), which Xlib's default handler would make the end of the test.
[[nodiscard]] Pixels screenshot(Display* display, std::uint64_t window, std::uint32_t width, std::uint32_t height);

}
