// orvo-foundation queue: the main job, an encoding queue run end to end on the library.
//
// For each source the OutputNamer chooses the output path (the library's choice under the
// user's preferences, with the preset's name when they ask for it) and reserves it; the tool
// "encodes" (copies the source's bytes in chunks, so progress is real) into a hidden temporary
// file beside the output and moves the finished file into place.
//
// What is promised:
// - No output overwrites a file by accident: with numbering on, the final name is taken
//   exclusively (renameat2 with RENAME_NOREPLACE), and when another process took it meanwhile
//   the next free name is chosen by the same numbering. Only with "IncrementOutputFilePath"
//   off, where the user asked for fixed names, does an output replace an older file (said on
//   standard error), and never the source itself nor an output this queue wrote.
// - A source that cannot be read, or whose output cannot be written, fails alone; the queue
//   goes on and exits 1.
// - The queue runs as one batch operation under the progress dialog: the operation's worker
//   takes the sources in order and encodes each as a sub-operation on a thread of its own,
//   which tells the dialog its progress and what it encodes. On a terminal the dialog is drawn
//   on standard error and q or Escape cancel; a signal (INT, TERM, HUP, PIPE) goes through the
//   same cancel. A cancel stops the running copy, removes its temporary file, starts no further
//   source, logs the source as cancelled and ends the log; the exit status is 3 after a key,
//   128 + n after signal n. --rate limits the copy's speed. --no-dialog encodes the sources
//   one by one without the dialog (progress as plain lines; only a signal stops it).
// - The temporary file is named after its process and locked while it is written, so a run
//   in the same folder removes one that a killed run left behind, and only such a one.
// - The log records absolute paths, with control characters escaped.
// - Results go to standard output (a line per source, or one JSON document) once the run has
//   ended, so that they never break the dialog's drawing; progress and diagnostics go to
//   standard error.
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <exception>
#include <filesystem>
#include <functional>
#include <future>
#include <iostream>
#include <map>
#include <set>
#include <thread>

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "AppUtils.h"
#include "LogFile.h"
#include "OrvoBatchProgressDialog.h"
#include "OrvoVersion.h"
#include "OutputNames.h"
#include "Preferences.h"
#include "Tarn/BatchOperation.h"
#include "Tool.h"
#include "hubra/app.h"
#include "vyrcore/fileio.h"
#include "vyrcore/filesupport.h"
#include "vyrui/terminal.h"
#include "vyrworkspace/workspace.h"

