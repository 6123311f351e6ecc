// The batch progress dialog: a modal dialog that follows one batch operation of the host.
//
// It shows a description line and a progress bar that the operation's messages keep up to
// date, lets the user cancel, and closes itself when the operation reports completion. While
// it runs, the operation's worker threads run sub-operations through it: BeginSubOperationSync
// starts a sub-operation, follows its messages too, and blocks its worker until the
// sub-operation completes, the user cancels, another sub-operation takes its place or the
// dialog is destroyed.
//
// Threads: construct, run (BeginBatchOperation) and destroy the dialog on the main thread;
// call BeginSubOperationSync on any other thread, while the dialog exists. Messages may
// arrive on any thread. One lock, shared by every dialog of the process, serialises the
// message handlers, the cancel and the set-up of a sub-operation; no wait and no leaving of a
// station happens under it that could need another thread's delivery to finish, and a worker
// never waits while holding it. The lock is recursive: a sub-operation whose Start delivers
// its messages at once, on the worker's thread, is handled there.
//
// Messages count only from the batch operation's station and from the station of the
// sub-operation now pending; a late message from a sub-operation that has been superseded or
// cleared is ignored.
//
// Progress fractions are shown as value / 100 of the bar: the fraction times 100 in single
// precision, truncated toward zero. Not-a-number and negative fractions give 0; a value above
// 100 is passed on (the bar shows it full), saturated at the largest 32-bit signed value.
#pragma once

#include <memory>

#include "OrvoFoundationExport.h"
#include "Tarn/BatchOperation.h"
#include "vyrcore/Types.h"
#include "vyrcore/messaging.h"
#include "vyrcore/threads.h"
#include "vyrui/controls.h"
#include "vyrui/dialog.h"

namespace Orvo::foundation
{
using vyrcore::UTF16String;

// The modal progress dialog of one batch operation (see the top of this file).
class ORVO_API OrvoBatchProgressDialog : public vyrui::ui::UI_ArchivedDialog,
                                         public vyrcore::messaging::Listener
{
public:
    // Builds the dialog from the layout "OrvoBatchProgressDialog" of the foundation resource
    // manager; inParent (not null) gives the drawing supplier. A layout that lacks one of its
    // controls ("UI_CancelButton", "UI_ProgressText", "UI_ProgressBar"), or holds one of
    // another kind, raises vyrcore::config::Error ("Invalid type conversion."). Registers no
    // listener: nothing is started before BeginBatchOperation.
    OrvoBatchProgressDialog(vyrui::ui::OS_Window* inParent, const UTF16String& inTitle,
                            const UTF16String& inDescription,
                            const Tarn::IBatchOperationRef& inOperation);
    // Releases a waiting worker (it gets false) and leaves every station, waiting for
    // deliveries under way on other threads, before anything of the dialog is released.
    ~OrvoBatchProgressDialog() override;

    // Main thread. Starts the operation and runs the dialog modally until the operation
    // completes or the user cancels. True when it completed and the user did not cancel;
    // false at once, showing nothing, for a null operation.
    bool BeginBatchOperation();

    // A worker thread. Starts inSubOperation and waits, without time limit, until it
    // completes (true) or the user cancels, another BeginSubOperationSync takes its place or
    // the dialog is destroyed (false). False at once, with a debug assertion and nothing
    // started, on the main thread, for a null operation or sub-operation, and for a
    // sub-operation that posts on the batch operation's station; false at once, nothing
    // started, after a cancel.
    bool BeginSubOperationSync(const Tarn::IBatchOperationRef& inSubOperation);

    // The user cancels (main thread): both operations are asked to stop, a waiting worker is
    // released and the dialog closes.
    void DefaultCloseCancel() override;

    // A message of the batch operation's or the current sub-operation's station: progress,
    // description or completion; any other message, and one from another station, is ignored.
    void ReceiveMessage(const vyrcore::messaging::StationID& inStation,
                        const vyrcore::messaging::MessageRef& inMessage) override;

private:
    // Under the dialog lock. Ends the pending sub-operation's registration and opens its
    // gate. Returns the sub-operation's handle, for the caller to let go of only after the
    // lock is released: the last handle of an operation may wait for its thread.
    [[nodiscard]] Tarn::IBatchOperationRef ClearSubOperation();
    void OnOperationProgressMessage(float inFraction);
    void OnOperationDescriptionMessage(UTF16String inText);
    void OnOperationCompleteMessage();

    Tarn::IBatchOperationRef mOperation;
    bool mOperationCompleted = false;
    bool mCancelled = false;
    Tarn::IBatchOperationRef mSubOperation;
    std::shared_ptr<vyrcore::threads::OpenOnceGate> mSubOperationGate;
    // Whether the pending sub-operation has completed; shared with its worker, which reads
    // it (under the dialog lock) once its gate opens, also when the dialog is gone by then.
    std::shared_ptr<bool> mSubOperationCompleted;
    vyrui::ui::UI_Ref<vyrui::controls::UI_StaticText> mProgressText;
    vyrui::ui::UI_Ref<vyrui::controls::UI_ProgressBar> mProgressBar;
};
} // namespace Orvo::foundation
