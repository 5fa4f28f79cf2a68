#include "core/src/renderer/svg/channel/channel.h"

#include <system_error>
#include <thread>

#include <fmt/format.h>

namespace horavanta::core {

Status<> start_worker(std::function<void()> job)
{
    try {
        std::thread([job = std::move(job)]() mutable {
            // An exception must not end the process from a worker: the job's
            // sender goes with `job`, and the receiver learns of the failure.
            try {
                job();
            } catch (...) {
            }
            job = nullptr;
        }).detach();
    } catch (const std::system_error& failure) {
        return error(fmt::format("Failed to start a worker thread: {}", failure.what()));
    }
    return Ok {};
}

}
