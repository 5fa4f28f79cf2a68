#include "core/src/face/face.h"

#include <cstddef>

namespace horavanta::core {

namespace embedded {
// Defined in the source that the build generates from velmora.svg.
extern const unsigned char velmora_svg_bytes[];
extern const std::size_t velmora_svg_size;
}

std::string_view velmora_svg()
{
    return { reinterpret_cast<const char*>(embedded::velmora_svg_bytes), embedded::velmora_svg_size };
}

}
