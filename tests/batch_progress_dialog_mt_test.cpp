// The batch progress dialog under load: many workers' sub-operations (hand-driven ones,
// ones that complete inside Start and ones that run on threads of their own), messages from
// many threads, completions, cancels and destructions at random moments. A watchdog turns a
// deadlock or a worker left waiting into a failure.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <random>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "OrvoBatchProgressDialog.h"
#include "Tarn/testing/BatchOperation.h"
#include "TestSupport.h"
#include "vyrcore/debug.h"
#include "vyrcore/threads.h"
#include "vyrworkspace/workspace.h"

namespace
{
using Orvo::foundation::OrvoBatchProgressDialog;
using Tarn::testing::ManualBatchOperation;
using namespace std::chrono_literals;

// Lets workers call into a dialog only while it is not being destroyed: once Close has
// returned, no worker is inside the set-up of a sub-operation (the part of the call that uses
// the dialog) and none starts one.
class EntryGuard
{
public:
    bool Enter()
    {
        std::lock_guard lock(mMutex);
        if (mClosing)
            return false;
        ++mInSetUp;
        return true;
    }
    void SetUpDone()
    {
        {
            std::lock_guard lock(mMutex);
            --mInSetUp;
        }
        mChanged.notify_all();
    }
    void Close()
    {
        std::unique_lock lock(mMutex);
        mClosing = true;
        mChanged.wait(lock, [this] { return mInSetUp == 0; });
    }

private:
    std::mutex mMutex;
    std::condition_variable mChanged;
    bool mClosing = false;
    int mInSetUp = 0;
};

enum class Kind
{
    kManual,    // completed (or not) by the messengers
    kReentrant, // delivers at once inside Start, on the worker's thread
    kThreaded,  // a real operation on a thread of its own
};

// A sub-operation of the stress test: tells the entry guard when its Start runs (the worker is
// then past the part of its call that uses the dialog, once the dialog lock is released).
class StressOperation final : public Tarn::IBatchOperation
{
public:
    StressOperation(Kind inKind, EntryGuard& inGuard, bool inCompletesAtOnce)
        : kind(inKind), mGuard(inGuard), mCompletesAtOnce(inCompletesAtOnce)
    {
        if (kind == Kind::kThreaded)
        {
            mThreaded = Tarn::BatchOperation::Make(
                "stress",
                [](Tarn::BatchOperation::Progress& ioProgress)
                {
                    for (int i = 1; i <= 4 && !ioProgress.IsCancelled(); ++i)
                    {
                        ioProgress.ReportProgress(i / 4.0f);
                        std::this_thread::sleep_for(100us);
                    }
                });
            completionPosted = true; // a real operation always completes
        }
    }

    Tarn::StationID GetStationID() const override
    {
        return mThreaded ? mThreaded->GetStationID() : mManual.GetStationID();
    }
    void Start() override
    {
        ++starts;
        SignalSetUpDone();
        if (mThreaded)
            mThreaded->Start();
        else if (kind == Kind::kReentrant)
        {
            mManual.PostProgress(0.5f);
            if (mCompletesAtOnce)
                PostComplete();
        }
    }
    void Cancel() override
    {
        if (mThreaded)
            mThreaded->Cancel();
    }

    void PostProgress(float inFraction) const { mManual.PostProgress(inFraction); }
    void PostDescription() const { mManual.PostDescription(u"stress"); }
    void PostComplete()
    {
        completionPosted = true;
        mManual.PostComplete();
    }
    // Called once per call into the dialog: by Start, or after a call that started nothing.
    void SignalSetUpDone()
    {
        if (!mSignalled.exchange(true))
            mGuard.SetUpDone();
    }

    const Kind kind;
    std::atomic<bool> completionPosted{false};
    std::atomic<int> starts{0};

private:
    EntryGuard& mGuard;
    const bool mCompletesAtOnce;
    ManualBatchOperation mManual;
    Tarn::IBatchOperationRef mThreaded;
    std::atomic<bool> mSignalled{false};
};

// What the messengers may post to: the sub-operations now in a worker's call, and the batch.
struct Board
{
    std::mutex mutex;
    std::vector<std::shared_ptr<StressOperation>> pending;
    std::shared_ptr<ManualBatchOperation> batch;
    std::chrono::steady_clock::time_point completeBatchAt; // a messenger completes it then
    OrvoBatchProgressDialog* dialog = nullptr;             // while it may be cancelled
    std::chrono::steady_clock::time_point cancelAt;        // a messenger cancels it then
    // Completions posted on the batch's station: counted before and after their delivery.
    std::atomic<int> batchCompletionsStarted{0};
    std::atomic<int> batchCompletionsFinished{0};