namespace orvotool
{
namespace fdn = Orvo::foundation;
namespace su = Orvo::foundation::AppUtils::StringUtils;
namespace fs = std::filesystem;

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

constexpr std::size_t kChunkSize = 64 * 1024;
constexpr const char* kTempPrefix = ".orvo-encoding-";
constexpr const char* kCancelled = "cancelled";

bool Interrupted()
{
    return SignalScope::Received() != 0;
}

std::string SystemReason(int inErrno)
{
    return std::strerror(inErrno);
}

// The sample the queue runs on when no sources are given: a few small files of real bytes.
std::vector<std::string> MakeSample(const Output& inOut, bool inQuiet)
{
    const char* tmp = std::getenv("TMPDIR");
    std::string folder =
        std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/orvo-sample-XXXXXX";
    if (mkdtemp(folder.data()) == nullptr)
        Fail("cannot make a sample folder: " + SystemReason(errno));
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

// The permissions a new file gets from the process's file-creation mask. Read while the
// process has one thread, since reading the mask means setting it.
mode_t NewFileMode()
{
    const mode_t mask = umask(0);
    umask(mask);
    return 0666 & ~mask;
}

// Removes the temporary files in inFolder that a run killed while encoding left behind: those
// no process holds locked and whose process is gone.
void RemoveAbandonedTemporaries(const std::string& inFolder)
{
    DIR* folder = opendir(inFolder.c_str());
    if (folder == nullptr)
        return;
    const std::size_t prefixLength = std::strlen(kTempPrefix);
    while (const dirent* entry = readdir(folder))
    {
        const std::string name = entry->d_name;
        if (name.compare(0, prefixLength, kTempPrefix) != 0)
            continue;
        const long owner = std::strtol(name.c_str() + prefixLength, nullptr, 10);
        if (owner <= 0 || kill(static_cast<pid_t>(owner), 0) == 0 || errno != ESRCH)
            continue;
        const int fd = openat(dirfd(folder), name.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0)
            continue;
        struct stat opened, named;
        if (flock(fd, LOCK_EX | LOCK_NB) == 0 && fstat(fd, &opened) == 0 &&
            fstatat(dirfd(folder), name.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 &&
            opened.st_dev == named.st_dev && opened.st_ino == named.st_ino)
            unlinkat(dirfd(folder), name.c_str(), 0);
        close(fd);
    }
    closedir(folder);
}

// A hidden file beside the output that receives the encoding, locked by this process for as
// long as it exists under its temporary name. Removed on destruction unless placed.
class TemporaryOutput
{
public:
    TemporaryOutput(const std::string& inFolder, mode_t inMode, std::string& outError)
    {
        std::string path = inFolder + "/" + kTempPrefix + std::to_string(getpid()) + "-XXXXXX";
        mFd = vyrcore::fileio::UniqueFD(mkostemp(path.data(), O_CLOEXEC));
        if (!mFd)
        {
            outError = "cannot write in " + inFolder + ": " + SystemReason(errno);
            return;
        }
        mPath = path;
        if (flock(mFd.Get(), LOCK_EX) != 0 || fchmod(mFd.Get(), inMode) != 0)
            outError = "cannot prepare the output: " + SystemReason(errno);
    }
    ~TemporaryOutput()
    {
        // Removed while still locked, so that no other run can take it for abandoned.
        if (!mPath.empty())
            unlink(mPath.c_str());
    }
    TemporaryOutput(const TemporaryOutput&) = delete;
    TemporaryOutput& operator=(const TemporaryOutput&) = delete;

    int Fd() const { return mFd.Get(); }
    // Moves the file to inTarget. Without inMayReplace an existing file stops it (false with
    // errno EEXIST).
    bool Place(const std::string& inTarget, bool inMayReplace)
    {
        const bool placed = inMayReplace ? std::rename(mPath.c_str(), inTarget.c_str()) == 0
                                         : renameat2(AT_FDCWD, mPath.c_str(), AT_FDCWD,
                                                     inTarget.c_str(), RENAME_NOREPLACE) == 0;
        if (placed)
            mPath.clear();
        return placed;
    }

private:
    vyrcore::fileio::UniqueFD mFd;
    std::string mPath;
};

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

struct SourceResult
{
    std::string source;
    std::string output;  // "" when none was chosen
    std::string outcome; // encoded, planned, failed, cancelled
    std::uint64_t bytes = 0;
    std::string error;
};

// What an encoding tells while it runs, and how it learns that it must stop.
struct EncodeControl
{
    std::function<bool()> stopped;                    // looked at between chunks
    std::function<void(const SourceResult&)> started; // the copy begins; source and output known
    std::function<void(std::uint64_t inDone, std::uint64_t inTotal)> progressed;
    std::uint64_t rate = 0; // bytes per second; 0 without limit
};

// Copies the open source into inOut in chunks and flushes it; "" or the reason it failed
// (kCancelled when inControl said stop). With a rate, each chunk waits for its time, in short
// steps so that a stop is seen at once.
std::string Copy(int inSource, std::uint64_t inSize, int inOut, const EncodeControl& inControl)
{
    using Clock = std::chrono::steady_clock;
    const Clock::time_point start = Clock::now();
    std::uint64_t done = 0;
    std::vector<char> buffer(kChunkSize);
    while (!inControl.stopped())
    {
        if (inControl.rate != 0)
        {
            const auto due =
                start + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(
                            static_cast<double>(done) / inControl.rate));
            const auto now = Clock::now();
            if (now < due)
            {
                std::this_thread::sleep_for(
                    std::min<Clock::duration>(due - now, std::chrono::milliseconds(20)));
                continue;
            }
        }
        const ssize_t got = read(inSource, buffer.data(), buffer.size());
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return "cannot read the source: " + SystemReason(errno);
        if (got == 0)
            return fsync(inOut) == 0 ? std::string()
                                     : "cannot flush the output: " + SystemReason(errno);
        if (const int err =
                vyrcore::fileio::WriteAll(inOut, buffer.data(), static_cast<std::size_t>(got)))
            return "cannot write the output: " + SystemReason(err);
        done += static_cast<std::uint64_t>(got);
        if (inControl.progressed)
            inControl.progressed(done, inSize);
    }
    return kCancelled;
}

// "" when inPath can be a file's path on its file system, else why not.
std::string NameTooLong(const std::string& inPath)
{
    const fs::path path(inPath);
    std::string folder = path.parent_path().string();
    while (!folder.empty() && access(folder.c_str(), F_OK) != 0)
        folder = fs::path(folder).parent_path().string();
    const long limit = folder.empty() ? -1 : pathconf(folder.c_str(), _PC_NAME_MAX);
    const std::size_t nameMax = limit > 0 ? static_cast<std::size_t>(limit) : NAME_MAX;
    const std::size_t length = path.filename().string().size();
    if (length > nameMax)
        return "the output name is too long for its file system (" + std::to_string(length) +
               " bytes, at most " + std::to_string(nameMax) + ")";
    if (inPath.size() >= PATH_MAX)
        return "the output path is too long (" + std::to_string(inPath.size()) + " bytes)";
    return {};
}

class Queue
{
public:
    Queue(const Output& inOut, const QueueOptions& inOptions)
        : mOut(inOut), mOptions(inOptions), mOutputMode(NewFileMode()),
          mPreset(Jobhub::CreatePreset(U16(inOptions.preset))), mNamer(inOptions.dryRun)
    {
        if (const std::string warning = mNamer.PreferredFolderWarning(); !warning.empty())
            mOut.Note(EscapeControls(warning));
    }

    SourceResult Run(const std::string& inSource, const EncodeControl& inControl)
    {
        SourceResult result{AbsolutePath(inSource), {}, "failed", 0, {}};
        result.error = Encode(result, inControl);
        // An encoding leaves its output on disk, where the next names are tested; a plan keeps
        // the planned output reserved instead, and nothing else, exactly as the disk would be.
        mNamer.ReleaseAll(mOptions.dryRun && result.error.empty() ? U16(result.output)
                                                                  : UTF16String());
        if (result.error == kCancelled)
            result.outcome = kCancelled;
        else if (result.error.empty())
            result.outcome = mOptions.dryRun ? "planned" : "encoded";
        return result;
    }

private:
    // Encodes (or plans) one source; "" or why it failed.
    std::string Encode(SourceResult& ioResult, const EncodeControl& inControl)
    {
        // Without blocking, so that a pipe in the source's place cannot hold the queue in
        // open(); reads of a regular file are not affected.
        const vyrcore::fileio::UniqueFD source(
            open(ioResult.source.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
        if (!source)
            return "cannot read the source: " + SystemReason(errno);
        struct stat sourceInfo;
        if (fstat(source.Get(), &sourceInfo) != 0 || !S_ISREG(sourceInfo.st_mode))
            return "cannot read the source: not a regular file";
        ioResult.bytes = static_cast<std::uint64_t>(sourceInfo.st_size);

        const OutputRequest request{
            U16(ioResult.source), U16(mOptions.ext), U16(mOptions.folder), {}, {}, {}, mPreset};
        std::string error;
        PlannedOutput planned = mNamer.Choose(request, error);
        if (planned.path.empty())
            return error;
        ioResult.output = AbsolutePath(U8(planned.path));
        if (std::string why = CheckTarget(ioResult.output, sourceInfo); !why.empty())
            return why;
        if (mOptions.dryRun)
            return Claim(ioResult);

        const std::string folder = fs::path(ioResult.output).parent_path().string();
        if (mCleanedFolders.insert(folder).second)
            RemoveAbandonedTemporaries(folder);
        TemporaryOutput temp(folder, mOutputMode, error);
        if (!error.empty())
            return error;
        if (inControl.started)
            inControl.started(ioResult);
        error = Copy(source.Get(), ioResult.bytes, temp.Fd(), inControl);
        if (!error.empty())
            return error;
        if (mNamer.Numbering() || !fs::exists(fs::symlink_status(ioResult.output)))
        {
            // Taken exclusively: a file that appeared since the name was chosen is never
            // replaced, the next free name is taken instead.
            while (!temp.Place(ioResult.output, false))
            {
                if (errno != EEXIST)
                    return "cannot move the output into place: " + SystemReason(errno);
                if (!mNamer.Numbering() || !mNamer.Next(request, planned, error))
                    return error.empty()
                               ? "the output " + ioResult.output + " appeared while it was written"
                               : error;
                ioResult.output = AbsolutePath(U8(planned.path));
                if (std::string why = NameTooLong(ioResult.output); !why.empty())
                    return why;
            }
        }
        else
        {
            mOut.Note("replacing " + EscapeControls(ioResult.output));
            if (!temp.Place(ioResult.output, true))
                return "cannot move the output into place: " + SystemReason(errno);
        }
        return Claim(ioResult);
    }

    // Why the output may not be written for this source, or "".
    std::string CheckTarget(const std::string& inOutput, const struct stat& inSource) const
    {
        if (std::string why = NameTooLong(inOutput); !why.empty())
            return why;
        if (const auto earlier = mWritten.find(inOutput); earlier != mWritten.end())
            return "the output " + inOutput + (mOptions.dryRun ? " is planned" : " was written") +
                   " from " + earlier->second + " earlier in this queue";
        struct stat output;
        if (stat(inOutput.c_str(), &output) == 0 && output.st_dev == inSource.st_dev &&
            output.st_ino == inSource.st_ino)
            return "the output " + inOutput +
                   " is the source itself (\"IncrementOutputFilePath\" is off, so names are "
                   "not numbered)";
        return {};
    }

    std::string Claim(const SourceResult& inResult)
    {
        mWritten.emplace(inResult.output, inResult.source);
        return {};
    }

    const Output& mOut;
    const QueueOptions& mOptions;
    const mode_t mOutputMode;
    const Jobhub::IPresetRef mPreset;
    OutputNamer mNamer;
    std::set<std::string> mCleanedFolders;
    std::map<std::string, std::string> mWritten; // output -> its source
};

nlohmann::json ToJson(const SourceResult& inResult)
{
    nlohmann::json record = {
        {"source", inResult.source},
        {"output", inResult.output.empty() ? nlohmann::json() : nlohmann::json(inResult.output)},
        {"outcome", inResult.outcome},
        {"bytes", inResult.bytes}};
    if (!inResult.error.empty() && inResult.outcome == "failed")
        record["error"] = inResult.error;
    return record;
}

UTF16String Summary(const std::vector<SourceResult>& inResults, bool inDryRun)
{
    std::vector<UTF16String> formats; // the extensions of the sources encoded
    std::uint32_t failed = 0;
    bool cancelled = false;
    for (const auto& result : inResults)
    {
        if (result.error.empty())
            formats.push_back(vyrcore::filesupport::File(U16(result.source)).GetExtension(true));
        failed += result.outcome == "failed" ? 1 : 0;
        cancelled = cancelled || result.outcome == kCancelled;
    }
    const auto count = static_cast<std::uint32_t>(formats.size());
    return (inDryRun ? su::GetStringForN(count, u"@0 file to encode", u"@0 files to encode", true)
                     : su::GetStringForN(count, u"@0 file encoded", u"@0 files encoded", true)) +
           (formats.empty() ? UTF16String() : u" from " + su::GetSummaryString(formats)) +
           (failed == 0 ? UTF16String()
                        : u"; " + su::GetStringForN(failed, u"@0 failed", u"@0 failed", true)) +
           (cancelled ? UTF16String(u"; cancelled") : UTF16String());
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
void RunOneByOne(const Output& inOut, Queue& ioQueue, const std::vector<std::string>& inSources,
                 const QueueOptions& inOptions, const RecordResult& inRecord)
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
        inRecord(ioQueue.Run(source, control));
    }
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

private:
    std::shared_ptr<vyrui::ui::DialogPresenter> mShown;
};

// How an encoding under the dialog reports: through its sub-operation's messages, a progress
// message each time the whole percentage moves (all the bar can show).
EncodeControl SubOperationControl(Tarn::BatchOperation::Progress& ioProgress, std::uint64_t inRate)
{
    auto reported = std::make_shared<std::uint64_t>(0);
    return {[&ioProgress] { return ioProgress.IsCancelled(); },
            [&ioProgress](const SourceResult& inResult)
            {
                ioProgress.ReportDescription(
                    U16("Encoding " + fs::path(inResult.source).filename().string() + " \u2192 " +
                        fs::path(inResult.output).filename().string()));
            },
            [&ioProgress, reported](std::uint64_t inDone, std::uint64_t inTotal)
            {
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

// The sources as one batch operation under the progress dialog (see the top of the file).
// True when the user cancelled with a key.
bool RunUnderDialog(Queue& ioQueue, const std::vector<std::string>& inSources,
                    const QueueOptions& inOptions, const RecordResult& inRecord)
{
    std::shared_ptr<vyrui::ui::DialogPresenter> shown;
    if (inOptions.quiet)
        shown = std::make_shared<vyrui::ui::HeadlessPresenter>();
    else
        shown = std::make_shared<vyrui::ui::TerminalPresenter>(STDERR_FILENO, STDIN_FILENO);
    vyrui::ui::SetDialogPresenter(std::make_shared<CancelOnSignal>(shown));

    vyrui::ui::UI_Ref<fdn::OrvoBatchProgressDialog> dialog;
    std::exception_ptr failure;
    Tarn::IBatchOperationRef batch = Tarn::BatchOperation::Make(
        "queue",
        [&](Tarn::BatchOperation::Progress& ioBatch)
        {
            try
            {
                for (const std::string& source : inSources)
                {
                    if (ioBatch.IsCancelled())
                        break;
                    std::promise<SourceResult> ended;
                    std::future<SourceResult> result = ended.get_future();
                    const auto encode = Tarn::BatchOperation::Make(
                        "encode",
                        [&](Tarn::BatchOperation::Progress& ioEncode)
                        {
                            try
                            {
                                ended.set_value(ioQueue.Run(
                                    source, SubOperationControl(ioEncode, inOptions.rate)));
                            }
                            catch (...)
                            {
                                ended.set_exception(std::current_exception());
                            }
                        });
                    const bool completed = dialog->BeginSubOperationSync(encode);
                    // After a cancel the copy stops at its next chunk and removes its
                    // temporary file; its result says what it did.
                    inRecord(result.get());
                    if (!completed)
                        break;
                }
            }
            catch (...)
            {
                failure = std::current_exception();
            }
        });
    auto* window = hubra::app::App::GetApp()->GetWorkspace()->GetMainTopLevelWindow();
    dialog = new fdn::OrvoBatchProgressDialog(
        window,
        su::GetStringForN(static_cast<std::uint32_t>(inSources.size()), u"Encoding @0 source",
                          u"Encoding @0 sources", true),
        u"Starting", batch);
    const bool completed = dialog->BeginBatchOperation();
    dialog = nullptr;
    batch = nullptr; // waits for the worker, which may still end a cancelled encoding
    vyrui::ui::SetDialogPresenter(nullptr);
    if (failure)
        std::rethrow_exception(failure);
    return !completed && !Interrupted();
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
            Fail("cannot use the output folder " + EscapeControls(inOptions.folder) + ": " +
                 error.message());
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

    Queue queue(inOut, inOptions);
    std::vector<SourceResult> results;
    // Called as each source ends, on the thread that ran it; the queue runs one at a time.
    const auto record = [&](SourceResult inResult)
    {
        if (inResult.outcome == "encoded")
            writeLog("Encoded " + inResult.source + " to " + inResult.output, kLog);
        else if (inResult.outcome == kCancelled)
            writeLog("Encoding of " + inResult.source + " " + kCancelled, kBoth);
        else if (inResult.outcome != "planned")
            writeLog("Encoding of " + inResult.source + " failed: " + inResult.error, kBoth);
        results.push_back(std::move(inResult));
    };
    const bool cancelledByKey = inOptions.dryRun || inOptions.noDialog
                                    ? (RunOneByOne(inOut, queue, sources, inOptions, record), false)
                                    : RunUnderDialog(queue, sources, inOptions, record);
    for (const SourceResult& result : results)
    {
        if (result.outcome == "failed")
            inOut.Note(EscapeControls(result.source + ": " + result.error));
        else if (!inOut.json && result.outcome != kCancelled)
            std::cout << EscapeControls(result.source + " -> " + result.output) << "\n";
    }

    const std::string summary = U8(Summary(results, inOptions.dryRun));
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
                    {"summary", summary},
                    {"log", logPath.empty() ? nlohmann::json() : nlohmann::json(logPath)}},
                   "");
    else
        std::cout << summary << "\n";
    if (!inOptions.quiet && !logPath.empty())
        inOut.Note("log: " + logPath);
    const bool failed = std::any_of(results.begin(), results.end(),
                                    [](const SourceResult& r)
                                    { return r.outcome == "failed" || r.outcome == kCancelled; });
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
            CheckUTF8("SOURCE", queue->sources);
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
                               EscapeControls(queue->rateText) + "'");
                queue->rate = *rate;
            }
        },
        [queue](const Output& inOut) { return RunQueue(inOut, *queue); });
}
} // namespace orvotool
