/*
 * Polls for a visible top-level window by class and caption until one appears or the time runs
 * out.
 */
#include "platform/testing/top_level_window.h"

namespace horavanta::platform::testing {

HWND wait_for_top_level_window(const wchar_t* window_class, const wchar_t* caption)
{
    // 500 tries, 20 ms apart, make up the ten seconds.
    for (int attempt = 0; attempt < 500; ++attempt) {
        if (HWND found = FindWindowW(window_class, caption); found && IsWindowVisible(found))
            return found;
        Sleep(20);
    }
    return nullptr;
}

}
