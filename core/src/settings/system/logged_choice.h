#pragma once

#include "core/src/settings/system/time_format.h"

namespace horavanta::core {

// Logs "System time format: {} hours" for `format` and returns it; every
// platform's system_time_format ends here, on failure too.
TimeFormat logged_choice(TimeFormat format);

}
