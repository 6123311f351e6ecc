// The batch progress dialog: its controls, the messages it follows, its workers'
// sub-operations, the user's cancel and its failures. The dialog runs modally on the test's
// (main) thread under the headless presenter; workers are threads of the test.
#include <atomic>
#include <cmath>
#include <filesystem>
#include <functional>
#include <limits>
#include <memory>
#include <ostream>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "OrvoBatchProgressDialog.h"
#include "Tarn/testing/BatchOperation.h"
#include "TestSupport.h"
#include "vyrcore/config.h"
#include "vyrcore/threads.h"
#include "vyrui/testing/vyrui.h"
#include "vyrworkspace/workspace.h"

namespace
{
using Orvo::foundation::OrvoBatchProgressDialog;
using orvo::test::AssertCapture;
using Tarn::testing::ManualBatchOperation;
using vyrui::controls::UI_ProgressBar;
using vyrui::controls::UI_StaticText;
using vyrui::controls::UI_TextButton;
using DialogRef = vyrui::ui::UI_Ref<OrvoBatchProgressDialog>;
using ManualRef = std::shared_ptr<ManualBatchOperation>;

Tarn::IBatchOperationRef Ref(const ManualRef& inOperation)
{
    return Tarn::IBatchOperationRef(inOperation);
}

class BatchProgressDialog : public testing::Test
{
protected:
    // The dialog refuses sub-operations from the main thread, so the test's thread has to be known
    // as that thread before a dialog is used.
    void SetUp() override { vyrcore::threads::RegisterCurrentThreadAsMainThread(); }
    void TearDown() override
    {
        // Destroying a joinable std::thread ends the program, and a test that stops at a failed
        // ASSERT may not have reached its own join.
        if (mWorker.joinable())
            mWorker.join();
        // The presenter's callbacks refer to locals of the finished test, so it must not stay
        // installed for the next one.
        vyrui::ui::SetDialogPresenter(nullptr);
    }

    // The dialog is given a pointer to mWindow as its parent. As a fixture member the window
    // outlives the dialogs held by a test's locals.
    DialogRef MakeDialog(const Tarn::IBatchOperationRef& inOperation)
    {
        return DialogRef(
            new OrvoBatchProgressDialog(&mWindow, u"Encoding", u"Preparing", inOperation));
    }

    // While the dialog runs, inOnUpdate is called on the main thread about every 50 ms.
    static void OnUpdate(std::function<void(vyrui::ui::OS_Dialog&)> inOnUpdate)
    {
        vyrui::ui::SetDialogPresenter(
            std::make_shared<vyrui::ui::HeadlessPresenter>(nullptr, std::move(inOnUpdate)));
    }

    // Starts a worker thread that runs inWork; its answer is kept in mWorkerResult.
    void StartWorker(std::function<bool()> inWork)
    {
        // Can be used once per test unless the worker was joined in between, because assigning to
        // a joinable std::thread ends the program. The result is stored after inWork has returned,
        // so a test must join before it relies on the answer.
        mWorker = std::thread([this, work = std::move(inWork)] { mWorkerResult = work() ? 1 : 0; });
    }

    static UI_ProgressBar& Bar(const DialogRef& inDialog)
    {
        return *inDialog->GetTypedControlForID<UI_ProgressBar>("UI_ProgressBar");
    }
    static std::u16string Text(const DialogRef& inDialog)
    {
        return inDialog->GetTypedControlForID<UI_StaticText>("UI_ProgressText")->GetValue();
    }

