#include "platform/testing/xvfb.h"

#include <fmt/format.h>

#include "platform/testing/x_server_internal.h"

namespace horavanta::platform::testing {

Result<Xvfb> Xvfb::start(int width, int height)
{
    // A fresh Xvfb faults its receive buffer in again for every large
    // request; these keep the buffer mapped, so presenting tests run fast.
    auto started = HV_TRY(detail::start_server("Xvfb",
        { "Xvfb", "-screen", "0", fmt::format("{}x{}x24", width, height), "-nolisten", "tcp", "-noreset" },
        { { "MALLOC_MMAP_THRESHOLD_", "33554432" }, { "MALLOC_TRIM_THRESHOLD_", "134217728" } }));
    return Xvfb(started.pid, std::move(started.display));
}

}
