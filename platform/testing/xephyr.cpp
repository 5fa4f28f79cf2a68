#include "platform/testing/xephyr.h"

#include <fmt/format.h>

#include "platform/testing/x_server_internal.h"

namespace horavanta::platform::testing {

Result<Xephyr> Xephyr::start(const std::string& host, int width, int height)
{
    auto started = HV_TRY(detail::start_server("Xephyr",
        { "Xephyr", "-screen", fmt::format("{}x{}", width, height), "-resizeable", "-nolisten", "tcp", "-noreset" },
        { { "DISPLAY", host } }));
    return Xephyr(started.pid, std::move(started.display));
}

}
