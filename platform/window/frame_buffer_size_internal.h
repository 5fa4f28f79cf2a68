#pragma once

// The sizes a frame buffer accepts, the same on every platform.

#include "platform/base/result.h"
#include "platform/window/events.h"

namespace horavanta::platform::window {

[[nodiscard]] Status<> check_frame_buffer_size(PhysicalSize size);

}
