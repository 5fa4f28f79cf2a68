#pragma once

// For tests: the registry editor's export form (UTF-16LE with a byte-order
// mark, CRLF line ends) beside plain text, so that expected files read as
// text.

#include <string>
#include <string_view>

namespace horavanta::platform::registry::testing {

// `bytes` in the export form as UTF-8 with LF line ends; a note in angle
// brackets instead when they are not in that form (no byte-order mark, an
// odd length, a line feed without its carriage return).
[[nodiscard]] std::string export_text(std::string_view bytes);

// The export form of `text` (UTF-8 with LF line ends).
[[nodiscard]] std::string export_bytes(std::string_view text);

}
