// EncodingEngine: a source copied chunk by chunk into a locked temporary file beside its
// output, then moved into place under the name OutputNamer chose, its folder flushed and its
// result handed on by a thread of the engine's own (see EncodingEngine.h).
#include "EncodingEngine.h"

#include <cerrno>
#include <chrono>
#include <climits>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <exception>
#include <filesystem>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "vyrcore/fileio.h"
#include "vyrcore/string.h"

namespace orvo::encoding
{
namespace fs = std::filesystem;

namespace
{
constexpr std::size_t kChunkSize = 64 * 1024;
constexpr const char* kTempPrefix = ".orvo-encoding-";

std::string SystemReason(int inErrno)
{
    return std::strerror(inErrno);
}

std::string U8(const UTF16String& inText)
{
    return vyrcore::string::UTF16ToUTF8(inText);
}

UTF16String U16(const std::string& inText)
{
    return vyrcore::string::UTF8ToUTF16(inText);
}

// kFailed, with outError set to inWhy.
EncodeOutcome Failed(std::string& outError, std::string inWhy)
{
    outError = std::move(inWhy);
    return EncodeOutcome::kFailed;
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

// Copies the open source into inOut in chunks and flushes it: kEncoded, kCancelled when
// inControl said stop, or kFailed with outError. With a rate, each chunk waits for its time,
// in short steps so that a stop is seen at once.
EncodeOutcome Copy(int inSource, std::uint64_t inSize, int inOut, const EncodeControl& inControl,
                   std::string& outError)
{
    using Clock = std::chrono::steady_clock;
    const Clock::time_point start = Clock::now();
    std::uint64_t done = 0;
    std::vector<char> buffer(kChunkSize);
    bool ended = false; // a short chunk was the last: the read that ended it saw the end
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
        std::size_t got = 0;
        if (const int err =
                ended ? 0 : vyrcore::fileio::ReadAll(inSource, buffer.data(), buffer.size(), got))
            return Failed(outError, "cannot read the source: " + SystemReason(err));
        if (got == 0)
            return fsync(inOut) == 0
                       ? EncodeOutcome::kEncoded
                       : Failed(outError, "cannot flush the output: " + SystemReason(errno));
        if (const int err = vyrcore::fileio::WriteAll(inOut, buffer.data(), got))
            return Failed(outError, "cannot write the output: " + SystemReason(err));
        done += got;
        if (inControl.progressed)
            inControl.progressed(done, inSize);
        ended = got < buffer.size();
    }
    return EncodeOutcome::kCancelled;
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

// "" once inFolder, where inOutput was just renamed, is flushed; else why not. The rename is
// only on disk once the folder is: a crash before that would lose the output though its
// encoding was reported. (Some file systems cannot flush a folder at all, EINVAL; there the
// rename stands as it is.)
std::string FlushFolder(const std::string& inFolder, const std::string& inOutput)
{
    const vyrcore::fileio::UniqueFD placedIn(
        open(inFolder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!placedIn || (fsync(placedIn.Get()) != 0 && errno != EINVAL))
        return "the output " + inOutput +
               " is written, but its folder could not be flushed: " + SystemReason(errno);
    return {};
}
} // namespace

// Runs tasks one at a time, in the order posted, on a thread of its own (started with the
// first task). What a task throws is kept, the first of it, for Wait or Rethrow to rethrow;
// the tasks after it still run. Destruction waits for every task posted.
class EncodingEngine::InOrder
{
public:
    InOrder() = default;
    InOrder(const InOrder&) = delete;
    InOrder& operator=(const InOrder&) = delete;
    ~InOrder()
    {
        {
            const std::lock_guard<std::mutex> lock(mMutex);
            mStopping = true;
        }
        mChanged.notify_all();
        if (mThread.joinable())
            mThread.join();
    }

    void Post(std::function<void()> inTask)
    {
        {
            const std::lock_guard<std::mutex> lock(mMutex);
            mTasks.push_back(std::move(inTask));
            if (!mThread.joinable())
                mThread = std::thread([this] { Work(); });
        }
        mChanged.notify_all();
    }

    void Wait()
    {
        std::unique_lock<std::mutex> lock(mMutex);
        mChanged.wait(lock, [this] { return mTasks.empty() && !mRunning; });
        RethrowLocked();
    }

    void Rethrow()
    {
        const std::lock_guard<std::mutex> lock(mMutex);
        RethrowLocked();
    }

private:
    void RethrowLocked()
    {
        if (mFailure)
            std::rethrow_exception(std::exchange(mFailure, nullptr));
    }

    void Work()
    {
        std::unique_lock<std::mutex> lock(mMutex);
        for (;;)
        {
            mChanged.wait(lock, [this] { return !mTasks.empty() || mStopping; });
            if (mTasks.empty())
                return;
            std::function<void()> task = std::move(mTasks.front());
            mTasks.pop_front();
            mRunning = true;
            lock.unlock();
            std::exception_ptr failure;
            try
            {
                task();
            }
            catch (...)
            {
                failure = std::current_exception();
            }
            task = nullptr; // what it holds goes before the waiter is told
            lock.lock();
            if (failure && !mFailure)
                mFailure = failure;
            mRunning = false;
            mChanged.notify_all();
        }
    }

    std::mutex mMutex;
    std::condition_variable mChanged; // a task posted or run, or the end asked for
    std::deque<std::function<void()>> mTasks;
    bool mRunning = false;
    bool mStopping = false;
    std::exception_ptr mFailure;
    std::thread mThread;
};

const char* OutcomeName(EncodeOutcome inOutcome)
{
    switch (inOutcome)
    {
    case EncodeOutcome::kEncoded:
        return "encoded";
    case EncodeOutcome::kPlanned:
        return "planned";
    case EncodeOutcome::kFailed:
        return "failed";
    case EncodeOutcome::kCancelled:
        return "cancelled";
    }
    return "failed";
}

LogLine LogLineOf(const SourceResult& inResult)
{
    switch (inResult.outcome)
    {
    case EncodeOutcome::kEncoded:
        return {"Encoded " + inResult.source + " to " + inResult.output, false};
    case EncodeOutcome::kCancelled:
        return {"Encoding of " + inResult.source + " cancelled", true};
    case EncodeOutcome::kFailed:
        return {"Encoding of " + inResult.source + " failed: " + inResult.error, true};
    case EncodeOutcome::kPlanned:
        break;
    }
    return {};
}

EncodingEngine::EncodingEngine(const EncodingSettings& inSettings, Note inNote)
    : mSettings(inSettings), mNote(std::move(inNote)), mOutputMode(NewFileMode()),
      mPreset(Jobhub::CreatePreset(U16(inSettings.preset))), mNamer(inSettings.dryRun),
      mFinishing(std::make_unique<InOrder>())
{
    if (const std::string warning = mNamer.PreferredFolderWarning(); !warning.empty() && mNote)
        mNote(EscapeControls(warning));
}

EncodingEngine::~EncodingEngine()
{
    mFinishing.reset(); // its results refer to what the caller holds
}

void EncodingEngine::Run(const std::string& inSource, const EncodeControl& inControl,
                         Finished inFinished)
{
    mFinishing->Rethrow();
    SourceResult result{AbsolutePath(inSource), {}, EncodeOutcome::kFailed, 0, {}};
    std::string placedIn;
    result.outcome = Encode(result, inControl, placedIn);
    // An encoding leaves its output on disk, where the next names are tested; a plan keeps
    // the planned output reserved instead, and nothing else, exactly as the disk would be.
    mNamer.ReleaseAll(result.outcome == EncodeOutcome::kPlanned ? U16(result.output)
                                                                : UTF16String());
    if (result.outcome != EncodeOutcome::kFailed)
        result.error.clear();
    // Every result goes through the same line, so that they are handed on in order.
    mFinishing->Post(
        [result = std::move(result), placedIn = std::move(placedIn),
         finished = std::move(inFinished)]() mutable
        {
            if (!placedIn.empty())
                if (std::string why = FlushFolder(placedIn, result.output); !why.empty())
                    result.outcome = Failed(result.error, std::move(why));
            if (finished)
                finished(std::move(result));
        });
}

void EncodingEngine::WaitForResults()
{
    mFinishing->Wait();
}

EncodeOutcome EncodingEngine::Encode(SourceResult& ioResult, const EncodeControl& inControl,
                                     std::string& outPlacedIn)
{
    std::string& error = ioResult.error;
    // The library names files in Unicode text (UTF-16): a name whose bytes are not UTF-8 has no
    // exact form there, and an output named after a changed name could land on another file.
    if (!vyrcore::string::IsValidUTF8(ioResult.source))
        return Failed(error, "its name is not UTF-8 text, and the library names outputs only in "
                             "Unicode text; rename the file to encode it");
    // Without blocking, so that a pipe in the source's place cannot hold the queue in open();
    // reads of a regular file are not affected.
    const vyrcore::fileio::UniqueFD source(
        open(ioResult.source.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
    if (!source)
        return Failed(error, "cannot read the source: " + SystemReason(errno));
    struct stat sourceInfo;
    if (fstat(source.Get(), &sourceInfo) != 0 || !S_ISREG(sourceInfo.st_mode))
        return Failed(error, "cannot read the source: not a regular file");
    ioResult.bytes = static_cast<std::uint64_t>(sourceInfo.st_size);

    const OutputRequest request{
        U16(ioResult.source), U16(mSettings.ext), U16(mSettings.folder), {}, {}, {}, mPreset};
    PlannedOutput planned = mNamer.Choose(request, error);
    if (planned.path.empty())
        return EncodeOutcome::kFailed;
    ioResult.output = AbsolutePath(U8(planned.path));
    if (std::string why = CheckTarget(ioResult.output, sourceInfo); !why.empty())
        return Failed(error, why);
    if (mSettings.dryRun)
        return Claim(ioResult);

    const std::string folder = fs::path(ioResult.output).parent_path().string();
    if (mCleanedFolders.insert(folder).second)
        RemoveAbandonedTemporaries(folder);
    TemporaryOutput temp(folder, mOutputMode, error);
    if (!error.empty())
        return EncodeOutcome::kFailed;
    if (inControl.started)
        inControl.started(ioResult);
    if (const EncodeOutcome copied =
            Copy(source.Get(), ioResult.bytes, temp.Fd(), inControl, error);
        copied != EncodeOutcome::kEncoded)
        return copied;
    if (mNamer.Numbering() || !fs::exists(fs::symlink_status(ioResult.output)))
    {
        // Taken exclusively: a file that appeared since the name was chosen is never replaced,
        // the next free name is taken instead.
        while (!temp.Place(ioResult.output, false))
        {
            if (errno != EEXIST)
                return Failed(error, "cannot move the output into place: " + SystemReason(errno));
            if (!mNamer.Numbering() || !mNamer.Next(request, planned, error))
                return error.empty() ? Failed(error, "the output " + ioResult.output +
                                                         " appeared while it was written")
                                     : EncodeOutcome::kFailed;
            ioResult.output = AbsolutePath(U8(planned.path));
            if (std::string why = NameTooLong(ioResult.output); !why.empty())
                return Failed(error, why);
        }
    }
    else
    {
        if (mNote)
            mNote("replacing " + EscapeControls(ioResult.output));
        if (!temp.Place(ioResult.output, true))
            return Failed(error, "cannot move the output into place: " + SystemReason(errno));
    }
    outPlacedIn = folder;
    return Claim(ioResult);
}

std::string EncodingEngine::CheckTarget(const std::string& inOutput,
                                        const struct stat& inSource) const
{
    if (std::string why = NameTooLong(inOutput); !why.empty())
        return why;
    if (const auto earlier = mWritten.find(inOutput); earlier != mWritten.end())
        return "the output " + inOutput + (mSettings.dryRun ? " is planned" : " was written") +
               " from " + earlier->second + " earlier in this queue";
    // With numbering the library chose a name that nothing holds, and the rename that places
    // the output never replaces a file; only fixed names can land on the source.
    struct stat output;
    if (!mNamer.Numbering() && stat(inOutput.c_str(), &output) == 0 &&
        output.st_dev == inSource.st_dev && output.st_ino == inSource.st_ino)
        return "the output " + inOutput +
               " is the source itself (\"IncrementOutputFilePath\" is off, so names are not "
               "numbered)";
    return {};
}

EncodeOutcome EncodingEngine::Claim(const SourceResult& inResult)
{
    mWritten.emplace(inResult.output, inResult.source);
    return mSettings.dryRun ? EncodeOutcome::kPlanned : EncodeOutcome::kEncoded;
}
} // namespace orvo::encoding
