#pragma once

// Over X: what the loss of the display does to the process, for every X
// connection in it, the event loop's and a toolkit's own.

namespace horavanta::platform::window {

// From now on the loss of any X connection of the process ends it at once:
// the error record "The connection to the X display was lost" (target
// horavanta_platform::window), exit code 1 and no exit handler run, as
// worker threads may still use what exit handlers would destroy. The event
// loop calls it; a toolkit that puts its own handler in place when it opens
// its connection must have it called again after that. Any thread.
void end_process_when_display_lost();

}
