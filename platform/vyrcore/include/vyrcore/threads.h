// Threads: a recursive mutex, the application's main thread and its executor, and gates.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

#include <boost/shared_ptr.hpp>
#include <boost/thread/recursive_mutex.hpp>

#pragma GCC visibility push(default) // the library's interface; the rest is hidden

namespace vyrcore::threads
{
// A recursive mutex: the owning thread may lock it again; each Lock needs its Unlock.
class RecursiveMutex
{
public:
    RecursiveMutex() = default;
    RecursiveMutex(const RecursiveMutex&) = delete;
    RecursiveMutex& operator=(const RecursiveMutex&) = delete;

    // inName only labels the lock for diagnostics.
    void Lock(const char* inName = nullptr);
    bool TryLock();
    void Unlock();

    // Lockable interface, for std::lock_guard and friends.
    void lock() { Lock(); }
    bool try_lock() { return TryLock(); }
    void unlock() { Unlock(); }

private:
    boost::recursive_mutex mMutex;
};

// Runs work on the application's main thread. Post may be called from any thread; the work
// runs, in the order posted, when the main thread calls RunPending (its run loop).
class AsyncExecutor
{
public:
    AsyncExecutor() = default;
    virtual ~AsyncExecutor() = default;
    AsyncExecutor(const AsyncExecutor&) = delete;
    AsyncExecutor& operator=(const AsyncExecutor&) = delete;

    virtual void Post(std::function<void()> inWork);
    // Runs the work posted so far (work posted while running waits for the next call) and
    // returns how much ran. Does nothing and returns 0 on a thread other than the registered
    // main thread; before any registration every thread may run it.
    virtual std::size_t RunPending();
    std::size_t PendingCount() const;
    // Waits until work is pending or inTimeoutMs passes (-1: without limit); true when work is
    // pending. A run loop calls it between two RunPending calls instead of polling.
    bool WaitForWork(int inTimeoutMs);
    // What Post calls, on the posting thread, after the work is queued: a run loop that waits
    // on something else than WaitForWork (a window system's events) wakes itself with it.
    // Empty: nothing. It must be quick and must not post.
    void SetWakeUp(std::function<void()> inWakeUp);

private:
    mutable std::mutex mMutex;
    std::condition_variable mPosted;
    std::deque<std::function<void()>> mQueue;
    std::shared_ptr<const std::function<void()>> mWakeUp;
};

// Records the calling thread as the application's main thread and returns the main thread's
// executor. The executor is one object for the life of the process: work posted before the
// registration waits in it, and a handle obtained earlier stays valid.
boost::shared_ptr<AsyncExecutor> RegisterCurrentThreadAsMainThread();
// The main thread's executor, without registering anything.
boost::shared_ptr<AsyncExecutor> GetMainThreadExecutor();
bool CurrentThreadIsMainThread();

// A gate that threads pass once it is open. Close makes them wait again.
class Gate
{
public:
    explicit Gate(bool inOpen = false) : mOpen(inOpen) {}
    virtual ~Gate() = default;
    void Open();
    void Close();
    bool IsOpen() const;
    // Waits until the gate is open or inTimeoutMs passes; -1 waits without limit. Returns
    // true when the gate was open.
    bool PassThrough(int inTimeoutMs);

protected:
    mutable std::mutex mMutex;
    std::condition_variable mCondition;
    bool mOpen;
};

// A gate that is opened exactly once and never closes again. It is created closed. Opening it
// a second time is a fault, reported as a debug assertion (condition "gate"), and changes
// nothing. Destroying it while it is still closed opens it, so no waiter is left behind.
// The inner Gate can be held on its own: a thread that holds a reference to it (from
// GetGate) waits with PassThrough(-1) whether or not the OpenOnceGate still exists. Open,
// IsOpen and GetGate may be called from any thread.
class OpenOnceGate
{
public:
    OpenOnceGate();
    ~OpenOnceGate();
    OpenOnceGate(const OpenOnceGate&) = delete;
    OpenOnceGate& operator=(const OpenOnceGate&) = delete;

    void Open();
    bool IsOpen() const;
    // The inner gate, for a waiter to keep while it waits.
    std::weak_ptr<Gate> GetGate() const { return mGate; }

private:
    std::shared_ptr<Gate> mGate;
    std::atomic<bool> mOpened{false};
};
} // namespace vyrcore::threads

#pragma GCC visibility pop
