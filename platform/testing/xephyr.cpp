#include "platform/testing/xephyr.h"

#include <csignal>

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

Xephyr::Xephyr(Xephyr&& other) noexcept
    : m_pid(other.m_pid)
    , m_display(std::move(other.m_display))
{
    other.m_pid = -1;
}

Xephyr& Xephyr::operator=(Xephyr&& other) noexcept
{
    if (this != &other) {
        detail::stop_server(m_pid, SIGTERM);
        m_pid = other.m_pid;
        m_display = std::move(other.m_display);
        other.m_pid = -1;
    }
    return *this;
}

Xephyr::~Xephyr() { detail::stop_server(m_pid, SIGTERM); }

}
