#include "windows/src/main/shell.h"

#include <cstdio>
#include <cstdlib> // names the C library
#if defined(__GLIBC__)
#include <malloc.h>
#endif

int main(int argc, char** argv)
{
#if defined(__GLIBC__)
    // Pixmaps, textures and staging buffers come and go in blocks of a few
    // hundred kilobytes; glibc would otherwise raise its mmap threshold after
    // the first one is freed and keep all later ones in the heap, so a
    // screensaver running for hours would hold its preparation's peak.
    mallopt(M_MMAP_THRESHOLD, 256 * 1024);
#endif
    int code = horavanta::windows::run_main(argc, argv);
    // The clock's preparation threads are never joined and may still be at
    // work: returning would run static destructors and the libraries' exit
    // handlers under their feet (the badge image, the font database, the
    // Vulkan driver). Everything of ours is released by now and every
    // record written through, so the process ends here as it stands.
    std::fflush(stdout);
    std::fflush(stderr);
    std::_Exit(code);
}
