// orvo-foundation queue: the main job, an encoding queue run end to end on the library.
//
// The sources go one after another through the EncodingEngine (tools/encoding), which names,
// "encodes" and places each output; a source that fails, fails alone, and the queue goes on and
// exits 1. Here:
// - The queue runs as one batch operation under the progress dialog: the operation's worker
//   takes the sources in order and encodes each as a sub-operation on a thread of its own,
//   which tells the dialog its progress and what it encodes. On a terminal the dialog is drawn
//   on standard error and q or Escape cancel; a signal (INT, TERM, HUP, PIPE, QUIT; not one the
//   tool was started with ignored) goes through the same cancel. A cancel stops the running
//   copy, removes its temporary file, starts no further source, logs the source as cancelled,
//   each source not started, and the cancel itself (also when it came between two sources or
//   as the last copy ended), and ends the log; the exit status is 3 after a key, 128 + n after
//   signal n. The dialog's batch line counts the files and the queue's bytes. --rate limits the
//   copy's speed. --no-dialog encodes the sources one by one without the dialog (progress as plain
//   lines; only a signal stops it).
// - What the engine notes (an output replaced, a poor preferred folder) goes to standard error.
// - The log records absolute paths, with control characters escaped.
// - Results go to standard output (a line per source, or one JSON document) once the run has
//   ended, so that they never break the dialog's drawing; progress and diagnostics go to
//   standard error.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <filesystem>
#include <functional>
#include <iostream>

#include <unistd.h>

#include "AppUtils.h"
#include "Commands.h"
#include "EncodingEngine.h"
#include "LogFile.h"
#include "OrvoBatchProgressDialog.h"
#include "QueueOperation.h"
#include "Tarn/BatchOperation.h"
#include "Tool.h"
#include "hubra/app.h"
#include "vyrcore/filesupport.h"
#include "vyrcore/string.h"
#include "vyrui/terminal.h"
#include "vyrworkspace/workspace.h"

