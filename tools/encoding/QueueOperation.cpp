// The encoding queue's batch operation (QueueOperation.h): its worker, a sub-operation for each
// source that reports to the progress dialog, and the queue's title.
#include "QueueOperation.h"

#include <filesystem>
#include <future>
#include <memory>

#include "AppUtils.h"
#include "Escape.h"
#include "vyrcore/string.h"

namespace orvo::encoding
{
namespace
{
namespace fs = std::filesystem;

using Progressed = std::function<void(std::uint64_t inDone, std::uint64_t inTotal)>;

// How an encoding under the dialog reports: through its sub-operation's messages, a progress
// message each time the whole percentage moves (all the bar can show); and to inAlso (when
// set) at every step.
EncodeControl SubOperationControl(Tarn::BatchOperation::Progress& ioProgress, std::uint64_t inRate,
                                  Progressed inAlso)
{
    auto reported = std::make_shared<std::uint64_t>(0);
    return {[&ioProgress] { return ioProgress.IsCancelled(); },
            [&ioProgress](const SourceResult& inResult)
            {
                // The names are the sources' own: escaped, so that a name cannot drive the
                // terminal the dialog is drawn on, nor read in another order.
                ioProgress.ReportDescription(vyrcore::string::UTF8ToUTF16(
                    "Encoding " + EscapeControls(fs::path(inResult.source).filename().string()) +
                    " \u2192 " + EscapeControls(fs::path(inResult.output).filename().string())));
            },
            [&ioProgress, reported, inAlso](std::uint64_t inDone, std::uint64_t inTotal)
            {
                if (inAlso)
                    inAlso(inDone, inTotal);
                const std::uint64_t percent = inTotal == 0 ? 100 : inDone * 100 / inTotal;
                if (percent == *reported && inDone != inTotal)
                    return;
                *reported = percent;
                ioProgress.ReportProgress(
                    inTotal == 0 ? 1.0f
                                 : static_cast<float>(static_cast<double>(inDone) / inTotal));
            },
            inRate};
}
} // namespace

Tarn::IBatchOperationRef MakeQueueOperation(EncodingEngine& ioEngine,
                                            std::vector<std::string> inSources,
                                            QueueOperation& ioQueue)
{
    return Tarn::BatchOperation::Make(
        "queue",
        [&ioEngine, &ioQueue,
         sources = std::move(inSources)](Tarn::BatchOperation::Progress& ioBatch)
        {
            try
            {
                for (std::size_t index = 0; index < sources.size(); ++index)
                {
                    const std::string& source = sources[index];
                    if (ioBatch.IsCancelled())
                        break;
                    Progressed progressed;
                    if (ioQueue.progressed)
                    {
                        ioQueue.progressed(index, 0, 1);
                        progressed = [&ioQueue, index](std::uint64_t inDone, std::uint64_t inTotal)
                        { ioQueue.progressed(index, inDone, inTotal); };
                    }
                    // The promise goes with the sub-operation's work: a sub-operation that the
                    // dialog never starts (the queue was cancelled first) drops it unkept.
                    auto ended = std::make_shared<std::promise<void>>();
                    std::future<void> ran = ended->get_future();
                    Tarn::IBatchOperationRef encode = Tarn::BatchOperation::Make(
                        "encode",
                        [&, ended = std::move(ended)](Tarn::BatchOperation::Progress& ioEncode)
                        {
                            try
                            {
                                ioEngine.Run(
                                    source, SubOperationControl(ioEncode, ioQueue.rate, progressed),
                                    ioQueue.record);
                                ended->set_value();
                            }
                            catch (...)
                            {
                                ended->set_exception(std::current_exception());
                            }
                        });
                    const bool completed = ioQueue.dialog()->BeginSubOperationSync(encode);
                    // After a cancel the copy stops at its next chunk and removes its
                    // temporary file; its result says what it did. The last owner of the
                    // sub-operation waits for its thread.
                    encode = nullptr;
                    try
                    {
                        ran.get();
                    }
                    catch (const std::future_error&)
                    {
                        break; // never started, so nothing of this source was done
                    }
                    if (!completed)
                        break;
                }
            }
            catch (...)
            {
                ioQueue.failure = std::current_exception();
            }
            // The batch ends once every source it ran is recorded.
            try
            {
                ioEngine.WaitForResults();
            }
            catch (...)
            {
                if (!ioQueue.failure)
                    ioQueue.failure = std::current_exception();
            }
        });
}

vyrcore::UTF16String QueueTitle(std::size_t inCount)
{
    return Orvo::foundation::AppUtils::StringUtils::GetStringForN(
        static_cast<std::uint32_t>(inCount), u"Encoding @0 source", u"Encoding @0 sources", true);
}
} // namespace orvo::encoding
