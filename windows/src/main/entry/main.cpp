#include "windows/src/main/shell.h"

int main(int argc, char** argv) { return horavanta::windows::run_main(argc, argv); }
