#pragma once

// For tests of the Win32 layers: finding the windows that the code under test
// opens (Windows only).

#include <windows.h>

namespace horavanta::platform::testing {

// Waits for a visible top-level window of that class and caption; null when
// none comes within ten seconds, so that a window that never opens fails the
// test instead of hanging it.
[[nodiscard]] HWND wait_for_top_level_window(const wchar_t* window_class, const wchar_t* caption);

}
