#pragma once

// The kinds of control a backend keeps apart. Private to this module.

#include <cstdint>

namespace horavanta::platform::dialog {

enum class ControlKind : std::uint8_t {
    Label,
    CheckBox,
    TextField,
    Button,
    DropDown,
};

}
