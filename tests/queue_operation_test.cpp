// The queue's batch operation under the progress dialog: each source a sub-operation of the
// dialog, its result recorded once it ends, and a cancel that ends the queue wherever it lands.
#include <future>
#include <vector>

#include <gtest/gtest.h>

#include "EncodingEngine.h"
#include "OrvoBatchProgressDialog.h"
#include "QueueOperation.h"
#include "TestSupport.h"
#include "vyrcore/threads.h"
#include "vyrui/testing/vyrui.h"
#include "vyrworkspace/workspace.h"

namespace
{
using DialogRef = vyrui::ui::UI_Ref<Orvo::foundation::OrvoBatchProgressDialog>;

// A cancel that comes after the worker took up the first source but before that source's
// sub-operation started: the dialog never starts it, so it has no result to wait for.
TEST(QueueOperation, ACancelBeforeASourceStartsEndsTheQueueWithoutItsResult)
{
    orvo::test::Watchdog watchdog(std::chrono::seconds(30), "the cancelled queue");
    vyrcore::threads::RegisterCurrentThreadAsMainThread();
    const auto folder = orvo::test::MakeTempDir("media");
    orvo::test::WriteFileBytes(folder / "clip.mov", "a small source");
    orvo::encoding::EncodingEngine engine({"mp4", "Web", folder.string(), false}, nullptr);

    std::promise<void> reached, cancelled;
    std::future<void> workerReached = reached.get_future();
    std::shared_future<void> cancelSeen = cancelled.get_future().share();
    bool cancelSent = false;
    vyrui::ui::SetDialogPresenter(std::make_shared<vyrui::ui::HeadlessPresenter>(
        nullptr,
        [&](vyrui::ui::OS_Dialog& ioDialog)
        {
            if (cancelSent ||
                workerReached.wait_for(std::chrono::seconds(0)) != std::future_status::ready)
                return;
            cancelSent = true;
            ioDialog.DefaultCloseCancel();
            cancelled.set_value();
        }));

    std::vector<orvo::encoding::SourceResult> results;
    DialogRef dialog;
    orvo::encoding::QueueOperation queue{
        [&](orvo::encoding::SourceResult inResult) { results.push_back(std::move(inResult)); },
        [&dialog] { return dialog.get(); }, 0, nullptr,
        // The first source's start waits for the cancel, so that it lands in between.
        [&reached, cancelSeen](std::size_t inIndex, std::uint64_t inDone, std::uint64_t)
        {
            if (inIndex != 0 || inDone != 0)
                return;
            reached.set_value();
            cancelSeen.wait();
        }};
    Tarn::IBatchOperationRef batch =
        orvo::encoding::MakeQueueOperation(engine, {(folder / "clip.mov").string()}, queue);
    vyrworkspace::workspace::OS_TopLevelWindow window;
    dialog = new Orvo::foundation::OrvoBatchProgressDialog(&window, u"Encoding 1 source",
                                                           u"Starting", batch);
    EXPECT_FALSE(dialog->BeginBatchOperation());
    dialog = nullptr;
    batch = nullptr; // waits for the worker
    vyrui::ui::SetDialogPresenter(nullptr);
    EXPECT_FALSE(queue.failure);
    EXPECT_TRUE(results.empty());
    EXPECT_FALSE(std::filesystem::exists(folder / "clip.mp4"));
}
} // namespace
