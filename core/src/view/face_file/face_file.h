#pragma once

// Reading a face file. A face is outside input: the path may name a pipe
// that never delivers, a device that never ends or a file of any size, and
// the reading runs on the event-loop thread before the window shows.

#include <cstddef>
#include <string>

#include "platform/base/result.h"

namespace horavanta::core {

// The largest face file that is read; the built-in face is 60 KB, and the
// parsers hold several copies of the text.
inline constexpr std::size_t max_face_file_bytes = std::size_t { 64 } << 20;

// The whole text of the regular file at `path`, read by the program's rule
// for files (platform/file): opened without blocking and checked before
// anything is read, so a pipe, a device, a socket, a directory or a file
// of more than max_face_file_bytes fails at once. Fails with the reason alone: the system's error text ("No such file
// or directory", "Is a directory", "Permission denied", ...), "it is a
// named pipe, not a regular file" (and likewise a character device, a block
// device, a socket), or "it is larger than 64 MiB ({} bytes)".
[[nodiscard]] Result<std::string> read_face_file(const std::string& path);

}
