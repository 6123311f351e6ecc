// The encoding engine: one source at a time into an output named by OutputNamer.
//
// For each source the namer chooses the output path (the library's choice under the user's
// preferences, with the preset's name when they ask for it) and reserves it; the engine
// "encodes" (copies the source's bytes in chunks, so progress is real) into a hidden temporary
// file beside the output and moves the finished file into place.
//
// What is promised:
// - No output overwrites a file by accident: with numbering on, the final name is taken
//   exclusively (renameat2 with RENAME_NOREPLACE), and when another process took it meanwhile
//   the next free name is chosen by the same numbering. Only with "IncrementOutputFilePath"
//   off, where the user asked for fixed names, does an output replace an older file (told
//   through the engine's note), and never the source itself nor an output this engine wrote.
// - A source that cannot be read, or whose output cannot be written, fails alone.
// - A stop (EncodeControl::stopped) ends the running copy at its next chunk and removes its
//   temporary file.
// - The temporary file is named after its process and locked while it is written, so a run
//   in the same folder removes one that a killed run left behind, and only such a one.
// - A source's result is handed on only once its output is durable: the file flushed before
//   its rename, the folder after it. The folder's flush runs on a thread of the engine's own
//   while the next source is copied, and the results are handed on in the order of the runs.
//
// Needs the preference store (the library started). Not thread-safe: one source at a time,
// though not necessarily always on the same thread.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>

#include <sys/stat.h>

#include "OutputNames.h"

namespace orvo::encoding
{
enum class EncodeOutcome
{
    kEncoded,   // the output is in place
    kPlanned,   // a planned run: the output is chosen and reserved, nothing written
    kFailed,    // see SourceResult::error
    kCancelled, // stopped by EncodeControl::stopped; nothing left on disk
};

// "encoded", "planned", "failed" or "cancelled": the outcome's name in results and logs.
const char* OutcomeName(EncodeOutcome inOutcome);

struct SourceResult
{
    std::string source; // absolute
    std::string output; // absolute; "" when none was chosen
    EncodeOutcome outcome = EncodeOutcome::kFailed;
    std::uint64_t bytes = 0;
    std::string error; // why it failed; "" unless kFailed
};

// A result's line in the encoding log: "Encoded SOURCE to OUTPUT", "Encoding of SOURCE
// cancelled" or "Encoding of SOURCE failed: WHY", the last two for the error log too. An empty
// text for a plan, which is not logged.
struct LogLine
{
    std::string text;
    bool alsoErrorLog = false;
};
LogLine LogLineOf(const SourceResult& inResult);

// What an encoding tells while it runs, and how it learns that it must stop.
struct EncodeControl
{
    std::function<bool()> stopped;                    // looked at between chunks
    std::function<void(const SourceResult&)> started; // the copy begins; source and output known
    std::function<void(std::uint64_t inDone, std::uint64_t inTotal)> progressed;
    std::uint64_t rate = 0; // bytes per second; 0 without limit
};

struct EncodingSettings
{
    std::string ext;     // of the outputs, without or with its dot; empty for none
    std::string preset;  // the encoding preset's name
    std::string folder;  // for the outputs; empty for the library's choice
    bool dryRun = false; // plan only: no folder made, nothing written
};

class EncodingEngine
{
public:
    // What the engine tells people as it goes (a poor preferred folder, an output replaced),
    // as a line of text with control characters escaped.
    using Note = std::function<void(const std::string&)>;

    // Called with a source's result once it is final.
    using Finished = std::function<void(SourceResult)>;

    // Reads the file-creation mask: construct while the process has one thread.
    EncodingEngine(const EncodingSettings& inSettings, Note inNote);
    // Waits for the results still to be handed on (what a Finished throws then is dropped).
    ~EncodingEngine();
    EncodingEngine(const EncodingEngine&) = delete;
    EncodingEngine& operator=(const EncodingEngine&) = delete;

    // Encodes (or plans) inSource, and hands its result to inFinished once its output is on
    // disk to stay: on the engine's own thread, after the results of the earlier runs, and
    // possibly after Run has returned. Rethrows first what an earlier inFinished threw.
    void Run(const std::string& inSource, const EncodeControl& inControl, Finished inFinished);
    // Returns once every result of the runs so far is handed on; rethrows what an inFinished
    // threw.
    void WaitForResults();

private:
    class InOrder;

    // Everything up to the output's rename; outPlacedIn is then the folder still to be flushed.
    EncodeOutcome Encode(SourceResult& ioResult, const EncodeControl& inControl,
                         std::string& outPlacedIn);
    // Why the output may not be written for this source, or "".
    std::string CheckTarget(const std::string& inOutput, const struct stat& inSource) const;
    EncodeOutcome Claim(const SourceResult& inResult);

    const EncodingSettings mSettings;
    const Note mNote;
    const mode_t mOutputMode;
    const Jobhub::IPresetRef mPreset;
    OutputNamer mNamer;
    std::set<std::string> mCleanedFolders;
    std::map<std::string, std::string> mWritten; // output -> its source
    std::unique_ptr<InOrder> mFinishing;         // flushes the folders, hands on the results
};
} // namespace orvo::encoding
