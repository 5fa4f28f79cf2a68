#pragma once

// The console of a windowed program, and its standard streams.

#include <string_view>

namespace horavanta::platform::console {

// Attaches the process to the console of its parent process when there is
// one (AttachConsole with ATTACH_PARENT_PROCESS), so that standard error
// reaches it; never creates a console. A standard error that the parent
// redirected stays where it points. Gives whether a console was attached;
// where programs keep their parent's terminal anyway, does nothing and
// gives false.
bool attach_parent_console();

// Writes `text` to standard error when it can take it now, and drops what
// it cannot: a pipe whose reader has stopped reading, or a terminal whose
// output is paused, must not hold the program up. Gives whether all of it
// was written.
bool write_standard_error(std::string_view text);

// Opens standard input, output and error on the null device where they are
// closed, so that no file or socket the program opens later takes their
// numbers: with standard error closed, the X connection would become
// descriptor 2 and every record would be written into it. Call it first
// thing, before anything opens a file. Where the null device cannot be
// opened, a pipe stands in: reads end at once and writes fail. Windows
// gives its processes no such numbers to take; there this does nothing.
void open_closed_standard_streams();

}
