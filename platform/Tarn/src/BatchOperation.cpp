#include "Tarn/BatchOperation.h"

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <mutex>
#include <string>

namespace Tarn
{
namespace
{
// The threads operations' work runs on. A thread whose work has ended waits a while for the
// work of the next operation before it ends, so that operations that follow one another (the
// sub-operations of a batch) run on a long-lived thread instead of each starting and ending
// one. Work is never queued behind other work: a job that finds no idle thread gets a new one.
class Workers
{
public:
    // Made on first use and never destroyed, so that a thread still waiting in it at process
    // exit finds it.
    static Workers& Get()
    {
        static auto* sWorkers = new Workers;
        return *sWorkers;
    }

    // Runs inJob on an idle thread, or on a new one. Raises std::system_error when no thread
    // can be started.
    void Run(std::function<void()> inJob)
    {
        {
            std::lock_guard lock(mMutex);
            if (mIdle > mJobs.size())
            {
                mJobs.push_back(std::move(inJob));
                mWake.notify_one();
                return;
            }
        }
        std::thread([this, job = std::move(inJob)]() mutable { Serve(std::move(job)); }).detach();
    }

private:
    // How long a thread without work waits for more before it ends.
    static constexpr std::chrono::seconds kIdleTime{5};

    void Serve(std::function<void()> inJob)
    {
        while (inJob)
        {
            inJob();
            inJob = nullptr;
            std::unique_lock lock(mMutex);
            ++mIdle;
            mWake.wait_for(lock, kIdleTime, [this] { return !mJobs.empty(); });
            --mIdle;
            if (mJobs.empty())
                return;
            inJob = std::move(mJobs.front());
            mJobs.pop_front();
        }
    }

    std::mutex mMutex;
    std::condition_variable mWake;
    std::deque<std::function<void()>> mJobs;
    std::size_t mIdle = 0;
};
} // namespace

// What the operation's work uses: shared with the operation, so the work never touches the
// operation object, which may go while the work posts its last message.
struct BatchOperation::State
{
    State(StationID inStation, Work inWork) : progress(inStation), work(std::move(inWork)) {}
    Progress progress;
    Work work;
    // Set once the work has started: the thread it runs on; then once it has ended (its
    // completion posted), done.
    std::mutex mutex;
    std::condition_variable ended;
    std::thread::id runner;
    bool done = false;
};

StationID MakeUniqueStationID(std::string_view inName)
{
    static std::atomic<unsigned long long> sNext{1};
    return StationID(std::string(inName) + "#" + std::to_string(sNext.fetch_add(1)));
}

void BatchOperation::Progress::ReportProgress(float inFraction)
{
    vyrcore::messaging::BroadcastMessage(
        mStation, std::make_shared<UpdateOperationProgressMessage>(inFraction));
}

void BatchOperation::Progress::ReportSecondaryProgress(float inFraction)
{
    vyrcore::messaging::BroadcastMessage(
        mStation, std::make_shared<UpdateOperationSecondaryProgressMessage>(inFraction));
}

void BatchOperation::Progress::ReportDescription(const vyrcore::UTF16String& inDescription)
{
    vyrcore::messaging::BroadcastMessage(
        mStation, std::make_shared<UpdateOperationDescriptionMessage>(inDescription));
}

IBatchOperationRef BatchOperation::Make(std::string_view inName, Work inWork)
{
    return IBatchOperationRef(std::make_shared<BatchOperation>(inName, std::move(inWork)));
}

BatchOperation::BatchOperation(std::string_view inName, Work inWork)
    : mState(std::make_shared<State>(MakeUniqueStationID(inName), std::move(inWork)))
{
}

BatchOperation::~BatchOperation()
{
    Cancel();
    if (!mStarted.load())
        return;
    std::unique_lock lock(mState->mutex);
    // Released on the work's own thread (by the work or a listener of its messages), the
    // operation cannot wait for the work; its state lives on with the work.
    mState->ended.wait(lock, [this]
                       { return mState->done || mState->runner == std::this_thread::get_id(); });
}

StationID BatchOperation::GetStationID() const
{
    return mState->progress.mStation;
}

void BatchOperation::Start()
{
    if (mStarted.exchange(true))
        return;
    try
    {
        Workers::Get().Run(
            [state = mState]
            {
                {
                    std::lock_guard lock(state->mutex);
                    state->runner = std::this_thread::get_id();
                }
                if (state->work)
                    state->work(state->progress);
                vyrcore::messaging::BroadcastMessage(state->progress.mStation,
                                                     std::make_shared<OperationCompleteMessage>());
                std::lock_guard lock(state->mutex);
                state->done = true;
                state->ended.notify_all();
            });
    }
    catch (...)
    {
        mStarted.store(false); // nothing runs, so the destructor has nothing to wait for
        throw;
    }
}

void BatchOperation::Cancel()
{
    mState->progress.mCancelled.store(true, std::memory_order_relaxed);
}
} // namespace Tarn
