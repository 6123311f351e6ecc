// Test controls of batch operations: an operation driven by hand.
#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>

#include "Tarn/BatchOperation.h"

namespace Tarn::testing
{
// An operation that does nothing by itself: the test posts its messages when it likes, from
// the thread it likes, and counts the Start and Cancel calls. An operation made with an
// on-start action runs it inside Start, on the caller's thread, before Start returns: with
// PostComplete there, its messages arrive while the caller is still in Start.
class ManualBatchOperation final : public IBatchOperation
{
public:
    using OnStart = std::function<void(ManualBatchOperation&)>;

    explicit ManualBatchOperation(OnStart inOnStart = {})
        : mStation(MakeUniqueStationID("manual")), mOnStart(std::move(inOnStart))
    {
    }

    static std::shared_ptr<ManualBatchOperation> Make(OnStart inOnStart = {})
    {
        return std::make_shared<ManualBatchOperation>(std::move(inOnStart));
    }

    StationID GetStationID() const override { return mStation; }
    void Start() override
    {
        {
            std::lock_guard lock(mMutex);
            ++mStarts;
        }
        mChanged.notify_all();
        if (mOnStart)
            mOnStart(*this);
    }
    void Cancel() override
    {
        {
            std::lock_guard lock(mMutex);
            ++mCancels;
        }
        mChanged.notify_all();
    }

    int StartCount() const
    {
        std::lock_guard lock(mMutex);
        return mStarts;
    }
    int CancelCount() const
    {
        std::lock_guard lock(mMutex);
        return mCancels;
    }
    // Waits until Start has been called inCount times or inTimeout passes; true when it has.
    bool WaitForStarts(int inCount, std::chrono::milliseconds inTimeout) const
    {
        std::unique_lock lock(mMutex);
        return mChanged.wait_for(lock, inTimeout, [&] { return mStarts >= inCount; });
    }

    void PostProgress(float inFraction) const
    {
        Post(std::make_shared<UpdateOperationProgressMessage>(inFraction));
    }
    void PostSecondaryProgress(float inFraction) const
    {
        Post(std::make_shared<UpdateOperationSecondaryProgressMessage>(inFraction));
    }
    void PostDescription(const vyrcore::UTF16String& inText) const
    {
        Post(std::make_shared<UpdateOperationDescriptionMessage>(inText));
    }
    void PostComplete() const { Post(std::make_shared<OperationCompleteMessage>()); }
    void Post(const vyrcore::messaging::MessageRef& inMessage) const
    {
        vyrcore::messaging::BroadcastMessage(mStation, inMessage);
    }

private:
    const StationID mStation;
    const OnStart mOnStart;
    mutable std::mutex mMutex;
    mutable std::condition_variable mChanged;
    int mStarts = 0;
    int mCancels = 0;
};
} // namespace Tarn::testing
