#pragma once

// One-shot channels between a preparation job on a worker thread and the
// event-loop thread, and the start of such a job. A job sends at most one
// message; the receiver polls without blocking and can tell a job that ended
// without sending (it failed) from one that is still running.

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>
#include <variant>

#include "platform/base/result.h"

namespace horavanta::core {

namespace detail {

template<typename T>
struct OneShotState {
    std::mutex mutex;
    std::optional<T> message;
    bool sender_alive { true };
    bool receiver_alive { true };
};

}

// What a poll of a receiver gives.
struct NothingYet { };
struct SenderGone { };
template<typename T>
using Polled = std::variant<NothingYet, SenderGone, T>;

template<typename T>
class OneShotReceiver;

template<typename T>
class OneShotSender {
public:
    OneShotSender(OneShotSender&& other) noexcept = default;
    OneShotSender& operator=(OneShotSender&& other) noexcept
    {
        release();
        m_state = std::move(other.m_state);
        return *this;
    }
    OneShotSender(const OneShotSender&) = delete;
    OneShotSender& operator=(const OneShotSender&) = delete;
    ~OneShotSender() { release(); }

    // Hands the message over; false when the receiver is gone, and the
    // message is then dropped here, on the sending thread. A second send
    // is refused the same way.
    bool send(T message)
    {
        if (!m_state)
            return false;
        {
            std::lock_guard lock(m_state->mutex);
            if (m_state->receiver_alive && !m_state->message) {
                m_state->message.emplace(std::move(message));
                return true;
            }
        }
        return false;
    }

private:
    template<typename U>
    friend std::pair<OneShotSender<U>, OneShotReceiver<U>> make_one_shot();
    explicit OneShotSender(std::shared_ptr<detail::OneShotState<T>> state)
        : m_state(std::move(state))
    {
    }
    void release()
    {
        if (!m_state)
            return;
        std::lock_guard lock(m_state->mutex);
        m_state->sender_alive = false;
    }
    std::shared_ptr<detail::OneShotState<T>> m_state;
};

template<typename T>
class OneShotReceiver {
public:
    OneShotReceiver(OneShotReceiver&& other) noexcept = default;
    OneShotReceiver& operator=(OneShotReceiver&& other) noexcept
    {
        release();
        m_state = std::move(other.m_state);
        return *this;
    }
    OneShotReceiver(const OneShotReceiver&) = delete;
    OneShotReceiver& operator=(const OneShotReceiver&) = delete;
    // Dropping the receiver makes a later send fail; a message already
    // sent is dropped with the state by whichever side lets go last.
    ~OneShotReceiver() { release(); }

    // Never blocks. After the message has been taken, SenderGone.
    [[nodiscard]] Polled<T> try_receive()
    {
        if (!m_state)
            return SenderGone {};
        std::lock_guard lock(m_state->mutex);
        if (m_state->message) {
            T message = std::move(*m_state->message);
            m_state->message.reset();
            m_state->sender_alive = false;
            return message;
        }
        if (!m_state->sender_alive)
            return SenderGone {};
        return NothingYet {};
    }

private:
    template<typename U>
    friend std::pair<OneShotSender<U>, OneShotReceiver<U>> make_one_shot();
    explicit OneShotReceiver(std::shared_ptr<detail::OneShotState<T>> state)
        : m_state(std::move(state))
    {
    }
    void release()
    {
        if (!m_state)
            return;
        // Dropped after the lock is released: a message may be heavy to free.
        std::optional<T> unread;
        {
            std::lock_guard lock(m_state->mutex);
            m_state->receiver_alive = false;
            if (m_state->message) {
                unread.emplace(std::move(*m_state->message));
                m_state->message.reset();
            }
        }
    }
    std::shared_ptr<detail::OneShotState<T>> m_state;
};

template<typename T>
[[nodiscard]] std::pair<OneShotSender<T>, OneShotReceiver<T>> make_one_shot()
{
    auto state = std::make_shared<detail::OneShotState<T>>();
    return { OneShotSender<T>(state), OneShotReceiver<T>(state) };
}

// Runs `job` on a new detached thread with the default stack. A job that
// throws ends without sending (its sender is dropped with it), so the
// receiver sees SenderGone. Fails with "Failed to start a worker thread: {}"
// when the system refuses the thread.
[[nodiscard]] Status<> start_worker(std::function<void()> job);

}
