#pragma once

// What the file layer's platform halves share.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/file/file.h"

namespace horavanta::platform::file {

// "it is larger than 64 MiB", with " (67108865 bytes)" when the size is
// known.
[[nodiscard]] FileError too_large(std::uint64_t max_bytes, std::optional<std::uint64_t> size);

// A file of a kind that is neither read nor written, for `reason`.
[[nodiscard]] FileError not_regular(std::string reason);

// A symbolic link where links are refused, found by name or by an open
// that does not follow it.
[[nodiscard]] FileError symbolic_link();

// Why a Windows path is refused by its name alone, before anything opens
// it: opening a device or a pipe already acts (a pipe's server sees a
// client, a port is taken). Refused are every path under "\\.\" and every
// one under "\\?\" or "\??\" but a drive's ("\\?\C:\..."), the pipes of
// a server ("\\host\pipe\..."), and a last component that is a reserved
// device name (CON, PRN, AUX, NUL, COM0-9, LPT0-9, CONIN$, CONOUT$), in any
// case and with any extension. Nothing for any other path.
[[nodiscard]] std::optional<FileError> windows_device_refusal(std::string_view path);

}
