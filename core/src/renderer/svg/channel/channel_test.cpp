/*
 * Tests the one-shot channel, the waker and start_worker in the ways the renderer uses them. Each
 * channel test makes a sender and receiver with make_one_shot and ends one side at a chosen point,
 * by moving it into a block or a thread. It then checks what try_receive, receive, answered and
 * the on_answer action report. Witness and thread ids record on which thread a value or an action
 * is let go.
 */
#include "core/src/renderer/svg/channel/channel.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace horavanta::core {
namespace {

// Polls the way the event-loop thread does, yielding between tries; it returns only once an answer
// has come.
template<typename T>
Polled<T> wait_for_answer(OneShotReceiver<T>& receiver)
{
    for (;;) {
        Polled<T> polled = receiver.try_receive();
        if (!std::holds_alternative<NothingYet>(polled))
            return polled;
        std::this_thread::yield();
    }
}

TEST(OneShot, DeliversOneMessageThenReportsTheSenderGone)
{
    auto [sender, receiver] = make_one_shot<std::string>();
    EXPECT_TRUE(std::holds_alternative<NothingYet>(receiver.try_receive()));
    EXPECT_TRUE(sender.send("ready"));
    // The first message is still stored, so the second send is refused.
    EXPECT_FALSE(sender.send("again"));
    auto polled = receiver.try_receive();
    ASSERT_TRUE(std::holds_alternative<std::string>(polled));
    EXPECT_EQ(std::get<std::string>(polled), "ready");
    // Taking the message marks the sender gone in the shared state, so the poll gives SenderGone
    // while the sender object still exists.
    EXPECT_TRUE(std::holds_alternative<SenderGone>(receiver.try_receive()));
}

TEST(OneShot, SenderDroppedWithoutSendingIsTold)
{
    auto [sender, receiver] = make_one_shot<int>();
    { auto gone = std::move(sender); }
    EXPECT_TRUE(std::holds_alternative<SenderGone>(receiver.try_receive()));
}

TEST(OneShot, MessageSentBeforeTheSenderEndsIsStillReceived)
{
    auto [sender, receiver] = make_one_shot<int>();
    {
        auto last = std::move(sender);
        EXPECT_TRUE(last.send(7));
    }
    // answer_locked checks for a message before the sender's end, so a message sent just before
    // the end is still received.
    auto polled = receiver.try_receive();
    ASSERT_TRUE(std::holds_alternative<int>(polled));
    EXPECT_EQ(std::get<int>(polled), 7);
}

// Records on which thread it was destroyed.
struct Witness {
    // The defaulted move leaves the source's pointer null, so only the last owner fulfils the
    // promise.
    std::shared_ptr<std::promise<std::thread::id>> dropped;
    Witness(std::shared_ptr<std::promise<std::thread::id>> promise)
        : dropped(std::move(promise))
    {
    }
    Witness(Witness&& other) noexcept = default;
    ~Witness()
    {
        if (dropped)
            dropped->set_value(std::this_thread::get_id());
    }
};

TEST(OneShot, SendAfterTheReceiverIsGoneFailsAndDropsTheMessageOnTheSendingThread)
{
    auto [sender, receiver] = make_one_shot<Witness>();
    { auto gone = std::move(receiver); }
    auto promise = std::make_shared<std::promise<std::thread::id>>();
    auto dropped = promise->get_future();
    std::thread::id sending_thread;
    bool sent = true;
    std::thread([&, sender = std::move(sender)]() mutable {
        sending_thread = std::this_thread::get_id();
        // With the receiver gone, send returns before storing, and the Witness argument is
        // destroyed as the call ends, on this thread.
        sent = sender.send(Witness(promise));
    }).join();
    EXPECT_FALSE(sent);
    EXPECT_EQ(dropped.get(), sending_thread);
}

// An abandoned job is told so, its message is dropped, and the receiver
// still sees when the job ends.
TEST(OneShot, AbandonedJobIsToldAndItsEndIsStillSeen)
{
    for (const bool sent_before : { false, true }) {
        SCOPED_TRACE(sent_before ? "sent before" : "sent after");
        auto [sender, receiver] = make_one_shot<std::string>();
        EXPECT_FALSE(sender.abandoned());
        if (sent_before) {
            EXPECT_TRUE(sender.send("early"));
        }
        // release keeps the shared state, so after abandon the receiver can still poll. An "early"
        // message is dropped here.
        receiver.abandon();
        EXPECT_TRUE(sender.abandoned());
        EXPECT_FALSE(sender.send("late"));
        // The message was dropped and the sender is still alive, so the answer is NothingYet, not
        // the message.
        EXPECT_TRUE(std::holds_alternative<NothingYet>(receiver.try_receive()));
        // The job ends.
        {
            const auto ended = std::move(sender);
        }
        EXPECT_TRUE(std::holds_alternative<SenderGone>(receiver.try_receive()));
    }
}

// The renderer starts a job only once the one of its kind that it
// abandoned has ended, and sleeps meanwhile: that end must wake it once,
// on the job's thread, or at once where the job had already ended.
TEST(OneShot, AnAbandonedJobsEndCallsItsActionOnce)
{
    // The cases cover a job that is running or has ended when it is abandoned, with or without a
    // message sent first.
    struct Case {
        const char* what;
        bool sent_before;
        bool ended_before;
    };
    const Case cases[] = {
        { "running", false, false },
        { "sent, still running", true, false },
        { "ended after sending", true, true },
        { "ended without sending", false, true },
    };
    for (const Case& c : cases) {
        auto [sender, receiver] = make_one_shot<int>();
        int answers = 0;
        // This action is replaced by the end action at abandon, so it must not run afterwards.
        receiver.on_answer([&answers] { ++answers; });
        if (c.sent_before) {
            EXPECT_TRUE(sender.send(1)) << c.what;
        }
        std::optional<OneShotSender<int>> job(std::move(sender));
        if (c.ended_before)
            job.reset();
        // In the sent cases the send has already called the action once; only later calls count
        // against it.
        const int answers_before = answers;
        std::vector<std::thread::id> ends;
        receiver.abandon([&ends] { ends.push_back(std::this_thread::get_id()); });
        EXPECT_EQ(receiver.answered(), c.ended_before) << c.what;
        // Stays this thread's id for a job that had already ended, since on_answer then calls the
        // end action here.
        std::thread::id job_thread = std::this_thread::get_id();
        if (!c.ended_before) {
            std::thread([&] {
                job_thread = std::this_thread::get_id();
                // The receiver is gone, so the job's send fails, and the reset that follows calls
                // the end action on this thread.
                EXPECT_FALSE(job->send(2)) << c.what;
                job.reset();
            }).join();
        }
        EXPECT_TRUE(receiver.answered()) << c.what;
        EXPECT_TRUE(std::holds_alternative<SenderGone>(receiver.try_receive())) << c.what;
        EXPECT_EQ(ends, std::vector<std::thread::id> { job_thread }) << c.what;
        EXPECT_EQ(answers, answers_before) << c.what << ": the earlier action is not called after abandon";
    }
}

TEST(OneShot, ReceiveWaitsForTheMessageOrTheSendersEnd)
{
    for (const bool sends : { true, false }) {
        SCOPED_TRACE(sends ? "sends" : "ends without sending");
        auto [sender, receiver] = make_one_shot<int>();
        std::promise<void> waiting;
        // The sender goes into a shared_ptr because std::function needs a copyable callable and
        // the sender is move-only.
        auto started = start_worker([sender = std::make_shared<OneShotSender<int>>(std::move(sender)), sends,
                                        waiting = waiting.get_future().share()] {
            waiting.wait();
            if (sends)
                sender->send(5);
        });
        ASSERT_TRUE(started.has_value()) << started.error();
        // A second thread opens the job, so this thread can already be in receive.
        std::thread opener([&waiting] { waiting.set_value(); });
        const Polled<int> answer = receiver.receive();
        opener.join();
        if (sends) {
            ASSERT_TRUE(std::holds_alternative<int>(answer));
            EXPECT_EQ(std::get<int>(answer), 5);
        } else {
            EXPECT_TRUE(std::holds_alternative<SenderGone>(answer));
        }
        // After one answer the state shows the sender gone, so receive returns at once without
        // blocking.
        EXPECT_TRUE(std::holds_alternative<SenderGone>(receiver.receive()));
    }
}

// A failing set-up lets go of a preparation it no longer needs: the
// receiver goes while its job still runs, and the job's send then fails.
TEST(OneShot, DroppingTheReceiverDoesNotWaitForTheJob)
{
    auto [sender, receiver] = make_one_shot<int>();
    std::promise<void> release;
    std::promise<bool> sent;
    auto answered = sent.get_future();
    auto started = start_worker([sender = std::make_shared<OneShotSender<int>>(std::move(sender)),
                                    released = release.get_future().share(),
                                    sent = std::make_shared<std::promise<bool>>(std::move(sent))] {
        // The job waits until the receiver has been dropped, so its send comes after the drop.
        released.wait();
        sent->set_value(sender->send(1));
    });
    ASSERT_TRUE(started.has_value()) << started.error();

    std::promise<void> dropped;
    auto gone = dropped.get_future();
    std::thread dropper([receiver = std::move(receiver), &dropped]() mutable {
        { auto last = std::move(receiver); }
        dropped.set_value();
    });
    // The drop completes while the job is still blocked, which shows the receiver's destructor
    // does not wait for the job.
    EXPECT_EQ(gone.wait_for(std::chrono::seconds(30)), std::future_status::ready);
    release.set_value();
    dropper.join();
    EXPECT_FALSE(answered.get());
}

// The event-loop thread sleeps until something wakes it: each answer, and
// the end of a job without one, must call the receiver's action once, on
// the job's thread, whether the action came before or after the answer.
TEST(OneShot, AnAnswerCallsTheReceiversActionOnce)
{
    struct Case {
        const char* what;
        bool sends;
        bool action_first;
    };
    const Case cases[] = {
        { "a message, the action set before", true, true },
        { "a message, the action set after", true, false },
        { "no message, the action set before", false, true },
        { "no message, the action set after", false, false },
    };
    for (const auto& c : cases) {
        auto [sender, receiver] = make_one_shot<int>();
        std::vector<std::thread::id> calls;
        auto action = [&calls] { calls.push_back(std::this_thread::get_id()); };
        // Stored before the answer, the action is taken by send or by the sender's release; each
        // clears it, so it runs once.
        if (c.action_first)
            receiver.on_answer(action);
        EXPECT_FALSE(receiver.answered()) << c.what;
        std::thread::id job_thread;
        std::thread([&, sender = std::move(sender)]() mutable {
            job_thread = std::this_thread::get_id();
            if (c.sends)
                sender.send(3);
            { auto gone = std::move(sender); }
        }).join();
        EXPECT_TRUE(receiver.answered()) << c.what;
        if (!c.action_first)
            receiver.on_answer(action);
        ASSERT_EQ(calls.size(), 1u) << c.what;
        EXPECT_EQ(calls[0], c.action_first ? job_thread : std::this_thread::get_id()) << c.what;
        EXPECT_EQ(std::holds_alternative<int>(receiver.try_receive()), c.sends) << c.what;
    }
}

// A receiver dropped before the answer (a resize, a newer pass) lets go of
// its action on its own thread: the job's answer then calls nothing.
TEST(OneShot, DroppingTheReceiverDropsItsActionThere)
{
    auto [sender, receiver] = make_one_shot<Witness>();
    auto promise = std::make_shared<std::promise<std::thread::id>>();
    auto dropped = promise->get_future();
    bool called = false;
    // The action holds a Witness through a shared_ptr, so its destruction shows where the action
    // is let go.
    receiver.on_answer([witness = std::make_shared<Witness>(promise), &called] { called = true; });
    { auto gone = std::move(receiver); }
    EXPECT_EQ(dropped.get(), std::this_thread::get_id());
    // A null Witness reports nothing when destroyed; the send fails because the receiver is gone.
    std::thread([sender = std::move(sender)]() mutable { sender.send(Witness(nullptr)); }).join();
    EXPECT_FALSE(called);
}

// A job may call its handle after the renderer that gave it has gone: the
// action then does nothing, and what it held went with the owner's close.
TEST(Waker, HandlesCallTheActionUntilTheOwnerClosesIt)
{
    auto promise = std::make_shared<std::promise<std::thread::id>>();
    auto dropped = promise->get_future();
    int calls = 0;
    std::function<void()> handle;
    {
        // The action holds a Witness, so the promise shows which thread lets the action go when
        // the Waker closes.
        Waker waker([witness = std::make_shared<Witness>(promise), &calls] { ++calls; });
        handle = waker.handle();
        std::thread(handle).join();
        EXPECT_EQ(calls, 1);
    }
    // The Waker's destructor closed it here, so its action was let go on this thread.
    EXPECT_EQ(dropped.get(), std::this_thread::get_id());
    // The handle still keeps the shared state alive, but the action is gone, so the call changes
    // nothing.
    std::thread(handle).join();
    EXPECT_EQ(calls, 1);
    Waker idle;
    // A default Waker's handle is a no-op, so calling it is allowed.
    idle.handle()();
}

TEST(StartWorker, JobAnswersFromItsOwnThread)
{
    auto [sender, receiver] = make_one_shot<std::thread::id>();
    auto started = start_worker([sender = std::make_shared<OneShotSender<std::thread::id>>(std::move(sender))] {
        sender->send(std::this_thread::get_id());
    });
    ASSERT_TRUE(started.has_value()) << started.error();
    auto polled = wait_for_answer(receiver);
    ASSERT_TRUE(std::holds_alternative<std::thread::id>(polled));
    // The id sent differs from the test's, so the job ran on a thread of its own.
    EXPECT_NE(std::get<std::thread::id>(polled), std::this_thread::get_id());
}

TEST(StartWorker, JobThatThrowsEndsWithoutSendingAndTheProcessGoesOn)
{
    auto [sender, receiver] = make_one_shot<int>();
    auto started = start_worker([sender = std::make_shared<OneShotSender<int>>(std::move(sender))] {
        // start_worker swallows the throw, then clears the job, which drops the only shared_ptr to
        // the sender and ends it.
        throw std::runtime_error("broken");
    });
    ASSERT_TRUE(started.has_value()) << started.error();
    EXPECT_TRUE(std::holds_alternative<SenderGone>(wait_for_answer(receiver)));
}

}
}
