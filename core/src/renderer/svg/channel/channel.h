#pragma once

// One-shot channels between a preparation job on a worker thread and the
// event-loop thread, and the start of such a job. A job sends at most one
// message; the event-loop thread polls the receiver without blocking (a
// worker may wait on it) and can tell a job that ended without sending (it
// failed) from one that is still running.

#include <condition_variable>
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
    // Told when a message comes or the sender goes.
    std::condition_variable changed;
    std::optional<T> message;
    bool sender_alive { true };
    bool receiver_alive { true };
    // Called once, outside the lock, when an answer waits for the receiver.
    std::function<void()> on_answer;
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
        std::function<void()> on_answer;
        {
            std::lock_guard lock(m_state->mutex);
            if (!m_state->receiver_alive || m_state->message)
                return false;
            m_state->message.emplace(std::move(message));
            on_answer = std::exchange(m_state->on_answer, nullptr);
        }
        m_state->changed.notify_all();
        if (on_answer)
            on_answer();
        return true;
    }

    // True once the receiver is gone or has abandoned the job: a message
    // would be dropped, so the job may stop.
    [[nodiscard]] bool abandoned() const
    {
        if (!m_state)
            return true;
        std::lock_guard lock(m_state->mutex);
        return !m_state->receiver_alive;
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
        // A sender that goes without a message is an answer too.
        std::function<void()> on_answer;
        {
            std::lock_guard lock(m_state->mutex);
            m_state->sender_alive = false;
            on_answer = std::exchange(m_state->on_answer, nullptr);
        }
        m_state->changed.notify_all();
        if (on_answer)
            on_answer();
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
    // Dropping the receiver never waits for the job: a later send fails and
    // the message is dropped on the sending thread; a message already sent
    // is dropped here.
    ~OneShotReceiver() { release(); }

    // Never blocks. After the message has been taken, SenderGone.
    [[nodiscard]] Polled<T> try_receive()
    {
        if (!m_state)
            return SenderGone {};
        std::lock_guard lock(m_state->mutex);
        return answer_locked();
    }

    // An answer waits: the message, or the end of a sender that sent none.
    // Any thread.
    [[nodiscard]] bool answered() const
    {
        if (!m_state)
            return true;
        std::lock_guard lock(m_state->mutex);
        return m_state->message || !m_state->sender_alive;
    }

    // Calls `action` once when an answer waits, on the sending thread, or
    // here at once when one already does. Dropping the receiver first drops
    // the action, on the receiver's thread.
    void on_answer(std::function<void()> action)
    {
        if (!m_state)
            return;
        {
            std::lock_guard lock(m_state->mutex);
            if (!m_state->message && m_state->sender_alive) {
                m_state->on_answer = std::move(action);
                return;
            }
        }
        action();
    }

    // Tells the job that its answer is no longer wanted (OneShotSender::
    // abandoned), while the receiver can still see when the job ends: its
    // message is dropped on the sending thread, and once it has gone,
    // try_receive gives SenderGone and answered() true. A message already
    // sent is dropped here, and so is the action of on_answer; `on_end`
    // takes its place: it is called once when the job has ended, on the
    // job's thread, or here at once when it already has.
    void abandon(std::function<void()> on_end = {})
    {
        release();
        if (on_end)
            on_answer(std::move(on_end));
    }

    // Waits for the message or for the sender to go without one; never
    // NothingYet. For worker threads that wait on one another: the
    // event-loop thread polls.
    [[nodiscard]] Polled<T> receive()
    {
        if (!m_state)
            return SenderGone {};
        std::unique_lock lock(m_state->mutex);
        m_state->changed.wait(lock, [this] { return m_state->message || !m_state->sender_alive; });
        return answer_locked();
    }

private:
    // What the state holds now, the message taken if there is one; with the
    // state's mutex held.
    [[nodiscard]] Polled<T> answer_locked()
    {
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
        std::function<void()> on_answer;
        {
            std::lock_guard lock(m_state->mutex);
            m_state->receiver_alive = false;
            on_answer = std::exchange(m_state->on_answer, nullptr);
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

// Asks the event-loop thread for a frame when a job has answered: an action
// that jobs call from any thread through handles, while its owner keeps it
// open. Its owner, on the event-loop thread, closes it when it goes: a call
// under way finishes first, and what the action holds (such as the window)
// is let go there, never by the job that called last. Move-only.
class Waker {
public:
    // Does nothing.
    Waker() = default;
    explicit Waker(std::function<void()> action);
    Waker(Waker&& other) noexcept = default;
    Waker& operator=(Waker&& other) noexcept;
    Waker(const Waker&) = delete;
    Waker& operator=(const Waker&) = delete;
    ~Waker() { close(); }

    // For a job: calls the action while the waker is open. Any thread.
    [[nodiscard]] std::function<void()> handle() const;
    // From now on the handles do nothing.
    void close();

private:
    struct Shared {
        std::mutex mutex;
        std::function<void()> action;
    };
    std::shared_ptr<Shared> m_shared;
};

// Runs `job` on a new detached thread with the default stack. A job that
// throws ends without sending (its sender is dropped with it), so the
// receiver sees SenderGone. Fails with "Failed to start a worker thread: {}"
// when the system refuses the thread.
[[nodiscard]] Status<> start_worker(std::function<void()> job);

// What starts a job's thread: start_worker, or for tests one that refuses.
// A refused job has not run and is dropped before the call returns.
using StartWorker = std::function<Status<>(std::function<void()> job)>;

}