    vyrworkspace::workspace::OS_TopLevelWindow mWindow;
    std::thread mWorker;
    // Atomic because update callbacks read it on the main thread while the worker may be storing
    // its answer.
    std::atomic<int> mWorkerResult{-1}; // -1 while the worker has no answer
    // Declared last and so destroyed first, but only after TearDown: the time limit covers the
    // join there as well as the test's body.
    orvo::test::Watchdog mWatchdog{std::chrono::seconds(30), "the dialog test"};
};

TEST_F(BatchProgressDialog, IsBuiltFromItsLayoutAndStartsNothing)
{
    const ManualRef operation = ManualBatchOperation::Make();
    const DialogRef dialog = MakeDialog(Ref(operation));
    EXPECT_EQ(Text(dialog), u"Preparing");
    EXPECT_EQ(Bar(dialog).GetValue(), 0u);
    EXPECT_EQ(Bar(dialog).GetMaximum(), 100u);
    const auto cancel = dialog->GetTypedControlForID<UI_TextButton>("UI_CancelButton");
    EXPECT_EQ(cancel->GetText(), u"Cancel");
    EXPECT_EQ(dialog->GetCancelButton(), cancel);
    EXPECT_EQ(dialog->GetTitle(), u"Encoding");
    EXPECT_EQ(dialog->GetParent(), &mWindow);
    EXPECT_EQ(dialog->GetDrawSupplier(), mWindow.UI_GetDrawSupplier());
    EXPECT_TRUE(dialog->IsModal());
    EXPECT_FALSE(dialog->IsResizable());
    EXPECT_FALSE(dialog->IsFloating());
    EXPECT_EQ(dialog->GetOptions(), vyrui::ui::kDialogOption_CancelOnEscape);
    // Building the dialog must not start the operation; that is left to BeginBatchOperation.
    EXPECT_EQ(operation->StartCount(), 0);
    operation->PostProgress(0.5f); // not listened to before the dialog runs
    // Had the dialog been listening already, the posted 0.5 would have moved the bar to 50.
    EXPECT_EQ(Bar(dialog).GetValue(), 0u);
}

struct FractionCase
{
    const char* name;
    float fraction;
    std::uint32_t value;
    // The value over the maximum, held at 1: a value of 250 with a maximum of 100 still draws a
    // full bar.
    double shown; // the part of the bar drawn filled
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of the
// type. Without it, a failure would print the raw bytes of the struct.
void PrintTo(const FractionCase& inCase, std::ostream* outStream)
{
    *outStream << inCase.name;
}

class BatchProgressFractions : public BatchProgressDialog,
                               public testing::WithParamInterface<std::tuple<FractionCase, bool>>
{
};

// The operation posts its progress and its completion from inside Start, so the bar has its final
// value once BeginBatchOperation returns and no worker is needed.
TEST_P(BatchProgressFractions, SetTheBarFromEitherProgressMessage)
{
    const auto& [c, secondary] = GetParam();
    // The fraction and the flag are copied in by init-captures, since before C++20 a lambda cannot
    // capture a structured binding by name.
    const ManualRef operation = ManualBatchOperation::Make(
        [&, fraction = c.fraction, secondary = secondary](ManualBatchOperation& ioOperation)
        {
            if (secondary)
                ioOperation.PostSecondaryProgress(fraction);
            else
                ioOperation.PostProgress(fraction);
            ioOperation.PostComplete();
        });
    const DialogRef dialog = MakeDialog(Ref(operation));
    EXPECT_TRUE(dialog->BeginBatchOperation());
    EXPECT_EQ(Bar(dialog).GetValue(), c.value);
    EXPECT_EQ(Bar(dialog).GetMaximum(), 100u);
    EXPECT_DOUBLE_EQ(Bar(dialog).GetShownFraction(), c.shown);
}

constexpr float kInfinity = std::numeric_limits<float>::infinity();
// 2147483647, the largest signed 32-bit value, although the bar's value is unsigned.
constexpr std::uint32_t kSaturated = std::numeric_limits<std::int32_t>::max();

// Each fraction runs with both messages. The product with 100 is cut, not rounded: 0.999 gives
// 99.9 and so 99. Not-a-number and negative fractions give 0. Infinity and 1e30 stop at
// kSaturated, which needs a range check before the conversion, as converting an out-of-range float
// to an integer is undefined in C++.
INSTANTIATE_TEST_SUITE_P(
    Cases, BatchProgressFractions,
    testing::Combine(testing::Values(FractionCase{"Zero", 0.0f, 0, 0.0},
                                     FractionCase{"Half", 0.5f, 50, 0.5},
                                     FractionCase{"AlmostDone", 0.999f, 99, 0.99},
                                     FractionCase{"Done", 1.0f, 100, 1.0},
                                     FractionCase{"PastDoneShowsFull", 2.5f, 250, 1.0},
                                     FractionCase{"NotANumber", std::nanf(""), 0, 0.0},
                                     FractionCase{"Negative", -0.5f, 0, 0.0},
                                     FractionCase{"NegativeInfinity", -kInfinity, 0, 0.0},
                                     FractionCase{"Infinity", kInfinity, kSaturated, 1.0},
                                     FractionCase{"FarPastTheRange", 1e30f, kSaturated, 1.0}),
                     testing::Bool()),
    [](const testing::TestParamInfo<std::tuple<FractionCase, bool>>& inInfo)
    {
        // Test names must be unique within the suite, so the message kind is added: Half runs as
        // HalfPrimary and HalfSecondary.
        return std::string(std::get<0>(inInfo.param).name) +
               (std::get<1>(inInfo.param) ? "Secondary" : "Primary");
    });

TEST_F(BatchProgressDialog, DescriptionMessagesReplaceTheLineAndTheLastStays)
{
    const ManualRef operation = ManualBatchOperation::Make(
        [](ManualBatchOperation& ioOperation)
        {
            ioOperation.PostDescription(u"Encoding Interview.mov \u2192 Interview.mp4");
            ioOperation.PostDescription(u"Encoding Titles.mxf \u2192 Titles.mp4");
            ioOperation.PostComplete();
        });
    const DialogRef dialog = MakeDialog(Ref(operation));
    EXPECT_TRUE(dialog->BeginBatchOperation());
    EXPECT_EQ(Text(dialog), u"Encoding Titles.mxf \u2192 Titles.mp4");
    EXPECT_EQ(operation->StartCount(), 1);
}

// The batch's Start launches a worker, which blocks in BeginSubOperationSync until the update
// callback on the main thread completes the sub-operation. The worker then notes whether the
// dialog is still open, and only after that completes the batch, which ends the modal run.
TEST_F(BatchProgressDialog, CompletionWhileASubOperationIsPendingCompletesOnlyIt)
{
    const ManualRef sub = ManualBatchOperation::Make();
    std::atomic<bool> openAfterSubOperation{false};
    // Declared before the batch because the batch's callback refers to it, while the dialog needs
    // the batch to be built. The callback runs only at Start, by which time the dialog has been
    // assigned.
    DialogRef dialog;
    const ManualRef batch = ManualBatchOperation::Make(
        [&](ManualBatchOperation& ioBatch)
        {
            StartWorker(
                [&]
                {
                    const bool result = dialog->BeginSubOperationSync(Ref(sub));
                    openAfterSubOperation = !dialog->IsClosed();
                    ioBatch.PostComplete();
                    return result;
                });
        });
    dialog = MakeDialog(Ref(batch));
    OnUpdate(
        [&](vyrui::ui::OS_Dialog&)
        {
            // The callback keeps recurring, so it waits until the sub-operation has started and
            // stops posting once the worker's answer is in.
            if (sub->StartCount() == 1 && mWorkerResult == -1)
            {
                sub->PostProgress(0.25f);
                sub->PostComplete();
            }
        });
    EXPECT_TRUE(dialog->BeginBatchOperation());
    // The worker completes the batch before it returns its result, so BeginBatchOperation can come
    // back while mWorkerResult is still -1.
    mWorker.join();
    EXPECT_EQ(mWorkerResult, 1);
    EXPECT_TRUE(openAfterSubOperation);
    EXPECT_EQ(Bar(dialog).GetValue(), 25u);
    EXPECT_EQ(sub->CancelCount(), 0);
    EXPECT_EQ(batch->CancelCount(), 0);
}

// One press has to do three things: release the waiting worker with false, cancel the pending
// sub-operation and the batch once each, and make the dialog refuse the worker's next
// sub-operation without starting it.
TEST_F(BatchProgressDialog, CancelWhileAWorkerWaitsStopsBothAndEveryLaterSubOperation)
{
    const ManualRef sub = ManualBatchOperation::Make();
    const ManualRef later = ManualBatchOperation::Make();
    std::atomic<int> laterResult{-1};
    DialogRef dialog;
    const ManualRef batch = ManualBatchOperation::Make(
        [&](ManualBatchOperation&)
        {
            StartWorker(
                [&]
                {
                    const bool result = dialog->BeginSubOperationSync(Ref(sub));
                    laterResult = dialog->BeginSubOperationSync(Ref(later)) ? 1 : 0;
                    return result;
                });
        });
    dialog = MakeDialog(Ref(batch));
    OnUpdate(
        [&](vyrui::ui::OS_Dialog& ioDialog)
        {
            // Pressing any earlier could cancel the batch before a sub-operation was pending, and
            // the count of one cancel for it below would not hold.
            if (sub->StartCount() == 1)
                static_cast<vyrui::ui::UI_Dialog&>(ioDialog).GetCancelButton()->Press();
        });
    EXPECT_FALSE(dialog->BeginBatchOperation());
    mWorker.join();
    EXPECT_EQ(mWorkerResult, 0);
    EXPECT_EQ(laterResult, 0);
    EXPECT_EQ(later->StartCount(), 0);
    EXPECT_EQ(sub->CancelCount(), 1);
    EXPECT_EQ(batch->CancelCount(), 1);
    EXPECT_TRUE(dialog->WasCancelled());
    // A batch operation winding down still reports completion: the answer stays false.
    batch->PostComplete();
    sub->PostComplete();
    // It was never started, so there was nothing to cancel.
    EXPECT_EQ(later->CancelCount(), 0);
}

TEST_F(BatchProgressDialog, CancelFromAnotherThreadRunsOnTheMainThread)
{
    const ManualRef batch = ManualBatchOperation::Make();
    const DialogRef dialog = MakeDialog(Ref(batch));
    std::thread canceller(
        [&]
        {
            // Waits for the batch to start, so that the cancel is posted into a running dialog and
            // not ahead of it.
            batch->WaitForStarts(1, std::chrono::seconds(10));
            dialog->PostCancel();
        });
    EXPECT_FALSE(dialog->BeginBatchOperation());
    canceller.join();
    EXPECT_EQ(batch->CancelCount(), 1);
}

// The completion arrives on the worker's own thread before BeginSubOperationSync can begin to
// wait. The dialog has to remember it: a wait that looked only for later completions would never
// end, and the watchdog would fail the test.
TEST_F(BatchProgressDialog, SubOperationCompletingInsideStartGivesTrueWithoutWaiting)
{
    const ManualRef sub = ManualBatchOperation::Make(
        [](ManualBatchOperation& ioSub)
        {
            ioSub.PostProgress(1.0f);
            ioSub.PostComplete();
        });
    DialogRef dialog;
    const ManualRef batch = ManualBatchOperation::Make(
        [&](ManualBatchOperation& ioBatch)
        {
            StartWorker(
                [&]
                {
                    const bool result = dialog->BeginSubOperationSync(Ref(sub));
                    ioBatch.PostComplete();
                    return result;
                });
        });
    dialog = MakeDialog(Ref(batch));
    EXPECT_TRUE(dialog->BeginBatchOperation());
    mWorker.join();
    EXPECT_EQ(mWorkerResult, 1);
    EXPECT_EQ(Bar(dialog).GetValue(), 100u);
}

// Only one sub-operation is pending at a time. Starting the second replaces the first, whose
// worker gets false although its operation is neither completed nor cancelled. From then on,
// messages from the first one's station must change nothing.
TEST_F(BatchProgressDialog, NextSubOperationReleasesTheWaitingWorkerAndLateMessagesAreIgnored)
{
    const ManualRef first = ManualBatchOperation::Make();
    const ManualRef second = ManualBatchOperation::Make();
    DialogRef dialog;
    std::thread secondWorker;
    std::atomic<int> secondResult{-1};
    const ManualRef batch = ManualBatchOperation::Make(
        [&](ManualBatchOperation&)
        {
            StartWorker([&] { return dialog->BeginSubOperationSync(Ref(first)); });
            // A thread of its own, since the fixture's mWorker is taken by the first
            // sub-operation.
            secondWorker = std::thread(
                [&]
                {
                    // Fixes the order: without this wait the second call could come first and be
                    // the one replaced.
                    first->WaitForStarts(1, std::chrono::seconds(10));
                    secondResult = dialog->BeginSubOperationSync(Ref(second)) ? 1 : 0;
                });
        });
    dialog = MakeDialog(Ref(batch));
    bool checked = false;
    OnUpdate(
        [&](vyrui::ui::OS_Dialog& ioDialog)
        {
            // The checks may run only once, as joining mWorker a second time would throw.
            if (checked || second->StartCount() != 1)
                return;
            checked = true;
            // This join blocks the main thread inside the dialog's update, so the first worker's
            // release must not depend on the main thread handling a message.
            mWorker.join(); // released by the second sub-operation
            EXPECT_EQ(mWorkerResult, 0);
            EXPECT_EQ(first->CancelCount(), 0);
            // The first sub-operation's station no longer counts.
            first->PostProgress(0.9f);
            first->PostDescription(u"stale");
            first->PostComplete();
            EXPECT_EQ(Bar(dialog).GetValue(), 0u);
            EXPECT_EQ(Text(dialog), u"Preparing");
            second->PostProgress(0.4f);
            EXPECT_EQ(Bar(dialog).GetValue(), 40u);
            // Still pending: the cancel reaches it.
            static_cast<vyrui::ui::UI_Dialog&>(ioDialog).GetCancelButton()->Press();
        });
    EXPECT_FALSE(dialog->BeginBatchOperation());
    secondWorker.join();
    EXPECT_TRUE(checked);
    EXPECT_EQ(secondResult, 0);
    EXPECT_EQ(second->CancelCount(), 1);
    // The cancel button reached only the sub-operation that was pending, not the one it had
    // replaced.
    EXPECT_EQ(first->CancelCount(), 0);
}

// BeginBatchOperation is never called here: a sub-operation starts and waits even when the dialog
// is not being run, and the destructor alone has to release its worker.
TEST_F(BatchProgressDialog, DestructionReleasesAWaitingWorkerWithFalse)
{
    const ManualRef sub = ManualBatchOperation::Make();
    const ManualRef batch = ManualBatchOperation::Make();
    DialogRef dialog = MakeDialog(Ref(batch));
    // The worker gets a plain pointer, so it does not read the dialog variable while the main
    // thread resets it.
    StartWorker([&, raw = dialog.get()] { return raw->BeginSubOperationSync(Ref(sub)); });
    // Makes sure that the worker is inside the call before the dialog goes. If this fails, the
    // join is left to TearDown.
    ASSERT_TRUE(sub->WaitForStarts(1, std::chrono::seconds(10)));
    dialog.reset();
    mWorker.join();
    EXPECT_EQ(mWorkerResult, 0);
    EXPECT_EQ(sub->CancelCount(), 0);
    sub->PostComplete(); // nobody listens any more
    batch->PostComplete();
}

struct RefusedCall
{
    const char* name;
    bool onMainThread;
    bool nullBatch;
    bool nullSub;
    bool subOnBatchStation;
    // The text of the failed check as the dialog's source spells it, so renaming a variable in
    // that expression means changing the case here too.
    const char* condition;
    const char* message;
};

void PrintTo(const RefusedCall& inCase, std::ostream* outStream)
{
    *outStream << inCase.name;
}

class BatchProgressRefusedCalls : public BatchProgressDialog,
                                  public testing::WithParamInterface<RefusedCall>
{
};

// Exactly one report is expected, so a refused call must return at its first failed check. With a
// null sub-operation this also keeps the later station comparison from using the null reference.
TEST_P(BatchProgressRefusedCalls, ReportAndReturnFalseWithNothingStarted)
{
    const RefusedCall& c = GetParam();
    const ManualRef batch = ManualBatchOperation::Make();
    const ManualRef sub = ManualBatchOperation::Make();
    // A sub-operation that posts on the batch operation's station.
    struct SameStation : Tarn::IBatchOperation
    {
        // Set to the batch's station below; a manual operation would bring a station of its own.
        Tarn::StationID station;
        int starts = 0;
        Tarn::StationID GetStationID() const override { return station; }
        void Start() override { ++starts; }
        void Cancel() override {}
    };
    const auto sameStation = std::make_shared<SameStation>();
    sameStation->station = batch->GetStationID();
    Tarn::IBatchOperationRef subRef =
        c.subOnBatchStation ? Tarn::IBatchOperationRef(sameStation) : Ref(sub);
    if (c.nullSub)
        subRef = nullptr;
    const DialogRef dialog = MakeDialog(c.nullBatch ? nullptr : Ref(batch));
    // Created after the dialog, so that only reports from the call under test are counted.
    AssertCapture reports;
    // Starts as true, so a false afterwards must have come from the call.
    bool result = true;
    if (c.onMainThread)
        result = dialog->BeginSubOperationSync(subRef);
    else
        std::thread([&] { result = dialog->BeginSubOperationSync(subRef); }).join();
    EXPECT_FALSE(result);
    // Both candidates are counted, so the check holds whichever of them the case passed in.
    EXPECT_EQ(sub->StartCount() + sameStation->starts, 0);
    ASSERT_EQ(reports.Count(), 1u);
    EXPECT_EQ(reports.Reports()[0].condition, c.condition);
    EXPECT_EQ(reports.Reports()[0].message, c.message);
    // Only part of the path is compared, because what precedes it depends on where the sources
    // were built.
    EXPECT_NE(std::string(reports.Reports()[0].file).find("src/OrvoBatchProgressDialog"),
              std::string::npos);
}

// Each case breaks one rule and keeps the others. The null cases run on a worker thread, for
// instance, since the main-thread check would otherwise be the one reported.
INSTANTIATE_TEST_SUITE_P(
    Cases, BatchProgressRefusedCalls,
    testing::Values(RefusedCall{"OnTheMainThread", true, false, false, false, "!mainThread",
                                "Don't call from main thread.\n"},
                    RefusedCall{"NullSubOperation", false, false, true, false,
                                "mOperation && inSubOperation", ""},
                    RefusedCall{"NullBatchOperation", false, true, false, false,
                                "mOperation && inSubOperation", ""},
                    RefusedCall{"SubOperationOnTheBatchStation", false, false, false, true,
                                "inSubOperation->GetStationID() != mOperation->GetStationID()",
                                "A sub-operation must post on a station of its own."}),
    [](const testing::TestParamInfo<RefusedCall>& inInfo)
    { return std::string(inInfo.param.name); });

TEST_F(BatchProgressDialog, NullBatchOperationShowsNothingAndGivesFalse)
{
    bool shown = false;
    // The first callback is told of a dialog being shown, so the flag would catch even a brief
    // appearance.
    vyrui::ui::SetDialogPresenter(std::make_shared<vyrui::ui::HeadlessPresenter>(
        [&](vyrui::ui::OS_Dialog&) { shown = true; }));
    const DialogRef dialog = MakeDialog(nullptr);
    EXPECT_FALSE(dialog->BeginBatchOperation());
    EXPECT_FALSE(shown);
}

struct BrokenLayout
{
    const char* name;
    // Placed as they are between the opening and closing layout elements of the file the test
    // writes.
    const char* controls; // the layout's control elements
};

void PrintTo(const BrokenLayout& inCase, std::ostream* outStream)
{
    *outStream << inCase.name;
}

class BatchProgressBrokenLayouts : public BatchProgressDialog,
                                   public testing::WithParamInterface<BrokenLayout>
{
protected:
    // The layout folder is set through a free function and would outlast the test. The base
    // version has to be called explicitly, as an override replaces it, and it still has to join
    // the worker and remove the presenter.
    void TearDown() override
    {
        vyrui::testing::SetLayoutFolder(u"");
        BatchProgressDialog::TearDown();
    }
};

TEST_P(BatchProgressBrokenLayouts, RaiseTheInvalidTypeConversionErrorAndMakeNoDialog)
{
    const auto folder = orvo::test::MakeTempDir("resources");
    std::filesystem::create_directory(folder / "layouts");
    // The file must be in place before the dialog is made, because the constructor is what reads
    // the layout and raises the error.
    orvo::test::WriteFileBytes(folder / "layouts" / "OrvoBatchProgressDialog.xml",
                               std::string("<layout name=\"OrvoBatchProgressDialog\">") +
                                   GetParam().controls + "</layout>");
    vyrui::testing::SetLayoutFolder(orvo::test::U16(folder.string()));
    const ManualRef batch = ManualBatchOperation::Make();
    try
    {
        MakeDialog(Ref(batch));
        // Reached only when the constructor did not throw. An exception of another type passes the
        // catch below and is reported by GoogleTest as a failure.
        FAIL() << "no error raised";
    }
    catch (const vyrcore::config::Error& error)
    {
        EXPECT_EQ(error.GetLevel(), 1);
        EXPECT_EQ(error.GetText(), u"Invalid type conversion.");
        EXPECT_STREQ(error.what(), "Invalid type conversion.");
    }
    EXPECT_EQ(batch->StartCount(), 0);
}

// Relies on the joining of adjacent string literals, so both arguments must be literals. Uses
// placed side by side likewise merge into one string, which is how a case lists several controls
// without commas.
#define CONTROL(id, kind) "<control id=\"" id "\" kind=\"" kind "\"/>"
// Two layouts lack a control and two give one the wrong kind. Both faults must raise the same
// error, since a control that is absent cannot be had as the wanted type either.
INSTANTIATE_TEST_SUITE_P(
    Cases, BatchProgressBrokenLayouts,
    testing::Values(BrokenLayout{"NoCancelButton", CONTROL("UI_ProgressText", "UI_StaticText")
                                                       CONTROL("UI_ProgressBar", "UI_ProgressBar")},
                    BrokenLayout{"NoProgressBar", CONTROL("UI_CancelButton", "UI_TextButton")
                                                      CONTROL("UI_ProgressText", "UI_StaticText")},
                    BrokenLayout{"TextOfAnotherKind",
                                 CONTROL("UI_CancelButton", "UI_TextButton")
                                     CONTROL("UI_ProgressText", "UI_ProgressBar")
                                         CONTROL("UI_ProgressBar", "UI_ProgressBar")},
                    BrokenLayout{"CancelButtonOfAnotherKind",
                                 CONTROL("UI_CancelButton", "UI_StaticText")
                                     CONTROL("UI_ProgressText", "UI_StaticText")
                                         CONTROL("UI_ProgressBar", "UI_ProgressBar")}),
    [](const testing::TestParamInfo<BrokenLayout>& inInfo)
    { return std::string(inInfo.param.name); });
#undef CONTROL
} // namespace
