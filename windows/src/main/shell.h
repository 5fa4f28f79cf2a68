#pragma once

// The program's entry: logging set-up, the mode of the command line, and
// the exit code.

namespace horavanta::windows {

// Runs the program once; gives the exit code: 0 after every mode that ran
// to its end, 1 when "/p" has no window handle or a mode failed (its error
// is written to standard error as "Error: {}").
[[nodiscard]] int run_main(int argc, const char* const* argv);

}
