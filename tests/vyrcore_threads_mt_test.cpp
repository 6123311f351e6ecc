// The core library's threads and messaging: the main thread's executor, gates, listeners.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "vyrcore/debug.h"
#include "vyrcore/messaging.h"
#include "vyrcore/testing/messaging.h"
#include "vyrcore/testing/threads.h"
#include "vyrcore/threads.h"

using namespace vyrcore;

namespace
{
struct Note : messaging::TypedMessage<Note>
{
    static constexpr const char* kTypeName = "Note";
    explicit Note(int inValue) : value(inValue) {}
    int value;
};
} // namespace

TEST(VyrcoreThreads, RecursiveMutexCanBeRelockedByItsOwner)
{
    threads::RecursiveMutex mutex;
    mutex.Lock();
    mutex.Lock("again");
    bool otherGotIt = true;
    std::thread([&] { otherGotIt = mutex.TryLock(); }).join();
    EXPECT_FALSE(otherGotIt);
    mutex.Unlock();
    mutex.Unlock();
    std::thread(
        [&]
        {
            otherGotIt = mutex.TryLock();
            if (otherGotIt)
                mutex.Unlock();
        })
        .join();
    EXPECT_TRUE(otherGotIt);
}

TEST(VyrcoreThreads, WorkPostedFromAnyThreadRunsOnTheMainThreadInOrder)
{
    auto early = threads::GetMainThreadExecutor();
    std::vector<int> order;
    early->Post([&] { order.push_back(0); }); // before any registration
    auto executor = threads::RegisterCurrentThreadAsMainThread();
    EXPECT_EQ(executor, early);
    EXPECT_TRUE(threads::CurrentThreadIsMainThread());
    EXPECT_EQ(vyrcore::testing::MainThreadRegistrationCount(), 1u);

    std::vector<std::thread> workers;
    std::atomic<int> ranOnMain{0};
    for (int i = 0; i < 4; ++i)
        workers.emplace_back(
            [&, i]
            {
                EXPECT_FALSE(threads::CurrentThreadIsMainThread());
                EXPECT_EQ(executor->RunPending(), 0u); // not the main thread
                executor->Post(
                    [&, i]
                    {
                        if (threads::CurrentThreadIsMainThread())
                            ++ranOnMain;
                        order.push_back(i + 1);
                    });
            });
    for (auto& w : workers)
        w.join();
    EXPECT_EQ(executor->RunPending(), 5u);
    EXPECT_EQ(ranOnMain.load(), 4);
    EXPECT_EQ(order.size(), 5u);
    EXPECT_EQ(order.front(), 0);
}

TEST(VyrcoreThreads, OpenOnceGateReleasesWaitersAndStaysOpen)
{
    threads::OpenOnceGate gate;
    EXPECT_FALSE(gate.PassThrough(10));
    std::atomic<int> passed{0};
    std::vector<std::thread> waiters;
    for (int i = 0; i < 4; ++i)
        waiters.emplace_back(
            [&]
            {
                if (gate.PassThrough(-1))
                    ++passed;
            });
    gate.Open();
    for (auto& w : waiters)
        w.join();
    EXPECT_EQ(passed.load(), 4);
    gate.Close();
    EXPECT_TRUE(gate.IsOpen());
    threads::Gate plain;
    plain.Open();
    plain.Close();
    EXPECT_FALSE(plain.PassThrough(0));
}

TEST(VyrcoreThreads, UIThreadMessagesArriveWhenTheMainThreadRuns)
{
    threads::RegisterCurrentThreadAsMainThread();
    std::thread([] { messaging::PostMessageToUIThread(std::make_shared<Note>(1)); }).join();
    messaging::PostMessageToUIThread(std::make_shared<Note>(2));
    const auto messages = vyrcore::testing::DrainUIThreadMessages();
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[0]->GetMessageID(), Note::ID());
    EXPECT_EQ(static_cast<const Note&>(*messages[0]).value, 1);
    EXPECT_EQ(static_cast<const Note&>(*messages[1]).value, 2);
    EXPECT_TRUE(vyrcore::testing::DrainUIThreadMessages().empty());
}

TEST(VyrcoreThreads, DestroyedListenerReceivesNothing)
{
    struct Counter : messaging::Listener
    {
        int count = 0;
        void ReceiveMessage(const messaging::StationID&, const messaging::MessageRef&) override
        {
            ++count;
        }
    };
    const messaging::StationID station("batch-1");
    Counter kept;
    messaging::AddListener(station, &kept);
    {
        Counter gone;
        messaging::AddListener(station, &gone);
        messaging::BroadcastMessage(station, std::make_shared<Note>(1));
        EXPECT_EQ(gone.count, 1);
    }
    messaging::BroadcastMessage(station, std::make_shared<Note>(2));
    messaging::RemoveListener(station, &kept);
    messaging::BroadcastMessage(station, std::make_shared<Note>(3));
    EXPECT_EQ(kept.count, 2);
    EXPECT_NE(messaging::HashMessageTypeNameToMessageID("a"),
              messaging::HashMessageTypeNameToMessageID("b"));
}

TEST(VyrcoreThreads, AssertionSiteSilencedWhileOtherThreadsReachIt)
{
    std::atomic<int> reports{0};
    const auto previous = debug::SetAssertHandler(
        [&](const debug::AssertReport&)
        {
            ++reports;
            return debug::AssertAction::kIgnoreAlways;
        });
    std::atomic<bool> go{false};
    std::vector<std::thread> threads;
    for (int i = 0; i < 8; ++i)
        threads.emplace_back(
            [&]
            {
                while (!go)
                    std::this_thread::yield();
                for (int n = 0; n < 1000; ++n)
                    VYR_ASSERT_TEXT(false, "shared site", "");
            });
    go = true;
    for (auto& t : threads)
        t.join();
    debug::SetAssertHandler(previous);
    // Every thread that saw the site before it was silenced reported once at most.
    EXPECT_GE(reports.load(), 1);
    EXPECT_LE(reports.load(), 8);
}

TEST(VyrcoreThreads, ListenerDestroyedOnAnotherThreadIsNeverCalledAfterwards)
{
    // The listener removes itself in its destructor, as one used from several threads must;
    // any call that starts or is still running once the removal returned counts as late.
    struct Slow : messaging::Listener
    {
        messaging::StationID station{"slow"};
        std::atomic<bool>& gone;
        std::atomic<int>& late;
        std::atomic<int>& calls;
        Slow(std::atomic<bool>& inGone, std::atomic<int>& inLate, std::atomic<int>& inCalls)
            : gone(inGone), late(inLate), calls(inCalls)
        {
            messaging::AddListener(station, this);
        }
        ~Slow() override
        {
            messaging::RemoveListener(station, this);
            gone = true;
        }
        void ReceiveMessage(const messaging::StationID&, const messaging::MessageRef&) override
        {
            ++calls;
            if (gone)
                ++late;
            std::this_thread::sleep_for(std::chrono::microseconds(200));
            if (gone)
                ++late;
        }
    };
    std::atomic<bool> gone{false}, stop{false};
    std::atomic<int> late{0}, calls{0};
    auto* listener = new Slow(gone, late, calls);
    std::thread broadcaster(
        [&]
        {
            while (!stop)
                messaging::BroadcastMessage(messaging::StationID("slow"),
                                            std::make_shared<Note>(1));
        });
    while (calls < 5)
        std::this_thread::yield();
    delete listener;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    stop = true;
    broadcaster.join();
    EXPECT_EQ(late.load(), 0);
}
