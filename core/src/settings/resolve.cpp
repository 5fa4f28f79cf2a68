#include "core/src/settings/settings.h"
#include "core/src/settings/system/system.h"

namespace horavanta::core {

// Apart from the rest so that tests of the model never ask the system.
Settings resolve_auto_time_format(Settings settings)
{
    return resolve_auto_time_format(std::move(settings), system_time_format);
}

}
