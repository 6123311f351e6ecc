// The core library's threads and messaging: the main thread's executor, gates, listeners.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "TestSupport.h"
#include "vyrcore/debug.h"
#include "vyrcore/messaging.h"
#include "vyrcore/testing/messaging.h"
#include "vyrcore/testing/threads.h"
#include "vyrcore/threads.h"

using namespace vyrcore;

namespace
{
// The value tells one message from another, so a test can check which ones arrived and in what
// order.
struct Note : messaging::TypedMessage<Note>
{
    static constexpr const char* kTypeName = "Note";
    explicit Note(int inValue) : value(inValue) {}
    int value;
};
} // namespace

TEST(VyrcoreThreads, RecursiveMutexCanBeRelockedByItsOwner)
{
    // Each Lock() needs its own Unlock(). The owner locks twice here, so the mutex is free for
    // others only after the second Unlock().
    threads::RecursiveMutex mutex;
    mutex.Lock();
    mutex.Lock("again");
    // Starts as the opposite of the expected result, so the check below passes only if the probe
    // really stored false. The probe needs a thread of its own, because the owner could simply
    // lock the mutex again.
    bool otherGotIt = true;
    std::thread([&] { otherGotIt = mutex.TryLock(); }).join();
    EXPECT_FALSE(otherGotIt);
    mutex.Unlock();
    mutex.Unlock();
    std::thread(
        [&]
        {
            // The thread that got the mutex has to release it itself, before it ends.
            otherGotIt = mutex.TryLock();
            if (otherGotIt)
                mutex.Unlock();
        })
        .join();
    EXPECT_TRUE(otherGotIt);
}

TEST(VyrcoreThreads, WorkPostedFromAnyThreadRunsOnTheMainThreadInOrder)
{
    // The executor can be fetched and posted to before there is a main thread. Registration hands
    // back this same object, so the early task stays queued in it until RunPending().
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
                // Task 0 is already queued at this point, so a result of 0 shows that a call from
                // a worker leaves the queue alone rather than finding it empty.
                EXPECT_EQ(executor->RunPending(), 0u); // not the main thread
                // The index is copied because the task runs long after the loop variable has moved
                // on. The other captures are references to locals that outlive RunPending() below.
                executor->Post(
                    [&, i]
                    {
                        if (threads::CurrentThreadIsMainThread())
                            ++ranOnMain;
                        // The vector has no lock. That holds only because tasks run on the main
                        // thread alone, one after another, inside RunPending().
                        order.push_back(i + 1);
                    });
            });
    for (auto& w : workers)
        w.join();
    // One early task and four from the workers make 5. The workers post in no fixed order, so
    // besides the size only the front is checked: 0 was queued before any worker existed.
    EXPECT_EQ(executor->RunPending(), 5u);
    EXPECT_EQ(ranOnMain.load(), 4);
    EXPECT_EQ(order.size(), 5u);
    EXPECT_EQ(order.front(), 0);
}

TEST(VyrcoreThreads, OpenOnceGateReleasesWaitersOnceAndReportsASecondOpen)
{
    auto gate = std::make_unique<threads::OpenOnceGate>();
    // GetGate() gives a weak reference, since the OpenOnceGate owns the inner gate. Locking it
    // here keeps the inner gate usable after the owner is destroyed at the end of the test.
    const auto inner = gate->GetGate().lock();
    ASSERT_NE(inner, nullptr);
    // The argument limits the wait: 10 gives up on the closed gate and returns false, -1 waits
    // until it opens, and 0 at the end of the test passes without waiting because the gate is
    // open.
    EXPECT_FALSE(inner->PassThrough(10));
    std::atomic<int> passed{0};
    std::vector<std::thread> waiters;
    for (int i = 0; i < 4; ++i)
        waiters.emplace_back(
            [&, weak = gate->GetGate()]
            {
                // Holding the locked pointer through the wait keeps the inner gate alive while
                // this thread is blocked in it.
                if (const auto own = weak.lock(); own && own->PassThrough(-1))
                    ++passed;
            });
    // Installed before the first Open(), so that the count of 0 afterwards covers it and the
    // single report can only come from the second Open().
    orvo::test::AssertCapture reports;
    gate->Open();
    for (auto& w : waiters)
        w.join();
    EXPECT_EQ(passed.load(), 4);
    EXPECT_TRUE(gate->IsOpen());
    EXPECT_EQ(reports.Count(), 0u);
    gate->Open();
    ASSERT_EQ(reports.Count(), 1u);
    EXPECT_EQ(reports.Reports()[0].condition, "gate");
    EXPECT_EQ(reports.Reports()[0].message, "OpenOnceGate must only be opened once.");
    gate.reset();
    EXPECT_EQ(reports.Count(), 1u); // destroying an open gate does not open it again
    EXPECT_TRUE(inner->PassThrough(0));
}

