/*
 * Hands work from arbitrary threads to one registered main thread, and provides gates that block
 * callers until opened. Posted callables queue in an executor, which wakes its waiters and calls
 * an optional wake-up hook; the work runs only when RunPending is called. A single process-wide
 * state holds the main thread's identity and the one executor that both accessors return, so work
 * can be posted before registration. Registering again moves the main-thread role to the calling
 * thread.
 */
#include "vyrcore/threads.h"

#include "TestAccess.h"

#include <atomic>
#include <chrono>
#include <mutex>

#include "vyrcore/debug.h"

namespace vyrcore::threads
{
namespace
{
struct MainThreadState
{
    std::mutex mutex;
    bool registered = false;
    std::thread::id mainThread;
    std::size_t registrations = 0;
    boost::shared_ptr<AsyncExecutor> executor{new AsyncExecutor};
};

MainThreadState& MainState()
{
    static MainThreadState sState;
    return sState;
}
} // namespace

void RecursiveMutex::Lock(const char*)
{
    mMutex.lock();
}
bool RecursiveMutex::TryLock()
{
    return mMutex.try_lock();
}
void RecursiveMutex::Unlock()
{
    mMutex.unlock();
}

void AsyncExecutor::Post(std::function<void()> inWork)
{
    // This copy keeps the hook alive if SetWakeUp replaces it meanwhile. The hook runs after the
    // lock is released, so it may itself call Post or PendingCount without deadlocking.
    std::shared_ptr<const std::function<void()>> wakeUp;
    {
        std::lock_guard lock(mMutex);
        mQueue.push_back(std::move(inWork));
        wakeUp = mWakeUp;
    }
    mPosted.notify_all();
    if (wakeUp)
        (*wakeUp)();
}

void AsyncExecutor::SetWakeUp(std::function<void()> inWakeUp)
{
    // An empty function is stored as null, which Post tests before calling.
    auto wakeUp = inWakeUp ? std::make_shared<const std::function<void()>>(std::move(inWakeUp))
                           : nullptr;
    std::lock_guard lock(mMutex);
    mWakeUp = std::move(wakeUp);
}

bool AsyncExecutor::WaitForWork(int inTimeoutMs)
{
    std::unique_lock lock(mMutex);
    // Testing the queue itself covers spurious wake-ups and work posted before the wait began.
    const auto pending = [this] { return !mQueue.empty(); };
    if (inTimeoutMs < 0)
    {
        mPosted.wait(lock, pending);
        return true;
    }
    return mPosted.wait_for(lock, std::chrono::milliseconds(inTimeoutMs), pending);
}

std::size_t AsyncExecutor::RunPending()
{
    {
        // Until a thread registers, any thread may drain the queue; afterwards others get 0 and
        // leave it untouched.
        auto& state = MainState();
        std::lock_guard lock(state.mutex);
        if (state.registered && state.mainThread != std::this_thread::get_id())
            return 0;
    }
    // Swapping the queue out lets items post more work without deadlock. If three items are queued
    // and one posts a fourth, this call returns 3 and the fourth waits for the next call.
    std::deque<std::function<void()>> work;
    {
        std::lock_guard lock(mMutex);
        work.swap(mQueue);
    }
    for (auto& item : work)
        item();
    return work.size();
}

std::size_t AsyncExecutor::PendingCount() const
{
    std::lock_guard lock(mMutex);
    return mQueue.size();
}

boost::shared_ptr<AsyncExecutor> RegisterCurrentThreadAsMainThread()
{
    auto& state = MainState();
    std::lock_guard lock(state.mutex);
    state.registered = true;
    state.mainThread = std::this_thread::get_id();
    ++state.registrations;
    return state.executor;
}

boost::shared_ptr<AsyncExecutor> GetMainThreadExecutor()
{
    auto& state = MainState();
    std::lock_guard lock(state.mutex);
    return state.executor;
}

bool CurrentThreadIsMainThread()
{
    auto& state = MainState();
    std::lock_guard lock(state.mutex);
    return state.registered && state.mainThread == std::this_thread::get_id();
}

void Gate::Open()
{
    {
        std::lock_guard lock(mMutex);
        mOpen = true;
    }
    mCondition.notify_all();
}

void Gate::Close()
{
    std::lock_guard lock(mMutex);
    mOpen = false;
}

bool Gate::IsOpen() const
{
    std::lock_guard lock(mMutex);
    return mOpen;
}

bool Gate::PassThrough(int inTimeoutMs)
{
    std::unique_lock lock(mMutex);
    if (inTimeoutMs < 0)
    {
        mCondition.wait(lock, [this] { return mOpen; });
        return true;
    }
    return mCondition.wait_for(lock, std::chrono::milliseconds(inTimeoutMs),
                               [this] { return mOpen; });
}

OpenOnceGate::OpenOnceGate() : mGate(std::make_shared<Gate>(false)) {}

// Destroying an unopened gate opens it, which releases threads still waiting on the shared Gate.
OpenOnceGate::~OpenOnceGate()
{
    if (!mOpened.exchange(true))
        mGate->Open();
}

void OpenOnceGate::Open()
{
    // The exchange lets exactly one caller, here or in the destructor, open the gate.
    if (mOpened.exchange(true))
    {
        VYR_ASSERT_FAIL("gate", "OpenOnceGate must only be opened once.");
        return;
    }
    mGate->Open();
}

bool OpenOnceGate::IsOpen() const
{
    return mGate->IsOpen();
}
} // namespace vyrcore::threads

namespace vyrcore::detail
{
std::size_t MainThreadRegistrationCount()
{
    auto& state = threads::MainState();
    std::lock_guard lock(state.mutex);
    return state.registrations;
}
} // namespace vyrcore::detail
