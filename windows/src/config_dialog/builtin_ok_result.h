#pragma once

// For tests: what OK without changes gives for the built-in options and no
// stored settings (the default colours left out).

#include "core/src/settings/settings.h"

namespace horavanta::windows::testing {

inline const core::Settings BUILTIN_OK_WITHOUT_CHANGES {
    { "seconds", true },
    { "glass", false },
    { "timeformat", core::TimeFormat::Auto },
    { "size", 90 },
    { "nightmode", std::string("off") },
    { "nightstart", 21 },
    { "nightend", 7 },
    { "nightbrightness", 30 },
};

}