TEST(VyrcoreThreads, OpenOnceGateDestroyedClosedReleasesAWaiterHoldingTheInnerGate)
{
    auto gate = std::make_unique<threads::OpenOnceGate>();
    std::atomic<bool> released{false};
    // The strong reference is taken before the thread starts, so gate.reset() below destroys the
    // owner but not the gate the waiter is blocked in.
    std::thread waiter(
        [&, own = gate->GetGate().lock()]
        {
            own->PassThrough(-1);
            released = true;
        });
    // Gives the waiter time to block. A slow start cannot fail the test, as released stays false
    // either way.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_FALSE(released);
    const std::weak_ptr<threads::Gate> weak = gate->GetGate();
    // Nobody has called Open(), so the destructor must release the waiter; otherwise the join
    // below would hang.
    gate.reset();
    waiter.join();
    EXPECT_TRUE(released);
    EXPECT_TRUE(weak.expired()); // the waiter's reference was the last
}

TEST(VyrcoreThreads, UIThreadMessagesArriveWhenTheMainThreadRuns)
{
    threads::RegisterCurrentThreadAsMainThread();
    // Joined before the second post, which fixes the order as 1, then 2.
    std::thread([] { messaging::PostMessageToUIThread(std::make_shared<Note>(1)); }).join();
    messaging::PostMessageToUIThread(std::make_shared<Note>(2));
    const auto messages = vyrcore::testing::DrainUIThreadMessages();
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[0]->GetMessageID(), Note::ID());
    EXPECT_EQ(static_cast<const Note&>(*messages[0]).value, 1);
    EXPECT_EQ(static_cast<const Note&>(*messages[1]).value, 2);
    // Draining takes the messages out, so a second drain finds none.
    EXPECT_TRUE(vyrcore::testing::DrainUIThreadMessages().empty());
}

TEST(VyrcoreThreads, DestroyedListenerReceivesNothing)
{
    // A plain int is enough because every broadcast in this test runs on the test's own thread.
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
        // Leaves its scope while still registered and without a destructor of its own, so its base
        // has to take it off the station before the next broadcast.
        Counter gone;
        messaging::AddListener(station, &gone);
        messaging::BroadcastMessage(station, std::make_shared<Note>(1));
        EXPECT_EQ(gone.count, 1);
    }
    messaging::BroadcastMessage(station, std::make_shared<Note>(2));
    messaging::RemoveListener(station, &kept);
    messaging::BroadcastMessage(station, std::make_shared<Note>(3));
    // Messages 1 and 2 are counted; 3 is sent after the removal.
    EXPECT_EQ(kept.count, 2);
    EXPECT_NE(messaging::HashMessageTypeNameToMessageID("a"),
              messaging::HashMessageTypeNameToMessageID("b"));
}

TEST(VyrcoreThreads, AssertionSiteSilencedWhileOtherThreadsReachIt)
{
    // Atomic because several threads can be in the handler at once, before the first answer of
    // kIgnoreAlways has silenced the site.
    std::atomic<int> reports{0};
    const auto previous = debug::SetAssertHandler(
        [&](const debug::AssertReport&)
        {
            ++reports;
            return debug::AssertAction::kIgnoreAlways;
        });
    // Holds all threads back until every one is started, so that they reach the site together.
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
    // The handler refers to the local counter, so it is replaced only after all threads are
    // joined.
    debug::SetAssertHandler(previous);
    // Every thread that saw the site before it was silenced reported once at most.
    EXPECT_GE(reports.load(), 1);
    // The eight threads reach the site 8000 times in all, yet each can report only on its first
    // pass.
    EXPECT_LE(reports.load(), 8);
}

