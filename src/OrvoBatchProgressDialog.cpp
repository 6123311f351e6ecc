// The batch progress dialog.
//
// Lock order: the dialog lock is taken inside deliveries, so nothing that waits for a
// delivery to finish runs under it. RemoveListener does not wait, so a station is left under
// the lock; StopListening waits, so the destructor calls it without the lock. The last handle
// of an operation may wait for the operation's thread (which may be delivering to this
// dialog), so handles released under the lock are let go of only after it.
#include "OrvoBatchProgressDialog.h"

#include <cmath>
#include <cstdint>
#include <limits>
#include <mutex>

#include "OrvoAppFoundationRes.h"
#include "vyrcore/debug.h"

namespace Orvo::foundation
{
namespace
{
// The dialog lock, shared by every dialog of the process.
vyrcore::threads::RecursiveMutex sProgressDialogMutex;

using Lock = std::lock_guard<vyrcore::threads::RecursiveMutex>;

// The bar's value for a fraction: fraction x 100 in single precision, truncated toward zero;
// not-a-number and negative values give 0, values past the signed 32-bit range saturate.
std::uint32_t ProgressValue(float inFraction)
{
    const float scaled = inFraction * 100.0f;
    if (!(scaled > 0.0f))
        return 0;
    constexpr auto kMax = std::numeric_limits<std::int32_t>::max();
    if (scaled >= static_cast<float>(kMax))
        return kMax;
    return static_cast<std::uint32_t>(static_cast<std::int32_t>(scaled));
}
} // namespace

OrvoBatchProgressDialog::OrvoBatchProgressDialog(vyrui::ui::OS_Window* inParent,
                                                 const UTF16String& inTitle,
                                                 const UTF16String& inDescription,
                                                 const Tarn::IBatchOperationRef& inOperation)
    : vyrui::ui::UI_ArchivedDialog(inParent->UI_GetDrawSupplier(), GetFoundationResMgr(),
                                   "OrvoBatchProgressDialog", inTitle, inParent, true, false,
                                   vyrui::ui::Point{0, 0}, vyrui::ui::NodeFactory(), false, 1),
      mOperation(inOperation)
{
    SetCancelButton(GetTypedControlForID<vyrui::controls::UI_TextButton>("UI_CancelButton"));
    mProgressText = GetTypedControlForID<vyrui::controls::UI_StaticText>("UI_ProgressText");
    mProgressBar = GetTypedControlForID<vyrui::controls::UI_ProgressBar>("UI_ProgressBar");
    mProgressText->SetValue(inDescription);
}

OrvoBatchProgressDialog::~OrvoBatchProgressDialog()
{
    Tarn::IBatchOperationRef released;
    {
        Lock lock(sProgressDialogMutex);
        released = ClearSubOperation();
    }
    StopListening();
}

bool OrvoBatchProgressDialog::BeginBatchOperation()
{
    if (mOperation)
    {
        vyrcore::messaging::AddListener(mOperation->GetStationID(), this);
        mOperation->Start();
        RunModal();
    }
    Lock lock(sProgressDialogMutex);
    return mOperationCompleted && !mCancelled;
}

bool OrvoBatchProgressDialog::BeginSubOperationSync(const Tarn::IBatchOperationRef& inSubOperation)
{
    const bool mainThread = vyrcore::threads::CurrentThreadIsMainThread();
    VYR_ASSERT_TEXT(!mainThread, "!mainThread", "Don't call from main thread.\n");
    const bool haveOperations = mOperation && inSubOperation;
    VYR_ASSERT_TEXT(haveOperations, "mOperation && inSubOperation", "");
    if (mainThread || !haveOperations)
        return false;
    // Leaving the sub-operation's station would end the batch operation's registration too.
    const bool ownStation = inSubOperation->GetStationID() != mOperation->GetStationID();
    VYR_ASSERT_TEXT(ownStation, "inSubOperation->GetStationID() != mOperation->GetStationID()",
                    "A sub-operation must post on a station of its own.");
    if (!ownStation)
        return false;

    std::weak_ptr<vyrcore::threads::Gate> gate;
    std::shared_ptr<bool> completed;
    Tarn::IBatchOperationRef released;
    {
        Lock lock(sProgressDialogMutex);
        if (mCancelled)
            return false;
        released = ClearSubOperation();
        completed = std::make_shared<bool>(false);
        mSubOperationCompleted = completed;
        mSubOperationGate = std::make_shared<vyrcore::threads::OpenOnceGate>();
        // Taken before Start: a sub-operation that completes inside Start clears the gate.
        gate = mSubOperationGate->GetGate();
        mSubOperation = inSubOperation;
        vyrcore::messaging::AddListener(inSubOperation->GetStationID(), this);
        inSubOperation->Start();
    }
    released = nullptr;
    // From here on nothing of the dialog is touched: it may be destroyed while this waits.
    if (const auto inner = gate.lock())
        inner->PassThrough(-1);
    Lock lock(sProgressDialogMutex);
    return *completed;
}

Tarn::IBatchOperationRef OrvoBatchProgressDialog::ClearSubOperation()
{
    Tarn::IBatchOperationRef released = std::move(mSubOperation);
    mSubOperation = nullptr;
    if (released)
        vyrcore::messaging::RemoveListener(released->GetStationID(), this);
    if (mSubOperationGate)
    {
        mSubOperationGate->Open();
        mSubOperationGate.reset();
    }
    mSubOperationCompleted.reset();
    return released;
}

void OrvoBatchProgressDialog::ReceiveMessage(const vyrcore::messaging::StationID& inStation,
                                             const vyrcore::messaging::MessageRef& inMessage)
{
    const auto id = inMessage->GetMessageID();
    Lock lock(sProgressDialogMutex);
    const bool current = (mOperation && inStation == mOperation->GetStationID()) ||
                         (mSubOperation && inStation == mSubOperation->GetStationID());
    if (!current)
        return;
    if (id == Tarn::UpdateOperationProgressMessage::ID())
        OnOperationProgressMessage(
            static_cast<const Tarn::UpdateOperationProgressMessage&>(*inMessage).GetProgress());
    else if (id == Tarn::UpdateOperationSecondaryProgressMessage::ID())
        OnOperationProgressMessage(
            static_cast<const Tarn::UpdateOperationSecondaryProgressMessage&>(*inMessage)
                .GetProgress());
    else if (id == Tarn::UpdateOperationDescriptionMessage::ID())
        OnOperationDescriptionMessage(
            static_cast<const Tarn::UpdateOperationDescriptionMessage&>(*inMessage)
                .GetDescription());
    else if (id == Tarn::OperationCompleteMessage::ID())
        OnOperationCompleteMessage();
}

void OrvoBatchProgressDialog::OnOperationProgressMessage(float inFraction)
{
    Lock lock(sProgressDialogMutex);
    mProgressBar->SetProgress(ProgressValue(inFraction), 100);
}

void OrvoBatchProgressDialog::OnOperationDescriptionMessage(UTF16String inText)
{
    Lock lock(sProgressDialogMutex);
    mProgressText->SetValue(inText);
}

void OrvoBatchProgressDialog::OnOperationCompleteMessage()
{
    Tarn::IBatchOperationRef released;
    Lock lock(sProgressDialogMutex);
    if (mSubOperation)
    {
        *mSubOperationCompleted = true;
        released = ClearSubOperation();
        return;
    }
    mOperationCompleted = true;
    PostClose();
}

void OrvoBatchProgressDialog::DefaultCloseCancel()
{
    Tarn::IBatchOperationRef released;
    Lock lock(sProgressDialogMutex);
    if (mSubOperation)
        mSubOperation->Cancel();
    released = ClearSubOperation();
    mCancelled = true;
    if (mOperation)
        mOperation->Cancel();
    vyrui::ui::UI_ArchivedDialog::DefaultCloseCancel();
}
} // namespace Orvo::foundation
