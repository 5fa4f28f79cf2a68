#pragma once

// The command line of the screensaver: which mode a run takes, the preview
// window handle, and the settings a clock run is given.

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/src/settings/settings.h"

namespace horavanta::windows {

enum class Mode : std::uint8_t {
    Screensaver, // "/s", no argument, or anything not recognised
    Settings,    // "/c": the settings dialog
    Preview,     // "/p <handle>": inside the screensaver host's window
    FaceFile,    // a face file's path
};

// The mode of a run from the arguments after the program's path. The first
// argument, cut at its first ':' and lower-cased, selects "/s", "/c" or "/p"
// (also with '-'); otherwise it is a face file when it ends in ".svg" or
// ".swf" (exact case) or when `path_exists` says something of that name
// exists (asked only when the ending does not match).
[[nodiscard]] Mode select_mode(
    std::span<const std::string> args, const std::function<bool(const std::string& path)>& path_exists);

// The preview host's window handle: a decimal number with optional white
// space around it and one optional leading '+', within 64 bits. None for
// anything else.
[[nodiscard]] std::optional<std::uint64_t> parse_preview_handle(std::string_view text);

// The arguments as text: bytes that are not UTF-8 become U+FFFD, so no
// argument can stop the program. Index 0 is the program's path.
[[nodiscard]] std::vector<std::string> text_arguments(int argc, const char* const* argv);

// The settings of a clock run: `stored`, replaced by the command-line
// overrides in `args` (the arguments after the program's path, switches
// included), completed with the option defaults, and an Auto time format
// replaced by `system_choice`.
[[nodiscard]] core::Settings assemble_settings(core::Settings stored, std::span<const std::string> args,
    const std::function<core::TimeFormat()>& system_choice);

}
