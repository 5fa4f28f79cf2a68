// XOpenDisplay that waits 1.5 s before it connects: long enough for a test
// to end the program's server meanwhile, and for other servers to start.

#include <dlfcn.h>
#include <time.h>

// Display* in Xlib; the shim needs no Xlib header for a pointer it passes on.
extern "C" __attribute__((visibility("default"))) void* XOpenDisplay(const char* name)
{
    timespec wait { 1, 500'000'000 };
    while (nanosleep(&wait, &wait) != 0) { }
    using Open = void* (*)(const char*);
    static const auto next = reinterpret_cast<Open>(dlsym(RTLD_NEXT, "XOpenDisplay"));
    return next ? next(name) : nullptr;
}
