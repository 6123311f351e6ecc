#include "Tarn/BatchOperation.h"

#include <string>

namespace Tarn
{
// What the operation's thread uses: shared with the operation, so the thread never touches
// the operation object, which may go while the thread posts its last message.
struct BatchOperation::State
{
    State(StationID inStation, Work inWork) : progress(inStation), work(std::move(inWork)) {}
    Progress progress;
    Work work;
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
    if (!mThread.joinable())
        return;
    if (mThread.get_id() == std::this_thread::get_id())
        mThread.detach();
    else
        mThread.join();
}

StationID BatchOperation::GetStationID() const
{
    return mState->progress.mStation;
}

void BatchOperation::Start()
{
    if (mStarted.exchange(true))
        return;
    mThread = std::thread(
        [state = mState]
        {
            if (state->work)
                state->work(state->progress);
            vyrcore::messaging::BroadcastMessage(state->progress.mStation,
                                                 std::make_shared<OperationCompleteMessage>());
        });
}

void BatchOperation::Cancel()
{
    mState->progress.mCancelled.store(true, std::memory_order_relaxed);
}
} // namespace Tarn
