// A windowed program that carries nothing but the resources, so that they
// can be checked in a built executable while the screensaver itself cannot
// be linked for Windows.
#include <windows.h>

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) { return 0; }
