// The main job: an encoding queue run end to end on the library.
//
// For each source the library chooses the output path (GenerateAutomaticFileName under the
// user's preferences), the tool reserves it (AddName), adds the preset's name when the
// preferences ask for it, "encodes" (copies the source's bytes in chunks, so progress is
// real) into a hidden temporary file beside the output, and moves the finished file into
// place. Outputs are never overwritten by accident: the final name is taken exclusively
// (renameat2 with RENAME_NOREPLACE), and when something took it meanwhile the tool asks the
// library again, with the preset's name inside the title. Only with "IncrementOutputFilePath"
// off, where the user asked for fixed names, does a finished output replace a file of the same
// name. A failed or interrupted encoding leaves nothing under the output's name.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <iostream>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "AppUtils.h"
#include "LogFile.h"
#include "Preferences.h"
#include "Tool.h"
#include "vyrcore/debug.h"
#include "vyrcore/fileio.h"
#include "vyrcore/filesupport.h"
#include "vyrcore/string.h"

namespace orvotool
{
namespace fdn = Orvo::foundation;
namespace un = Orvo::foundation::AppUtils::PathUtils::UniqueName;
namespace fs = std::filesystem;

namespace
{
struct QueueOptions
{
    std::vector<std::string> sources;
    std::string ext = "mp4";
    std::string preset = "Web";
    std::string folder;
};

bool Interrupted()
{
    return SignalScope::Received() != 0;
}

constexpr std::size_t kChunkSize = 64 * 1024;

// The sample the queue runs on when no sources are given: a few small files of real bytes.
std::vector<std::string> MakeSample()
{
    const char* tmp = std::getenv("TMPDIR");
    std::string folder =
        std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/orvo-sample-XXXXXX";
    if (mkdtemp(folder.data()) == nullptr)
        Fail("cannot make a sample folder: " + std::string(std::strerror(errno)));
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
    std::cout << "No sources given: encoding the sample in " << folder << "\n";
    return sources;
}

struct EncodeResult
{
    bool ok = false;
    std::string error;
    std::string tempPath;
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
    std::cout << "  " << inName << ": " << quarter * 25 << "%\n" << std::flush;
}

// The permissions a new file gets from the process's file-creation mask. Read while the
// process has one thread, since reading the mask means setting it.
mode_t NewFileMode()
{
    const mode_t mask = umask(0);
    umask(mask);
    return 0666 & ~mask;
}

// Copies inSource into a new hidden temporary file in inFolder, in chunks, and flushes it. The
// file gets inMode, the permissions of any newly created file, rather than the temporary
// file's private ones.
EncodeResult Encode(const std::string& inSource, const fs::path& inFolder,
                    const std::string& inShownName, mode_t inMode)
{
    EncodeResult result;
    // Without blocking, so that a pipe in the source's place cannot hold the queue in open();
    // reads of a regular file are not affected.
    const vyrcore::fileio::UniqueFD in(open(inSource.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    if (!in)
    {
        result.error = "cannot read " + inSource + ": " + std::strerror(errno);
        return result;
    }
    struct stat info;
    if (fstat(in.Get(), &info) != 0 || !S_ISREG(info.st_mode))
    {
        result.error = "cannot read " + inSource + ": not a regular file";
        return result;
    }
    std::string temp = (inFolder / ".orvo-encoding-XXXXXX").string();
    const vyrcore::fileio::UniqueFD out(mkostemp(temp.data(), O_CLOEXEC));
    if (!out)
    {
        result.error = "cannot write in " + inFolder.string() + ": " + std::strerror(errno);
        return result;
    }
    result.tempPath = temp;
    if (fchmod(out.Get(), inMode) != 0)
        result.error = "cannot set the output's permissions: " + std::string(std::strerror(errno));
    const std::uint64_t total = static_cast<std::uint64_t>(info.st_size);
    std::uint64_t done = 0;
    int shown = 0;
    std::vector<char> buffer(kChunkSize);
    while (result.error.empty() && !Interrupted())
    {
        const ssize_t got = read(in.Get(), buffer.data(), buffer.size());
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
        {
            result.error = "cannot read " + inSource + ": " + std::strerror(errno);
            break;
        }
        if (got == 0)
        {
            result.ok = true;
            break;
        }
        if (const int err =
                vyrcore::fileio::WriteAll(out.Get(), buffer.data(), static_cast<std::size_t>(got)))
        {
            result.error = "cannot write the output: " + std::string(std::strerror(err));
            break;
        }
        done += static_cast<std::uint64_t>(got);
        ShowProgress(inShownName, done, total, shown);
    }
    if (Interrupted() && !result.ok && result.error.empty())
        result.error = "interrupted";
    if (result.ok && fsync(out.Get()) != 0)
    {
        result.ok = false;
        result.error = "cannot flush the output: " + std::string(std::strerror(errno));
    }
    if (!result.ok)
        unlink(temp.c_str());
    return result;
}

// Moves the finished temporary file to inTarget. Without inMayReplace an existing file stops
// it (false with errno EEXIST).
bool Place(const std::string& inTemp, const std::string& inTarget, bool inMayReplace)
{
    if (inMayReplace)
        return std::rename(inTemp.c_str(), inTarget.c_str()) == 0;
    return renameat2(AT_FDCWD, inTemp.c_str(), AT_FDCWD, inTarget.c_str(), RENAME_NOREPLACE) == 0;
}

// The library's choice of output path. A disk error while it tests names (a folder that cannot
// be searched) fails this source only; the queue goes on with the next.
UTF16String ChooseOutput(const UTF16String& inSource, const UTF16String& inExt,
                         const UTF16String& inFolder, const UTF16String& inTitle,
                         std::string& outError)
{
    try
    {
        UTF16String path =
            un::GenerateAutomaticFileName(inSource, inExt, {}, inFolder, inTitle, {});
        if (path.empty())
            outError = "no free output name";
        return path;
    }
    catch (const vyrcore::filesupport::filesystem_exception& e)
    {
        outError = std::string("cannot choose an output name: ") + e.what();
        return {};
    }
}
void CheckRegularFile(const std::string& inSource)
{
    struct stat info;
    if (stat(inSource.c_str(), &info) != 0 || !S_ISREG(info.st_mode))
        UsageError("SOURCE: " + inSource + " is not a regular file; give media files to encode");
}

int RunQueue(const QueueOptions& inOptions)
{
    SignalScope signals;
    const mode_t outputMode = NewFileMode();
    std::vector<std::string> sources = inOptions.sources;
    if (sources.empty())
        sources = MakeSample();
    if (!inOptions.folder.empty())
    {
        std::error_code error;
        fs::create_directories(inOptions.folder, error);
        if (error)
            Fail("cannot use the output folder " + inOptions.folder + ": " + error.message());
    }

    LibrarySession session;
    fdn::LogFile* log = fdn::LogFile::GetInstance();
    fdn::CPreferences* prefs = fdn::CPreferences::GetInstance();
    bool increment = true;
    prefs->GetPref(fdn::kPrefKey_IncrementOutputFilePath, increment);
    const Jobhub::IPresetRef preset = Jobhub::CreatePreset(U16(inOptions.preset));
    constexpr std::uint32_t kLog = fdn::kWriteWhereLog;
    constexpr std::uint32_t kBoth = fdn::kWriteWhereLog | fdn::kWriteWhereErrorLog;

    log->WriteToLog(
        U16("Queue started: ") +
            fdn::AppUtils::StringUtils::GetStringForN(static_cast<std::uint32_t>(sources.size()),
                                                      u"@0 source", u"@0 sources", true) +
            u", preset " + U16(inOptions.preset),
        true, kLog);

    std::vector<UTF16String> formats; // the extensions of the sources encoded
    std::vector<std::string> failures;
    for (const std::string& source : sources)
    {
        if (Interrupted())
            break;
        const UTF16String source16 = U16(source);
        const UTF16String ext = U16(inOptions.ext);
        std::string chooseError;
        UTF16String chosen = ChooseOutput(source16, ext, U16(inOptions.folder), {}, chooseError);
        if (chosen.empty())
        {
            failures.push_back(source);
            std::cout << "  failed: " << source << ": " << chooseError << "\n";
            log->WriteToLog(U16("Encoding of ") + source16 + u" failed: " + U16(chooseError), true,
                            kBoth);
            continue;
        }
        std::vector<UTF16String> reserved{chosen};
        un::AddName(chosen);
        // Without an output extension the whole file name is the title, dots and all.
        const bool hasExtension = !ext.empty();
        UTF16String target = fdn::AppUtils::AppendPresetNameUtils::AppendPresetNameIfNecessary(
            chosen, hasExtension, preset);
        if (target != chosen)
        {
            un::AddName(target);
            reserved.push_back(target);
        }

        std::cout << "Encoding " << source << " -> " << U8(target) << "\n";
        log->WriteToLog(U16("Encoding ") + source16 + u" to " + target, true, kLog);
        const fs::path folder = fs::path(U8(target)).parent_path();
        const EncodeResult encoded =
            Encode(source, folder, fs::path(source).filename().string(), outputMode);
        bool placed = false;
        std::string error = encoded.error;
        if (encoded.ok)
        {
            // The name was free when it was chosen; something may have taken it since, or the
            // preset's name may have led to a name that exists. Ask again with the preset's name
            // inside the title until an exclusive move succeeds.
            for (int attempt = 0; attempt < 100 && !placed; ++attempt)
            {
                if (Place(encoded.tempPath, U8(target), !increment))
                {
                    placed = true;
                    break;
                }
                if (errno != EEXIST)
                {
                    error =
                        "cannot move the output into place: " + std::string(std::strerror(errno));
                    break;
                }
                const vyrcore::filesupport::File taken(target);
                const vyrcore::filesupport::File chosenFile(chosen);
                const UTF16String title =
                    (hasExtension ? chosenFile.GetTitle() : chosenFile.GetName()) +
                    fdn::AppUtils::AppendPresetNameUtils::GetAppendPresetNameSeparator() +
                    U16(inOptions.preset);
                const UTF16String again =
                    ChooseOutput(source16, ext, taken.Parent().FullPath(), title, error);
                if (again.empty())
                    break;
                un::AddName(again);
                reserved.push_back(again);
                std::cout << "  " << U8(target) << " exists; writing " << U8(again) << " instead\n";
                target = again;
            }
            if (!placed && error.empty())
                error = "no free output name";
            if (!placed)
                unlink(encoded.tempPath.c_str());
        }
        if (placed)
        {
            formats.push_back(vyrcore::filesupport::File(source16).GetExtension(true));
            log->WriteToLog(U16("Encoded ") + source16 + u" to " + target, true, kLog);
        }
        else
        {
            failures.push_back(source);
            std::cout << "  failed: " << error << "\n";
            log->WriteToLog(U16("Encoding of ") + source16 + u" failed: " + U16(error), true,
                            kBoth);
        }
        for (const auto& name : reserved)
            un::DeleteName(name);
    }

    namespace su = fdn::AppUtils::StringUtils;
    const UTF16String summary =
        su::GetStringForN(static_cast<std::uint32_t>(formats.size()), u"@0 file encoded",
                          u"@0 files encoded", true) +
        (formats.empty() ? UTF16String() : u" from " + su::GetSummaryString(formats)) +
        (failures.empty() ? UTF16String()
                          : u"; " + su::GetStringForN(static_cast<std::uint32_t>(failures.size()),
                                                      u"@0 failed", u"@0 failed", true)) +
        (Interrupted() ? UTF16String(u"; interrupted") : UTF16String());
    std::cout << U8(summary) << "\n"
              << "Log: " << U8(log->GetLogFilePath()) << "\n";
    log->WriteToLog(summary, true, kLog);
    log->WriteFooter(fdn::kWriteWhereLog);
    fdn::LogFile::Terminate();
    return failures.empty() && !Interrupted() ? 0 : kExitFailure;
}
} // namespace

void AddQueueCommand(Cli& ioCli)
{
    auto queue = std::make_shared<QueueOptions>();
    CLI::App* command =
        ioCli.AddCommand(ioCli.Root(), "queue",
                         "Prepare and run the encoding of source files (on a sample it makes "
                         "itself when none are given)",
                         "  orvo-foundation queue interview.mov b-roll.mov\n"
                         "  orvo-foundation queue clip.mov --ext mov --preset Archive "
                         "--folder /media/out\n");
    command->add_option("SOURCE", queue->sources, "Source files to encode")
        ->check(CLI::ExistingFile);
    command->add_option("--ext", queue->ext, "Extension of the output format")
        ->capture_default_str();
    command->add_option("--preset", queue->preset, "Name of the encoding preset")
        ->capture_default_str();
    command->add_option("--folder", queue->folder,
                        "Folder for the outputs (default: the preferences, else next to each "
                        "source)");
    ioCli.OnRunWithStatus(
        command,
        [queue]
        {
            CheckUTF8("SOURCE", queue->sources);
            CheckUTF8("--ext", queue->ext);
            CheckUTF8("--preset", queue->preset);
            CheckUTF8("--folder", queue->folder);
            for (const auto& source : queue->sources)
                CheckRegularFile(source);
        },
        [queue](const Output&) { return RunQueue(*queue); });
}
} // namespace orvotool
