/*
 * Starts Xephyr as a client of a host display, under a title unique to each start, and later
 * resizes its host window by running xdotool with DISPLAY set to the host. The title is the only
 * link between the two.
 */
#include "platform/testing/xephyr.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <vector>

#include <fmt/format.h>

#include "platform/testing/x_server_internal.h"

namespace horavanta::platform::testing {

Result<Xephyr> Xephyr::start(const std::string& host, int width, int height)
{
    // Xephyr's own title names the display it would have without
    // -displayfd, the same for every server: the window is found by this.
    static std::atomic<int> started_here { 0 };
    // The pid and a counter make the title unique: the first start in process 1234 is "...1234-1"
    // and the next is "...1234-2". The counter is atomic, so starts from different threads still
    // differ.
    std::string title = fmt::format("Horavanta test screen {}-{}", getpid(), ++started_here);
    // DISPLAY points at the host, so the window opens there. start_server adds -displayfd itself.
    auto started = HV_TRY(detail::start_server("Xephyr",
        { "Xephyr", "-title", title, "-screen", fmt::format("{}x{}", width, height), "-resizeable", "-nolisten", "tcp",
            "-noreset" },
        { { "DISPLAY", host } }));
    return Xephyr(started.pid, std::move(started.display), host, std::move(title));
}

Status<> Xephyr::resize_host_window(int width, int height) const
{
    // The title is matched whole; it holds no character special to a pattern.
    std::vector<std::string> arguments { "xdotool", "search", "--name", fmt::format("^{}$", m_title), "windowsize",
        "%@", std::to_string(width), std::to_string(height) };
    std::vector<char*> argv;
    for (auto& argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    std::vector<std::string> variables = detail::environment_with({ { "DISPLAY", m_host } });
    std::vector<char*> envp;
    for (auto& variable : variables)
        envp.push_back(variable.data());
    envp.push_back(nullptr);

    pid_t pid = -1;
    if (int failed = posix_spawnp(&pid, "xdotool", nullptr, nullptr, argv.data(), envp.data()); failed != 0)
        return error(fmt::format("Cannot run xdotool: {}", std::strerror(failed)));
    int status = 0;
    // waitpid is retried only when a signal interrupts it.
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) { }
    // A nonzero exit status, such as when no window matched, fails the resize.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return error(fmt::format("xdotool could not resize the window \"{}\" to {}x{}", m_title, width, height));
    return Ok {};
}

}
