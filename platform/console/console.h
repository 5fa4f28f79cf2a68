#pragma once

// The console of a windowed program.

namespace horavanta::platform::console {

// Attaches the process to the console of its parent process when there is
// one (AttachConsole with ATTACH_PARENT_PROCESS), so that standard error
// reaches it; never creates a console. A standard error that the parent
// redirected stays where it points. Gives whether a console was attached;
// where programs keep their parent's terminal anyway, does nothing and
// gives false.
bool attach_parent_console();

}
