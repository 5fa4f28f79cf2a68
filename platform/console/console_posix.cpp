#include "platform/console/console.h"

namespace horavanta::platform::console {

bool attach_parent_console() { return false; }

}
