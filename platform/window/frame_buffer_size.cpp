/*
 * Keeps every platform's frame buffer between 1 and 32767 pixels a side: 32767 x 32767 passes,
 * while 32768 x 1 or 0 x 40 fails.
 */
#include "platform/window/frame_buffer_size_internal.h"

#include <fmt/format.h>

namespace horavanta::platform::window {

Status<> check_frame_buffer_size(PhysicalSize size)
{
    if (size.width == 0 || size.height == 0)
        return error("A frame buffer needs at least one pixel");
    // Neither X images nor device-independent bitmaps take longer sides.
    if (size.width > 32767 || size.height > 32767)
        return error(fmt::format("A frame buffer of {} x {} pixels is too large", size.width, size.height));
    return Ok {};
}

}
