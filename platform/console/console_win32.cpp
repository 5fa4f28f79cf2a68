#include "platform/console/console.h"

#include <cstdio>

#include <windows.h>

namespace horavanta::platform::console {

namespace {

bool has_handle(DWORD which)
{
    HANDLE handle = GetStdHandle(which);
    return handle != nullptr && handle != INVALID_HANDLE_VALUE;
}

}

bool attach_parent_console()
{
    // A windowed program started from a console gets no standard handles;
    // one whose parent redirected them has them already.
    bool had_error = has_handle(STD_ERROR_HANDLE);
    bool had_output = has_handle(STD_OUTPUT_HANDLE);
    if (!AttachConsole(ATTACH_PARENT_PROCESS))
        return false;
    if (!had_error && std::freopen("CONOUT$", "w", stderr))
        std::setvbuf(stderr, nullptr, _IONBF, 0);
    if (!had_output)
        (void)std::freopen("CONOUT$", "w", stdout);
    return true;
}

bool write_standard_error(std::string_view text)
{
    bool written = std::fwrite(text.data(), 1, text.size(), stderr) == text.size();
    if (std::fflush(stderr) != 0) {
        std::clearerr(stderr);
        return false;
    }
    return written;
}

// The C runtime gives a windowed program no open standard descriptors, and
// the files and sockets of this system are handles, which never take them.
void open_closed_standard_streams() { }

}