    std::shared_ptr<StressOperation> Pick(std::mt19937& ioRandom)
    {
        std::lock_guard lock(mutex);
        if (pending.empty())
            return nullptr;
        return pending[std::uniform_int_distribution<std::size_t>(0, pending.size() - 1)(ioRandom)];
    }
    void Remove(const std::shared_ptr<StressOperation>& inOperation)
    {
        std::lock_guard lock(mutex);
        std::erase(pending, inOperation);
    }
};

struct Totals
{
    std::atomic<int> calls{0};
    std::atomic<int> started{0}; // sub-operations the dialog started
    std::atomic<int> trueResults{0};
    std::atomic<int> unearnedTrue{0}; // true without a completion that could explain it
    std::atomic<int> asserts{0};
};

void RunWorker(OrvoBatchProgressDialog* inDialog, EntryGuard& ioGuard, Board& ioBoard,
               Totals& ioTotals, unsigned inSeed)
{
    std::mt19937 random(inSeed);
    for (int n = 0; n < 200 && ioGuard.Enter(); ++n)
    {
        const Kind kind = static_cast<Kind>(random() % 3);
        auto sub = std::make_shared<StressOperation>(kind, ioGuard, random() % 2 == 0);
        {
            std::lock_guard lock(ioBoard.mutex);
            ioBoard.pending.push_back(sub);
        }
        const int batchCompletionsBefore = ioBoard.batchCompletionsFinished;
        const bool result = inDialog->BeginSubOperationSync(Tarn::IBatchOperationRef(sub));
        sub->SignalSetUpDone();
        ioBoard.Remove(sub);
        ++ioTotals.calls;
        if (sub->starts > 0)
            ++ioTotals.started;
        if (result)
        {
            ++ioTotals.trueResults;
            // A completion on the batch's station completes the pending sub-operation too.
            if (!sub->completionPosted && ioBoard.batchCompletionsStarted == batchCompletionsBefore)
                ++ioTotals.unearnedTrue;
        }
    }
}

void RunMessenger(Board& ioBoard, const std::atomic<bool>& inStop, unsigned inSeed)
{
    std::mt19937 random(inSeed);
    while (!inStop)
    {
        const unsigned action = random() % 1000;
        if (action < 50)
        {
            std::shared_ptr<ManualBatchOperation> batch;
            bool complete = false;
            {
                std::lock_guard lock(ioBoard.mutex);
                batch = ioBoard.batch;
                const auto now = std::chrono::steady_clock::now();
                complete = now >= ioBoard.completeBatchAt;
                // The user's cancel, handed to the main thread as a presenter does.
                if (ioBoard.dialog != nullptr && now >= ioBoard.cancelAt)
                    ioBoard.dialog->PostCancel();
            }
            if (batch && complete)
            {
                ++ioBoard.batchCompletionsStarted;
                batch->PostComplete();
                ++ioBoard.batchCompletionsFinished;
            }
            else if (batch)
                batch->PostProgress(static_cast<float>(random() % 101) / 100.0f);
            continue;
        }
        const auto sub = ioBoard.Pick(random);
        if (!sub || sub->kind == Kind::kThreaded)
        {
            std::this_thread::yield();
            continue;
        }
        if (action < 400)
            sub->PostProgress(static_cast<float>(random() % 101) / 100.0f);
        else if (action < 600)
            sub->PostDescription();
        else if (action < 750)
            sub->PostComplete();
        else
            std::this_thread::sleep_for(50us);
    }
}

TEST(BatchProgressDialogStress, NoDeadlockNoWorkerLeftWaitingNoStaleCompletion)
{
    orvo::test::Watchdog watchdog(90s, "the dialog stress test");
    vyrcore::threads::RegisterCurrentThreadAsMainThread();
    Totals totals;
    const auto previousHandler = vyrcore::debug::SetAssertHandler(
        [&](const vyrcore::debug::AssertReport& inReport)
        {
            ++totals.asserts;
            std::fprintf(stderr, "assertion: %s: %s\n", inReport.condition.c_str(),
                         inReport.message.c_str());
            return vyrcore::debug::AssertAction::kContinue;
        });

    vyrworkspace::workspace::OS_TopLevelWindow window;
    Board board;
    std::atomic<bool> stopMessengers{false};
    std::vector<std::thread> messengers;
    for (unsigned i = 0; i < 4; ++i)
        messengers.emplace_back([&, i] { RunMessenger(board, stopMessengers, 1000 + i); });

    std::mt19937 random(42);
    int completedRounds = 0, cancelledRounds = 0;
    constexpr int kRounds = 40;
    for (int round = 0; round < kRounds; ++round)
    {
        EntryGuard guard;
        std::vector<std::thread> workers;
        const auto batch = ManualBatchOperation::Make();
        vyrui::ui::UI_Ref<OrvoBatchProgressDialog> dialog(
            new OrvoBatchProgressDialog(&window, u"Stress", u"", Tarn::IBatchOperationRef(batch)));
        // The batch completes, or the user cancels, at a random moment within 30 ms.
        {
            const auto now = std::chrono::steady_clock::now();
            std::lock_guard lock(board.mutex);
            board.batch = batch;
            board.dialog = dialog.get();
            board.completeBatchAt = now + std::chrono::milliseconds(random() % 30);
            board.cancelAt = now + std::chrono::milliseconds(random() % 30);
        }
        for (unsigned w = 0; w < 3; ++w)
            workers.emplace_back([&, w, raw = dialog.get()]
                                 { RunWorker(raw, guard, board, totals, round * 10u + w); });
        const bool completed = dialog->BeginBatchOperation();
        completed ? ++completedRounds : ++cancelledRounds;
        // Workers may go on starting sub-operations until the dialog goes.
        std::this_thread::sleep_for(std::chrono::microseconds(random() % 3000));
        guard.Close();
        {
            std::lock_guard lock(board.mutex);
            board.dialog = nullptr;
        }
        dialog.reset();
        for (auto& worker : workers)
            worker.join();
        std::lock_guard lock(board.mutex);
        board.batch.reset();
        EXPECT_TRUE(board.pending.empty());
    }
    stopMessengers = true;
    for (auto& messenger : messengers)
        messenger.join();
    vyrcore::debug::SetAssertHandler(previousHandler);

    EXPECT_EQ(totals.asserts.load(), 0);
    EXPECT_EQ(totals.unearnedTrue.load(), 0);
    EXPECT_GE(totals.started.load(), 200);
    EXPECT_GT(totals.trueResults.load(), 0);
    EXPECT_EQ(completedRounds + cancelledRounds, kRounds);
    std::printf("%d calls, %d started, %d true, %d rounds completed, %d cancelled\n",
                totals.calls.load(), totals.started.load(), totals.trueResults.load(),
                completedRounds, cancelledRounds);
}
} // namespace
