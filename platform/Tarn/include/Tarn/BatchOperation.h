// Batch operations: long work of the host that runs on threads of its own and tells its
// listeners how far it has got through messages posted on its station.
//
// An operation posts, on the station GetStationID names, any number of progress messages (a
// fraction, 1.0 meaning done), secondary progress messages (the fraction of a part of the
// work) and description messages (a text for the user), and at the end one completion
// message. Start starts the work and returns without waiting for it; Cancel asks the work to
// stop and returns without waiting for it either. Handles are counted: the operation lives as
// long as a handle does.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <string_view>
#include <thread>

#include "../vyrcore/Types.h"
#include "../vyrcore/classref.h"
#include "../vyrcore/messaging.h"

#pragma GCC visibility push(default) // the library's interface; the rest is hidden

namespace Tarn
{
using vyrcore::messaging::StationID;

class IBatchOperation
{
public:
    virtual ~IBatchOperation() = default;
    virtual StationID GetStationID() const = 0;
    virtual void Start() = 0;
    virtual void Cancel() = 0;
};

using IBatchOperationRef = vyrcore::classref::InterfaceRef<IBatchOperation>;

class UpdateOperationProgressMessage
    : public vyrcore::messaging::TypedMessage<UpdateOperationProgressMessage>
{
public:
    static constexpr const char* kTypeName = "Tarn::UpdateOperationProgressMessage";
    explicit UpdateOperationProgressMessage(float inProgress) : mProgress(inProgress) {}
    float GetProgress() const { return mProgress; }

private:
    float mProgress;
};

class UpdateOperationSecondaryProgressMessage
    : public vyrcore::messaging::TypedMessage<UpdateOperationSecondaryProgressMessage>
{
public:
    static constexpr const char* kTypeName = "Tarn::UpdateOperationSecondaryProgressMessage";
    explicit UpdateOperationSecondaryProgressMessage(float inProgress) : mProgress(inProgress) {}
    float GetProgress() const { return mProgress; }

private:
    float mProgress;
};

class UpdateOperationDescriptionMessage
    : public vyrcore::messaging::TypedMessage<UpdateOperationDescriptionMessage>
{
public:
    static constexpr const char* kTypeName = "Tarn::UpdateOperationDescriptionMessage";
    explicit UpdateOperationDescriptionMessage(vyrcore::UTF16String inDescription)
        : mDescription(std::move(inDescription))
    {
    }
    const vyrcore::UTF16String& GetDescription() const { return mDescription; }

private:
    vyrcore::UTF16String mDescription;
};

class OperationCompleteMessage : public vyrcore::messaging::TypedMessage<OperationCompleteMessage>
{
public:
    static constexpr const char* kTypeName = "Tarn::OperationCompleteMessage";
};

// A station name of its own for each operation: inName followed by a number unique in the
// process.
StationID MakeUniqueStationID(std::string_view inName);

// An operation whose work is a function run on a thread other than the caller's, which runs
// no other work meanwhile (a thread whose work has ended is kept a while for the work of the
// next operation). The work reports through the Progress it is given and looks at IsCancelled
// to stop early; when it returns (cancelled or not) the operation posts its completion
// message. Start runs the work once; a later Start does nothing. The destructor asks the work
// to stop and waits until it has ended and its completion is posted, unless it runs on the
// work's thread itself (its last handle released there).
class BatchOperation final : public IBatchOperation
{
public:
    class Progress
    {
    public:
        bool IsCancelled() const { return mCancelled.load(std::memory_order_relaxed); }
        void ReportProgress(float inFraction);
        void ReportSecondaryProgress(float inFraction);
        void ReportDescription(const vyrcore::UTF16String& inDescription);

    private:
        friend class BatchOperation;
        explicit Progress(StationID inStation) : mStation(inStation) {}
        StationID mStation;
        std::atomic<bool> mCancelled{false};
    };
    using Work = std::function<void(Progress&)>;

    static IBatchOperationRef Make(std::string_view inName, Work inWork);

    BatchOperation(std::string_view inName, Work inWork);
    ~BatchOperation() override;

    StationID GetStationID() const override;
    void Start() override;
    void Cancel() override;

private:
    struct State;
    std::shared_ptr<State> mState;
    std::atomic<bool> mStarted{false};
};
} // namespace Tarn

#pragma GCC visibility pop