namespace orvotool
{
namespace fdn = Orvo::foundation;
namespace su = Orvo::foundation::AppUtils::StringUtils;
namespace fs = std::filesystem;
using orvo::encoding::AbsolutePath;
using orvo::encoding::EncodeControl;
using orvo::encoding::EncodeOutcome;
using orvo::encoding::EncodingEngine;
using orvo::encoding::EscapeControls;
using orvo::encoding::SourceResult;

namespace
{
struct QueueOptions
{
    std::vector<std::string> sources;
    std::string ext = "mp4";
    std::string preset = "Web";
    std::string folder;
    bool dryRun = false;
    bool quiet = false;
    bool noDialog = false;
    std::string rateText;
    std::uint64_t rate = 0; // bytes per second; 0 without limit
};

bool Interrupted()
{
    return SignalScope::Received() != 0;
}

// The sample the queue runs on when no sources are given: a few small files of real bytes.
std::vector<std::string> MakeSample(const Output& inOut, bool inQuiet)
{
    const char* tmp = std::getenv("TMPDIR");
    std::string folder =
        std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/orvo-sample-XXXXXX";
    if (mkdtemp(folder.data()) == nullptr)
        Fail(std::string("cannot make a sample folder: ") + std::strerror(errno));
    struct SampleFile
    {
        const char* name;
        std::size_t size;
    };
    const SampleFile kSample[] = {
        {"Interview.mov", 640 * 1024}, {"B-Roll 01.mov", 320 * 1024}, {"Titles.mxf", 96 * 1024}};
    std::vector<std::string> sources;
    for (const auto& file : kSample)
    {
        const std::string path = folder + "/" + file.name;
        std::FILE* out = std::fopen(path.c_str(), "wb");
        if (out == nullptr)
            Fail("cannot write the sample file " + path);
        std::uint32_t state = 0x9E3779B9u ^ static_cast<std::uint32_t>(file.size);
        for (std::size_t i = 0; i < file.size; ++i)
        {
            state = state * 1664525u + 1013904223u;
            std::fputc(static_cast<int>(state >> 24), out);
        }
        if (std::fclose(out) != 0)
            Fail("cannot write the sample file " + path);
        sources.push_back(path);
    }
    if (!inQuiet)
        inOut.Note("no sources given: encoding the sample in " + EscapeControls(folder));
    return sources;
}

void ShowProgress(const std::string& inName, std::uint64_t inDone, std::uint64_t inTotal,
                  int& ioShown)
{
    const int percent = inTotal == 0 ? 100 : static_cast<int>(inDone * 100 / inTotal);
    // Whole quarters only, so that a log of the run stays short.
    const int quarter = percent / 25;
    if (quarter <= ioShown)
        return;
    ioShown = quarter;
    std::cerr << "  " << inName << ": " << quarter * 25 << "%\n" << std::flush;
}

nlohmann::json ToJson(const SourceResult& inResult)
{
    nlohmann::json record = {
        // JSON text is UTF-8: a name that is not is given as the text output shows it.
        {"source", vyrcore::string::IsValidUTF8(inResult.source) ? inResult.source
                                                                 : EscapeControls(inResult.source)},
        {"output", inResult.output.empty() ? nlohmann::json() : nlohmann::json(inResult.output)},
        {"outcome", orvo::encoding::OutcomeName(inResult.outcome)},
        {"bytes", inResult.bytes}};
    if (!inResult.error.empty() && inResult.outcome == EncodeOutcome::kFailed)
        record["error"] = inResult.error;
    return record;
}

// What the queue did, in a line: "2 files encoded from mov(2); 1 failed; cancelled; 1 not
// started".
UTF16String Summary(const std::vector<SourceResult>& inResults, bool inDryRun, bool inCancelled,
                    std::size_t inNotStarted)
{
    std::vector<UTF16String> formats; // the extensions of the sources encoded
    std::uint32_t failed = 0;
    bool cancelled = inCancelled;
    for (const auto& result : inResults)
    {
        if (result.outcome == EncodeOutcome::kEncoded || result.outcome == EncodeOutcome::kPlanned)
            formats.push_back(vyrcore::filesupport::File(U16(result.source)).GetExtension(true));
        failed += result.outcome == EncodeOutcome::kFailed ? 1 : 0;
        cancelled = cancelled || result.outcome == EncodeOutcome::kCancelled;
    }
    const auto count = static_cast<std::uint32_t>(formats.size());
    return (inDryRun ? su::GetStringForN(count, u"@0 file to encode", u"@0 files to encode", true)
                     : su::GetStringForN(count, u"@0 file encoded", u"@0 files encoded", true)) +
           (formats.empty() ? UTF16String() : u" from " + su::GetSummaryString(formats)) +
           (failed == 0 ? UTF16String()
                        : u"; " + su::GetStringForN(failed, u"@0 failed", u"@0 failed", true)) +
           (cancelled ? UTF16String(u"; cancelled") : UTF16String()) +
           (inNotStarted == 0
                ? UTF16String()
                : u"; " + su::GetStringForN(static_cast<std::uint32_t>(inNotStarted),
                                            u"@0 not started", u"@0 not started", true));
}

// The library for the queue: everything for an encoding, or a look for a dry run.
class QueueSession
{
public:
    explicit QueueSession(bool inDryRun)
    {
        if (inDryRun)
            mLook.emplace();
        else
            mSession.emplace();
    }

private:
    std::optional<LibraryLook> mLook;
    std::optional<LibrarySession> mSession;
};

using RecordResult = std::function<void(SourceResult)>;

// The sources one after another on this thread, without the dialog: progress as plain lines
// on standard error unless quiet; a signal stops the copy.
void RunOneByOne(const Output& inOut, EncodingEngine& ioEngine,
                 const std::vector<std::string>& inSources, const QueueOptions& inOptions,
                 const RecordResult& inRecord)
{
    for (const std::string& source : inSources)
    {
        if (Interrupted())
            break;
        int shown = 0;
        const std::string name = EscapeControls(fs::path(source).filename().string());
        EncodeControl control{Interrupted, nullptr, nullptr, inOptions.rate};
        if (!inOptions.quiet)
        {
            control.started = [&inOut](const SourceResult& inResult)
            { inOut.Note("encoding " + EscapeControls(inResult.source)); };
            control.progressed = [&](std::uint64_t inDone, std::uint64_t inTotal)
            { ShowProgress(name, inDone, inTotal, shown); };
        }
        ioEngine.Run(source, control, inRecord);
    }
    ioEngine.WaitForResults();
}

// Shows the dialog through another presenter and turns a signal the tool caught into the
// user's cancel, exactly as a key does: DefaultCloseCancel on the main thread.
class CancelOnSignal final : public vyrui::ui::DialogPresenter
{
public:
    explicit CancelOnSignal(std::shared_ptr<vyrui::ui::DialogPresenter> inShown)
        : mShown(std::move(inShown))
    {
    }
    void DialogShown(vyrui::ui::OS_Dialog& ioDialog) override { mShown->DialogShown(ioDialog); }
    void DialogUpdate(vyrui::ui::OS_Dialog& ioDialog) override
    {
        mShown->DialogUpdate(ioDialog);
        if (Interrupted() && !ioDialog.IsClosed())
            ioDialog.DefaultCloseCancel();
    }
    void DialogHidden(vyrui::ui::OS_Dialog& ioDialog) noexcept override
    {
        mShown->DialogHidden(ioDialog);
    }
    void WaitForWork(vyrui::ui::OS_Dialog& ioDialog, vyrcore::threads::AsyncExecutor& ioExecutor,
                     int inTimeoutMs) override
    {
        mShown->WaitForWork(ioDialog, ioExecutor, inTimeoutMs);
    }

private:
    std::shared_ptr<vyrui::ui::DialogPresenter> mShown;
};

// The size of each source (0 for one that cannot be looked at), for the batch line.
std::vector<std::uint64_t> SourceSizes(const std::vector<std::string>& inSources)
{
    std::vector<std::uint64_t> sizes;
    for (const std::string& source : inSources)
    {
        std::error_code error;
        const auto size = fs::is_regular_file(source, error) ? fs::file_size(source, error) : 0;
        sizes.push_back(error ? 0 : size);
    }
    return sizes;
}

// The sources as one batch operation under the progress dialog (see the top of the file).
// True when the queue was cancelled (a key or a signal).
bool RunUnderDialog(EncodingEngine& ioEngine, const std::vector<std::string>& inSources,
                    const QueueOptions& inOptions, const RecordResult& inRecord)
{
    std::shared_ptr<vyrui::ui::DialogPresenter> shown;
    std::shared_ptr<vyrui::ui::TerminalPresenter> terminal;
    if (inOptions.quiet)
        shown = std::make_shared<vyrui::ui::HeadlessPresenter>();
    else
        shown = terminal =
            std::make_shared<vyrui::ui::TerminalPresenter>(STDERR_FILENO, STDIN_FILENO);
    vyrui::ui::SetDialogPresenter(std::make_shared<CancelOnSignal>(shown));

    // The batch line: which file of how many, and how much of all the queue's bytes is done
    // (of the files' count where the sources hold no bytes).
    const std::vector<std::uint64_t> sizes = SourceSizes(inSources);
    std::vector<std::uint64_t> before; // the bytes of the sources before each
    std::uint64_t queueBytes = 0;
    for (const std::uint64_t size : sizes)
    {
        before.push_back(queueBytes);
        queueBytes += size;
    }
    const auto tell =
        [&, terminal](std::size_t inIndex, std::uint64_t inDone, std::uint64_t inTotal)
    {
        if (!terminal || inIndex >= inSources.size())
            return;
        const double file = inTotal == 0 ? 1.0 : static_cast<double>(inDone) / inTotal;
        const double fraction =
            queueBytes == 0
                ? (static_cast<double>(inIndex) + file) / static_cast<double>(inSources.size())
                : static_cast<double>(before[inIndex] + inDone) / static_cast<double>(queueBytes);
        terminal->SetBatchStatus(inIndex + 1, inSources.size(), fraction);
    };

    vyrui::ui::UI_Ref<fdn::OrvoBatchProgressDialog> dialog;
    orvo::encoding::QueueOperation queue{inRecord, [&dialog] { return dialog.get(); },
                                         inOptions.rate, nullptr, tell};
    Tarn::IBatchOperationRef batch = orvo::encoding::MakeQueueOperation(ioEngine, inSources, queue);
    auto* window = hubra::app::App::GetApp()->GetWorkspace()->GetMainTopLevelWindow();
    dialog = new fdn::OrvoBatchProgressDialog(window, orvo::encoding::QueueTitle(inSources.size()),
                                              u"Starting", batch);
    const bool completed = dialog->BeginBatchOperation();
    dialog = nullptr;
    batch = nullptr; // waits for the worker, which may still end a cancelled encoding
    vyrui::ui::SetDialogPresenter(nullptr);
    if (queue.failure)
        std::rethrow_exception(queue.failure);
    return !completed;
}

int RunQueue(const Output& inOut, const QueueOptions& inOptions)
{
    SignalScope signals;
    // First, so that nothing is made when the library cannot start.
    QueueSession session(inOptions.dryRun);
    std::vector<std::string> sources = inOptions.sources;
    if (sources.empty())
        sources = MakeSample(inOut, inOptions.quiet);
    if (!inOptions.folder.empty() && !inOptions.dryRun)
    {
        std::error_code error;
        fs::create_directories(inOptions.folder, error);
        if (error)
            Fail("cannot use the output folder " + inOptions.folder + ": " + error.message());
    }

    fdn::LogFile* log = inOptions.dryRun ? nullptr : fdn::LogFile::GetInstance();
    const auto writeLog = [&](const std::string& inText, std::uint32_t inWhere)
    {
        if (log != nullptr)
            log->WriteToLog(U16(EscapeControls(inText)), true, inWhere);
    };
    constexpr std::uint32_t kLog = fdn::kWriteWhereLog;
    constexpr std::uint32_t kBoth = fdn::kWriteWhereLog | fdn::kWriteWhereErrorLog;
    writeLog("Queue started: " +
                 U8(su::GetStringForN(static_cast<std::uint32_t>(sources.size()), u"@0 source",
                                      u"@0 sources", true)) +
                 ", preset " + inOptions.preset,
             kLog);

    // Before the engine, which may still hand results on as it goes.
    std::vector<SourceResult> results;
    EncodingEngine engine({inOptions.ext, inOptions.preset, inOptions.folder, inOptions.dryRun},
                          [&inOut](const std::string& inNote) { inOut.Note(inNote); });
    // Called with each source's result once its output is durable, in order, on the engine's
    // thread; one at a time.
    const auto record = [&](SourceResult inResult)
    {
        if (const auto line = orvo::encoding::LogLineOf(inResult); !line.text.empty())
            writeLog(line.text, line.alsoErrorLog ? kBoth : kLog);
        results.push_back(std::move(inResult));
    };
    bool cancelled = false;
    if (inOptions.dryRun || inOptions.noDialog)
        RunOneByOne(inOut, engine, sources, inOptions, record);
    else
        cancelled = RunUnderDialog(engine, sources, inOptions, record);
    // A signal that came between two sources, or as the last copy ended, cancelled the queue
    // as well, though no copy saw it.
    cancelled = cancelled || Interrupted();
    const bool cancelledByKey = cancelled && !Interrupted();
    // Each source gives one result, in order, so the rest were never started.
    std::vector<std::string> notStarted;
    for (std::size_t i = results.size(); i < sources.size(); ++i)
        notStarted.push_back(vyrcore::string::IsValidUTF8(sources[i])
                                 ? AbsolutePath(sources[i])
                                 : EscapeControls(AbsolutePath(sources[i])));
    if (cancelled)
    {
        for (const std::string& source : notStarted)
            writeLog("Encoding of " + source + " not started: the queue was cancelled", kBoth);
        writeLog(Interrupted()
                     ? "Queue cancelled by signal " + std::to_string(SignalScope::Received()) +
                           " (SIG" + sigabbrev_np(SignalScope::Received()) + ")"
                     : std::string("Queue cancelled"),
                 kBoth);
    }
    // The dialog's arrow, in ASCII where the locale is not UTF-8, as the dialog writes it.
    const std::string arrow = vyrui::ui::LocaleIsUTF8() ? " \u2192 " : " -> ";
    for (const SourceResult& result : results)
    {
        if (result.outcome == EncodeOutcome::kFailed)
            inOut.Note(EscapeControls(result.source + ": " + result.error));
        else if (!inOut.json && result.outcome != EncodeOutcome::kCancelled)
            std::cout << EscapeControls(result.source + arrow + result.output) << "\n";
    }

    const std::string summary =
        U8(Summary(results, inOptions.dryRun, cancelled, notStarted.size()));
    writeLog(summary, kLog);
    std::string logPath;
    if (log != nullptr)
    {
        log->WriteFooter(fdn::kWriteWhereLog);
        logPath = U8(log->GetLogFilePath());
        fdn::LogFile::Terminate();
    }
    nlohmann::json records = nlohmann::json::array();
    for (const auto& result : results)
        records.push_back(ToJson(result));
    if (inOut.json)
        inOut.Emit({{"sources", records},
                    {"notStarted", notStarted},
                    {"summary", summary},
                    {"log", logPath.empty() ? nlohmann::json() : nlohmann::json(logPath)}},
                   "");
    else
        std::cout << summary << "\n";
    if (!inOptions.quiet && !logPath.empty())
        inOut.Note("log: " + logPath);
    const bool failed = std::any_of(results.begin(), results.end(),
                                    [](const SourceResult& r) {
                                        return r.outcome == EncodeOutcome::kFailed ||
                                               r.outcome == EncodeOutcome::kCancelled;
                                    });
    return cancelledByKey ? kExitCancelled : failed ? kExitFailure : 0;
}
} // namespace

void AddQueueCommand(Cli& ioCli)
{
    auto queue = std::make_shared<QueueOptions>();
    CLI::App* command = ioCli.AddCommand(
        ioCli.Root(), "queue",
        "Encode source files, each into an output named by the library (on a sample it makes "
        "itself when none are given)",
        "  orvo-foundation queue interview.mov b-roll.mov\n"
        "  orvo-foundation queue --dry-run *.mov --folder /media/out\n"
        "  orvo-foundation queue clip.mov --ext mov --preset Archive --quiet --json\n");
    command->add_option("SOURCE", queue->sources, "Source files to encode");
    command->add_option("--ext", queue->ext, "Extension of the output format")
        ->capture_default_str();
    command->add_option("--preset", queue->preset, "Name of the encoding preset")
        ->capture_default_str();
    command->add_option("--folder", queue->folder,
                        "Folder for the outputs (default: the preferences, else next to each "
                        "source)");
    command->add_flag("--dry-run", queue->dryRun,
                      "Print the names the queue would write, in order, and touch nothing");
    command->add_flag("--quiet", queue->quiet, "No progress, only results and problems");
    command
        ->add_option("--rate", queue->rateText,
                     "Copy at most BYTES_PER_S bytes a second (a slow encoding, to watch)")
        ->type_name("BYTES_PER_S");
    command->add_flag("--no-dialog", queue->noDialog,
                      "Encode without the progress dialog: progress as plain lines, no cancel "
                      "key (a signal still stops the queue)");
    ioCli.OnRunWithStatus(
        command,
        [queue]
        {
            // A source whose name is not UTF-8 fails alone, with its reason (the engine).
            CheckUTF8("--ext", queue->ext);
            CheckUTF8("--preset", queue->preset);
            CheckUTF8("--folder", queue->folder);
            CheckExtension("--ext", queue->ext);
            if (queue->dryRun && queue->sources.empty())
                UsageError("--dry-run needs the sources to plan");
            if (!queue->rateText.empty())
            {
                const auto rate = ParseDecimalUInt(queue->rateText);
                if (!rate || *rate == 0)
                    UsageError("--rate needs a whole number of bytes per second above 0, not '" +
                               queue->rateText + "'");
                queue->rate = *rate;
            }
        },
        [queue](const Output& inOut) { return RunQueue(inOut, *queue); });
}
} // namespace orvotool
