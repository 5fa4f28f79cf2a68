#pragma once

// The face built into the program.

#include <string_view>

namespace horavanta::core {

// The SVG text of the built-in face "Velmora", UTF-8, with its metadata block.
// A view of static storage: valid for the whole run, never fails.
[[nodiscard]] std::string_view velmora_svg();

}
