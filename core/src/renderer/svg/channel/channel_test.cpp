#include "core/src/renderer/svg/channel/channel.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <stdexcept>
#include <string>
#include <thread>

namespace horavanta::core {
namespace {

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
    EXPECT_FALSE(sender.send("again"));
    auto polled = receiver.try_receive();
    ASSERT_TRUE(std::holds_alternative<std::string>(polled));
    EXPECT_EQ(std::get<std::string>(polled), "ready");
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
    auto polled = receiver.try_receive();
    ASSERT_TRUE(std::holds_alternative<int>(polled));
    EXPECT_EQ(std::get<int>(polled), 7);
}

// Records on which thread it was destroyed.
struct Witness {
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
        sent = sender.send(Witness(promise));
    }).join();
    EXPECT_FALSE(sent);
    EXPECT_EQ(dropped.get(), sending_thread);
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
    EXPECT_NE(std::get<std::thread::id>(polled), std::this_thread::get_id());
}

TEST(StartWorker, JobThatThrowsEndsWithoutSendingAndTheProcessGoesOn)
{
    auto [sender, receiver] = make_one_shot<int>();
    auto started = start_worker([sender = std::make_shared<OneShotSender<int>>(std::move(sender))] {
        throw std::runtime_error("broken");
    });
    ASSERT_TRUE(started.has_value()) << started.error();
    EXPECT_TRUE(std::holds_alternative<SenderGone>(wait_for_answer(receiver)));
}

}
}