TEST(VyrcoreThreads, ListenerDestroyedOnAnotherThreadIsNeverCalledAfterwards)
{
    // The listener stops listening in its destructor, as one used from several threads must;
    // any call that starts or is still running once that returned counts as late.
    struct Slow : messaging::Listener
    {
        messaging::StationID station{"slow"};
        // These refer to atomics in the test body, because they are read and counted after the
        // listener itself is gone.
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
            // Must be done here and not be left to the base destructor: by then the members and
            // this override no longer exist, while another thread might still be delivering. It
            // returns once a running delivery has finished, and only then is gone set.
            StopListening();
            gone = true;
        }
        void ReceiveMessage(const messaging::StationID&, const messaging::MessageRef&) override
        {
            ++calls;
            if (gone)
                ++late;
            // The pause stretches each delivery so that the deletion is likely to fall inside one.
            // The second check then catches a call that began in time but outlived the destructor.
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
    // Deletes only once deliveries are flowing, and the broadcaster keeps sending for another 5 ms
    // so that a late call has a chance to show.
    while (calls < 5)
        std::this_thread::yield();
    delete listener;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    stop = true;
    broadcaster.join();
    EXPECT_EQ(late.load(), 0);
}

namespace
{
// A listener whose deliveries run inAction.
struct Acting : messaging::Listener
{
    // Set before the listener is added, since deliveries on other threads read it without a lock.
    std::function<void()> action;
    std::atomic<int> calls{0};
    void ReceiveMessage(const messaging::StationID&, const messaging::MessageRef&) override
    {
        // Counted before the action runs, so a non-zero count tells another thread that a delivery
        // has begun, not that it has ended.
        ++calls;
        if (action)
            action();
    }
    ~Acting() override { StopListening(); }
};
} // namespace

TEST(VyrcoreThreads, DeliveryToOneListenerNeverWaitsForADeliveryToAnother)
{
    orvo::test::Watchdog watchdog(std::chrono::seconds(20), "deliveries to two listeners");
    const messaging::StationID first("first"), second("second");
    Acting waiting, other;
    std::atomic<bool> otherReached{false};
    // The first listener is still receiving while the second is delivered to.
    waiting.action = [&]
    {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (!otherReached && std::chrono::steady_clock::now() < until)
            std::this_thread::yield();
    };
    other.action = [&] { otherReached = true; };
    messaging::AddListener(first, &waiting);
    messaging::AddListener(second, &other);
    std::thread broadcaster([&] { messaging::BroadcastMessage(first, std::make_shared<Note>(1)); });
    // The second broadcast starts only when the first delivery is under way; it sets otherReached,
    // which ends the first listener's loop.
    while (waiting.calls == 0)
        std::this_thread::yield();
    messaging::BroadcastMessage(second, std::make_shared<Note>(2));
    broadcaster.join();
    EXPECT_TRUE(otherReached);
}

TEST(VyrcoreThreads, RemoveListenerUnderALockThatItsDeliveryWaitsForReturns)
{
    orvo::test::Watchdog watchdog(std::chrono::seconds(20), "a removal under a listener's lock");
    const messaging::StationID station("locked");
    std::mutex listenersLock;
    Acting listener;
    std::atomic<bool> entered{false};
    listener.action = [&]
    {
        // Set before the lock is requested. Set after it, the main thread would wait for entered
        // while holding the very lock the delivery needs.
        entered = true;
        std::lock_guard lock(listenersLock);
    };
    messaging::AddListener(station, &listener);
    std::thread broadcaster;
    {
        // Taken before the broadcaster starts, so the delivery cannot finish before the removal.
        std::lock_guard lock(listenersLock);
        broadcaster =
            std::thread([&] { messaging::BroadcastMessage(station, std::make_shared<Note>(1)); });
        while (!entered)
            std::this_thread::yield();
        // The delivery on the other thread waits for listenersLock, which this thread holds.
        messaging::RemoveListener(station, &listener);
    }
    // Joined outside the block, because the delivery can end only after listenersLock is released.
    broadcaster.join();
    messaging::BroadcastMessage(station, std::make_shared<Note>(2));
    EXPECT_EQ(listener.calls.load(), 1);
}

TEST(VyrcoreThreads, ListenerMayLeaveStationsWhileItReceives)
{
    const messaging::StationID station("self-removing");
    Acting listener, later;
    listener.action = [&]
    {
        messaging::RemoveListener(station, &listener);
        messaging::RemoveListener(station, &later); // not yet reached in this broadcast
        listener.StopListening();                   // does not wait for itself
    };
    // Added first so that it is reached first. Its action then removes the other before that one's
    // turn, which leaves the counts at 1 and 0.
    messaging::AddListener(station, &listener);
    messaging::AddListener(station, &later);
    messaging::BroadcastMessage(station, std::make_shared<Note>(1));
    messaging::BroadcastMessage(station, std::make_shared<Note>(2));
    EXPECT_EQ(listener.calls.load(), 1);
    EXPECT_EQ(later.calls.load(), 0);
}
