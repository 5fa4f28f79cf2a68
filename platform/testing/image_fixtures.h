#pragma once

// For tests: the first bytes of image files of any size, as small as a
// reader of their header needs, and the data: URLs that embed them.

#include <cstdint>
#include <string>
#include <string_view>

namespace horavanta::platform::testing {

// A grey PNG's signature, header and the start of its first data chunk:
// enough for a reader to learn its size, never enough to decode it.
[[nodiscard]] std::string png_header(std::uint32_t width, std::uint32_t height);

// An icon whose one image lies 100,000 bytes in: its size is not in its
// header.
[[nodiscard]] std::string icon_with_distant_image();

// "data:<mime>;base64,<bytes in base64>".
[[nodiscard]] std::string base64_data_url(std::string_view mime, std::string_view bytes);

}
