#pragma once

// What the file layer's platform halves share.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "platform/file/file.h"

namespace horavanta::platform::file {

// A handle that stands for no open file, on either system (-1 is
// INVALID_HANDLE_VALUE on Windows).
inline constexpr std::intptr_t no_handle = -1;

// What the two systems do differently for an open file: closing it (and
// so releasing a lock it holds), and reading some of its next bytes, 0 at
// the end.
void close_handle(std::intptr_t handle);
[[nodiscard]] Result<std::size_t, FileError> read_some(std::intptr_t handle, std::span<char> buffer);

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
