#pragma once

// The process's system fonts, which drawings with text are drawn with.

#include <cstddef>
#include <string>

namespace horavanta::platform::svg {

// Generic font families and the family each one resolves to first.
struct GenericFamilies {
    std::string serif { "Times New Roman" };
    std::string sans_serif { "Arial" };
    std::string cursive { "Comic Sans MS" };
    std::string fantasy { "Impact" };
    std::string monospace { "Courier New" };
};

// Loads the fonts of the system font folder and the per-user font folders,
// with the generic families preferring the given faces (falling back to
// whatever the system offers), and makes them the fonts every Document
// draws text with. Runs its work once per process: later calls, also from
// other threads at the same time, wait for the first and return its count.
// Returns the number of font faces loaded (0 when none could be loaded).
[[nodiscard]] std::size_t load_system_fonts(const GenericFamilies& families = {});

}
