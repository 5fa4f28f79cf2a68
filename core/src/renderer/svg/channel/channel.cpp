/*
 * Implements Waker and start_worker. A Waker's handles share one mutex-guarded action with their
 * owner until the owner closes it. start_worker runs a job on a detached thread and swallows what
 * it throws.
 */
#include "core/src/renderer/svg/channel/channel.h"

#include <system_error>
#include <thread>

#include <fmt/format.h>

namespace horavanta::core {

Waker::Waker(std::function<void()> action)
    : m_shared(std::make_shared<Shared>())
{
    m_shared->action = std::move(action);
}

Waker& Waker::operator=(Waker&& other) noexcept
{
    if (this != &other) {
        close();
        m_shared = std::move(other.m_shared);
    }
    return *this;
}

std::function<void()> Waker::handle() const
{
    if (!m_shared)
        return [] {};
    // Handles hold the shared state, not the Waker, so they outlive it. The lock held around the
    // call makes close wait for a call under way.
    return [shared = m_shared] {
        std::lock_guard lock(shared->mutex);
        if (shared->action)
            shared->action();
    };
}

void Waker::close()
{
    if (!m_shared)
        return;
    std::function<void()> action;
    {
        std::lock_guard lock(m_shared->mutex);
        action = std::move(m_shared->action);
        // A moved-from std::function has an unspecified state; the explicit null makes later
        // handle calls do nothing.
        m_shared->action = nullptr;
    }
    m_shared.reset();
}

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
            // Drops the job's captures, such as its sender, on the worker thread, so the receiver
            // sees the end.
            job = nullptr;
        }).detach();
    } catch (const std::system_error& failure) {
        return error(fmt::format("Failed to start a worker thread: {}", failure.what()));
    }
    return Ok {};
}

}
