#include "windows/src/main/shell.h"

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
    return horavanta::windows::run_main(argc, argv);
}
