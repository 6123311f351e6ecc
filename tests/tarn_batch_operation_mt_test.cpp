// Batch operations of the host: a real operation runs its work on a thread of its own and
// posts what it reports, then its completion, on its station.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "Tarn/BatchOperation.h"
#include "TestSupport.h"
#include "vyrcore/messaging.h"

namespace
{
using namespace std::chrono_literals;

// Keeps what arrives on one station, as text: "progress 0.5", "description x", "complete".
struct Recorder : vyrcore::messaging::Listener
{
    std::mutex mutex;
    std::condition_variable arrived;
    std::vector<std::string> messages;
    std::vector<std::thread::id> threads;
    std::function<void()> onComplete;

    // Runs on the thread that delivers the message, while the test waits on another, so the shared
    // vectors are touched under the mutex. A message of a kind not listed here is kept as an empty
    // text, which makes a comparison of the whole list fail.
    void ReceiveMessage(const vyrcore::messaging::StationID&,
                        const vyrcore::messaging::MessageRef& inMessage) override
    {
        std::string text;
        // std::to_string writes six decimals and the first four characters are kept: 0.5 becomes
        // "0.500000", then "0.50".
        if (const auto* p =
                dynamic_cast<const Tarn::UpdateOperationProgressMessage*>(inMessage.get()))
            text = "progress " + std::to_string(p->GetProgress()).substr(0, 4);
        else if (const auto* s = dynamic_cast<const Tarn::UpdateOperationSecondaryProgressMessage*>(
                     inMessage.get()))
            text = "secondary " + std::to_string(s->GetProgress()).substr(0, 4);
        else if (const auto* d =
                     dynamic_cast<const Tarn::UpdateOperationDescriptionMessage*>(inMessage.get()))
            text = "description " + orvo::test::U8(d->GetDescription());
        else if (inMessage->GetMessageID() == Tarn::OperationCompleteMessage::ID())
            text = "complete";
        {
            // The lock covers the two vectors alone. It is gone before onComplete runs, so the
            // callback may take its time or destroy the operation without blocking a waiting test.
            std::lock_guard lock(mutex);
            messages.push_back(text);
            threads.push_back(std::this_thread::get_id());
        }
        arrived.notify_all();
        // The waiting test is woken before this call, so WaitForComplete can return while
        // onComplete is still running.
        if (text == "complete" && onComplete)
            onComplete();
    }
    bool WaitForComplete()
    {
        std::unique_lock lock(mutex);
        // Completion has to be the newest message. The predicate also catches a completion that
        // arrived before the wait began; after ten seconds the answer is false.
        return arrived.wait_for(
            lock, 10s, [this] { return !messages.empty() && messages.back() == "complete"; });
    }
    // Listening ends here, while the mutex and vectors that ReceiveMessage uses still exist.
    ~Recorder() override { StopListening(); }
};

TEST(TarnBatchOperation, RunsItsWorkOnItsOwnThreadAndPostsWhatItReportsThenCompletion)
{
    // Holds the work in its loop until the test lets go. If Start ran the work on the calling
    // thread, the test would never reach the line that sets this.
    std::atomic<bool> mayFinish{false};
    const auto operation =
        Tarn::BatchOperation::Make("encode",
                                   [&](Tarn::BatchOperation::Progress& ioProgress)
                                   {
                                       ioProgress.ReportDescription(u"Encoding a.mov");
                                       ioProgress.ReportProgress(0.5f);
                                       ioProgress.ReportSecondaryProgress(0.25f);
                                       while (!mayFinish)
                                           std::this_thread::sleep_for(1ms);
                                       ioProgress.ReportProgress(1.0f);
                                   });
    Recorder recorder;
    // The listener is added before Start, or the first reports could be missed.
    vyrcore::messaging::AddListener(operation->GetStationID(), &recorder);
    operation->Start(); // returns while the work still waits
    operation->Start(); // a second Start runs nothing more
    mayFinish = true;
    ASSERT_TRUE(recorder.WaitForComplete());
    // The whole list is compared, so it shows the order, that completion comes last, and that the
    // second Start repeated nothing.
    EXPECT_EQ(recorder.messages,
              (std::vector<std::string>{"description Encoding a.mov", "progress 0.50",
                                        "secondary 0.25", "progress 1.00", "complete"}));
    for (const auto id : recorder.threads)
        EXPECT_NE(id, std::this_thread::get_id());
    // Two operations of the same name still have stations of their own; the second is never
    // started, so it needs no work function.
    EXPECT_NE(operation->GetStationID(),
              Tarn::BatchOperation::Make("encode", nullptr)->GetStationID());
}

TEST(TarnBatchOperation, CancelAsksTheWorkToStopWithoutWaitingForIt)
{
    std::atomic<bool> sawCancel{false};
    const auto operation =
        Tarn::BatchOperation::Make("long",
                                   [&](Tarn::BatchOperation::Progress& ioProgress)
                                   {
                                       // The loop is bounded, at ten seconds or a little more, so
                                       // the work ends even if the cancel never reaches it;
                                       // sawCancel then stays false.
                                       for (int i = 0; i < 10000 && !ioProgress.IsCancelled(); ++i)
                                           std::this_thread::sleep_for(1ms);
                                       sawCancel = ioProgress.IsCancelled();
                                   });
    Recorder recorder;
    vyrcore::messaging::AddListener(operation->GetStationID(), &recorder);
    operation->Start();
    operation->Cancel();
    // A cancelled operation still posts its completion, and sawCancel is stored before the work
    // returns.
    ASSERT_TRUE(recorder.WaitForComplete());
    EXPECT_TRUE(sawCancel);
}

TEST(TarnBatchOperation, LastHandleReleasedOnItsOwnThreadDoesNotWaitForItself)
{
    // Declared first and so destroyed last: the limit also covers the destructors of everything
    // below.
    orvo::test::Watchdog watchdog(20s, "an operation released on its own thread");
    std::atomic<bool> othersGone{false};
    // The handle sits behind a shared pointer so that the completion callback can clear the one
    // handle both sides see.
    auto holder = std::make_shared<Tarn::IBatchOperationRef>(
        Tarn::BatchOperation::Make("self",
                                   [&](Tarn::BatchOperation::Progress&)
                                   {
                                       while (!othersGone)
                                           std::this_thread::sleep_for(1ms);
                                   }));
    Recorder recorder;
    std::atomic<bool> released{false};
    recorder.onComplete = [holder, &released]
    {
        *holder = nullptr; // the last handle goes, on the operation's own thread
        released = true;
    };
    vyrcore::messaging::AddListener((*holder)->GetStationID(), &recorder);
    (*holder)->Start();
    // Gives up the test's share; the copy inside onComplete now keeps the handle alive. This must
    // come before othersGone lets the work end, or the release on the operation's thread might not
    // be the last one.
    holder.reset();
    othersGone = true;
    ASSERT_TRUE(recorder.WaitForComplete());
    // Completion is announced before onComplete runs, so the test waits here for the release
    // itself; the callback also writes to this local variable.
    while (!released)
        std::this_thread::sleep_for(1ms);
}
} // namespace
