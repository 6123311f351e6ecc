// orvo-foundation log: the encoding log and the error log.
#include <cerrno>
#include <chrono>
#include <cstring>
#include <deque>
#include <iostream>
#include <memory>
#include <sstream>
#include <thread>

#include <unistd.h>

#include "Commands.h"
#include "Escape.h"
#include "LogFile.h"
#include "LogRecordReader.h"
#include "OrvoVersion.h"
#include "Tool.h"

namespace orvotool
{
namespace fdn = Orvo::foundation;

namespace
{
// Destinations by name, in the order they are shown.
struct Destination
{
    const char* name;
    std::uint32_t bit;
};
constexpr Destination kDestinations[] = {
    {"log", fdn::kWriteWhereLog},
    {"error", fdn::kWriteWhereErrorLog},
    {"trace", fdn::kWriteWhereTrace},
};

struct FileOptions
{
    bool errorLog = false;
};

struct ShowOptions : FileOptions
{
    std::string tailText;
    std::optional<std::size_t> tail; // the last lines only
    bool follow = false;
};

// How often a followed log is looked at.
constexpr auto kFollowInterval = std::chrono::milliseconds(200);

struct WhereOptions
{
    std::string whereText = "log";
    std::uint32_t where = 0;
};

struct WriteOptions : WhereOptions
{
    std::string text;
    bool timestamp = false;
    std::string timeText;
    std::optional<std::int64_t> time;
};

enum class Block
{
    kHeader,
    kFooter,
    kSeparator,
};

std::uint32_t ParseWhere(const std::string& inList)
{
    std::uint32_t where = 0;
    std::stringstream parts(inList);
    std::string part;
    while (std::getline(parts, part, ','))
    {
        const auto* found = std::find_if(std::begin(kDestinations), std::end(kDestinations),
                                         [&](const Destination& inDestination)
                                         { return part == inDestination.name; });
        if (found == std::end(kDestinations))
            UsageError("--where takes a comma-separated list of log, error and trace, not '" +
                       part + "'");
        where |= found->bit;
    }
    if (where == 0)
        UsageError("--where names no destination; give log, error and/or trace");
    return where;
}

nlohmann::json WhereToJson(std::uint32_t inWhere)
{
    nlohmann::json names = nlohmann::json::array();
    for (const auto& destination : kDestinations)
        if ((inWhere & destination.bit) != 0)
            names.push_back(destination.name);
    return names;
}

// The process-wide log, made (and its files prepared) for commands that write.
fdn::LogFile* Log()
{
    StartCore();
    return fdn::LogFile::GetInstance();
}

std::string LogPath(bool inErrorLog)
{
    fdn::LogFile* log = Log();
    return U8(inErrorLog ? log->GetErrorLogFilePath() : log->GetLogFilePath());
}

// Where a log file lies, found without making the instance or its files.
std::string FindLogPath(bool inErrorLog)
{
    return U8(inErrorLog ? fdn::LogFile::FindErrorLogFilePath() : fdn::LogFile::FindLogFilePath());
}

// One line of the log as JSON: its stamp as written and as ISO 8601 local time, and its text.
nlohmann::json RecordToJson(const fdn::LogRecord& inRecord)
{
    return {
        {"time", inRecord.time.empty() ? nlohmann::json() : nlohmann::json(inRecord.time)},
        {"isoTime", inRecord.isoTime.empty() ? nlohmann::json() : nlohmann::json(inRecord.isoTime)},
        {"text", inRecord.text}};
}

// One entry of the log as it stands in the file, for the terminal: escaped, since entries hold
// text from outside (names of sources, messages), but with its line ends kept, since an entry
// may span lines by design. --json gives the exact text.
std::string RecordToText(const fdn::LogRecord& inRecord)
{
    return orvo::encoding::EscapeControls(
        inRecord.time.empty() ? inRecord.text : inRecord.time + " : " + inRecord.text, true);
}

void RunPath(const Output& inOut)
{
    LibraryLook look;
    const std::string logPath = FindLogPath(false);
    const std::string errorPath = FindLogPath(true);
    inOut.Emit({{"log", logPath}, {"errorLog", errorPath}},
               "log: " + logPath + "\nerror log: " + errorPath);
}

// Prints the log's lines as they are read, so that no more than a line is held (or the last
// N with --tail); with --json a document whose "records" are streamed the same way, or with
// --follow one JSON object a line.
class LogPrinter
{
public:
    LogPrinter(const Output& inOut, const std::string& inPath, bool inFollow)
        : mJson(inOut.json), mFollow(inFollow)
    {
        if (mJson && !mFollow)
            std::cout << "{\n  \"path\": " << nlohmann::json(inPath).dump()
                      << ",\n  \"records\": [";
    }
    void Print(const fdn::LogRecord& inRecord)
    {
        if (!mJson)
            std::cout << RecordToText(inRecord) << "\n";
        else if (mFollow)
            std::cout << RecordToJson(inRecord).dump() << "\n";
        else
            std::cout << (mCount == 0 ? "\n    " : ",\n    ") << RecordToJson(inRecord).dump();
        ++mCount;
        if (mFollow)
            std::cout.flush();
    }
    void End()
    {
        if (mJson && !mFollow)
            std::cout << (mCount == 0 ? "]\n}\n" : "\n  ]\n}\n");
    }

private:
    bool mJson;
    bool mFollow;
    std::size_t mCount = 0;
};

std::unique_ptr<fdn::LogRecordReader> OpenLog(const std::string& inPath)
{
    auto reader = std::make_unique<fdn::LogRecordReader>(U16(inPath));
    if (const int error = reader->Error())
        Fail("cannot read the log file " + inPath + ": " +
             (error == EINVAL ? std::string("not a regular file") : std::strerror(error)));
    return reader;
}

int RunShow(const Output& inOut, const ShowOptions& inOptions)
{
    std::optional<SignalScope> signals; // --follow ends on a signal, as tail -f does
    if (inOptions.follow)
        signals.emplace();
    std::string path;
    {
        LibraryLook look;
        path = FindLogPath(inOptions.errorLog);
    }
    // A log not made yet holds no lines; a followed one is waited for.
    while (access(path.c_str(), F_OK) != 0 && errno == ENOENT)
    {
        if (!inOptions.follow)
        {
            inOut.Note("no log file yet at " + path);
            LogPrinter(inOut, path, false).End();
            return 0;
        }
        if (SignalScope::Received() != 0)
            return 0;
        std::this_thread::sleep_for(kFollowInterval);
    }
    auto reader = OpenLog(path);
    LogPrinter printer(inOut, path, inOptions.follow);
    // A record is written whole, in one write: the line at the end of the file is complete
    // although its line end only comes with the next record.
    fdn::LogRecord record;
    if (inOptions.tail)
    {
        std::deque<fdn::LogRecord> last;
        while (*inOptions.tail > 0 && reader->Next(record))
        {
            last.push_back(std::move(record));
            if (last.size() > *inOptions.tail)
                last.pop_front();
        }
        for (const auto& kept : last)
            printer.Print(kept);
    }
    else
    {
        while (reader->Next(record))
            printer.Print(record);
    }
    if (reader->Error() != 0)
        Fail("cannot read the log file " + path + ": " + std::strerror(reader->Error()));
    if (!inOptions.follow)
    {
        printer.End();
        return 0;
    }
    // Followed: new lines as they come; a log cleared or made again is read from its start.
    while (SignalScope::Received() == 0 && std::cout)
    {
        std::this_thread::sleep_for(kFollowInterval);
        if (reader->Replaced() && access(path.c_str(), F_OK) == 0)
            reader = OpenLog(path);
        while (reader->Next(record))
            printer.Print(record);
        if (reader->Error() != 0)
            Fail("cannot read the log file " + path + ": " + std::strerror(reader->Error()));
    }
    return 0;
}

// Fails naming each log file of inWhere that inWhat did not reach, with the system's reason.
[[noreturn]] void FailForLogFiles(const std::string& inWhat, std::uint32_t inWhere)
{
    fdn::LogFile* log = Log();
    std::string failed;
    for (const auto& [bit, path] :
         {std::pair{std::uint32_t{fdn::kWriteWhereLog}, U8(log->GetLogFilePath())},
          std::pair{std::uint32_t{fdn::kWriteWhereErrorLog}, U8(log->GetErrorLogFilePath())}})
    {
        if ((inWhere & bit) == 0)
            continue;
        const std::string why = WhyNotAppendable(path);
        if (!why.empty())
            failed += (failed.empty() ? "" : "; ") + path + ": " + why;
    }
    Fail(inWhat + " did not reach " +
         (failed.empty() ? std::string("every log file asked for (the library could not write "
                                       "it; --verbose shows its reports)")
                         : failed));
}

void RunWrite(const Output& inOut, const WriteOptions& inOptions)
{
    fdn::LogFile* log = Log();
    Reports reports;
    log->WriteToLog(U16(inOptions.text), inOptions.timestamp || inOptions.time.has_value(),
                    inOptions.where, inOptions.time.value_or(0));
    if (!reports.Empty())
        FailForLogFiles("the entry", inOptions.where);
    inOut.Emit({{"written", inOptions.text}, {"where", WhereToJson(inOptions.where)}}, "");
}

void RunBlock(const Output& inOut, Block inBlock, const WhereOptions& inOptions)
{
    fdn::LogFile* log = Log();
    Reports reports;
    const auto where = static_cast<fdn::WriteWhereOptions>(inOptions.where);
    switch (inBlock)
    {
    case Block::kHeader:
        log->WriteHeader(where);
        break;
    case Block::kFooter:
        log->WriteFooter(where);
        break;
    case Block::kSeparator:
        log->AddNewLineSeperator(inOptions.where);
        break;
    }
    if (!reports.Empty())
        FailForLogFiles("the block", inOptions.where);
    inOut.Emit({{"where", WhereToJson(inOptions.where)}}, "");
}

void RunClear(const Output& inOut, const FileOptions& inOptions)
{
    fdn::LogFile* log = Log();
    Reports reports;
    if (inOptions.errorLog)
        log->ClearErrorLog();
    else
        log->ClearLog();
    const std::string path = LogPath(inOptions.errorLog);
    if (!reports.Empty())
        Fail("the log file " + path + " could not be cleared");
    inOut.Emit({{"cleared", path}}, "cleared " + path);
}

void AddWhere(CLI::App* inCommand, WhereOptions& ioOptions)
{
    inCommand
        ->add_option("--where", ioOptions.whereText,
                     "Destinations: log, error, trace (comma-separated)")
        ->capture_default_str();
}
} // namespace

void AddLogCommands(Cli& ioCli)
{
    std::vector<std::string> destinations;
    for (const Destination& destination : kDestinations)
        destinations.push_back(destination.name);
    ioCli.SetArgumentWords("WHERE", destinations);
    CLI::App* log = ioCli.AddGroup(ioCli.Root(), "log", "The encoding log files",
                                   "  orvo-foundation log show\n"
                                   "  orvo-foundation log write 'Queue started' --timestamp\n");

    CLI::App* path =
        ioCli.AddCommand(*log, "path", "Where the log files are", "  orvo-foundation log path\n");
    ioCli.OnRun(path, {}, RunPath);

    auto show = std::make_shared<ShowOptions>();
    CLI::App* showCommand =
        ioCli.AddCommand(*log, "show", "Print a log file as UTF-8, a line for each of its lines",
                         "  orvo-foundation log show --error\n"
                         "  orvo-foundation log show --tail 20 --follow\n"
                         "  orvo-foundation log show --json --follow | jq .text\n");
    showCommand->add_flag("--error", show->errorLog, "The error log file");
    showCommand->add_option("--tail", show->tailText, "Only the last N lines")->type_name("N");
    showCommand->add_flag("--follow", show->follow,
                          "Go on printing lines as they are written, until a signal (Ctrl-C) "
                          "ends it; with --json one JSON object a line");
    ioCli.OnRunWithStatus(
        showCommand,
        [show]
        {
            if (show->tailText.empty())
                return;
            const auto lines = ParseDecimalUInt(show->tailText);
            if (!lines)
                UsageError("--tail takes a whole number of lines in decimal digits, not '" +
                           show->tailText + "'");
            show->tail = *lines;
        },
        [show](const Output& inOut) { return RunShow(inOut, *show); });

    auto write = std::make_shared<WriteOptions>();
    CLI::App* writeCommand =
        ioCli.AddCommand(*log, "write", "Write one entry",
                         "  orvo-foundation log write 'Queue started' --timestamp\n"
                         "  orvo-foundation log write 'Disk full' --where log,error\n");
    writeCommand->add_option("TEXT", write->text, "The entry")->required();
    writeCommand->add_flag("--timestamp", write->timestamp, "Put a timestamp before the entry");
    // Read as text and parsed as plain decimal: the command line's own conversion would take
    // "010" for octal 8.
    CLI::Option* timeOption =
        writeCommand
            ->add_option(
                "--time", write->timeText,
                "Seconds since the epoch for the timestamp, in decimal; 0 stands for now (implies "
                "--timestamp)")
            ->type_name("SECONDS");
    AddWhere(writeCommand, *write);
    ioCli.OnRun(
        writeCommand,
        [write, timeOption]
        {
            CheckUTF8("TEXT", write->text);
            write->where = ParseWhere(write->whereText);
            if (timeOption->count() == 0)
                return;
            write->time = ParseDecimalTime(write->timeText);
            if (!write->time)
                UsageError("--time takes whole seconds since the epoch in decimal digits, not '" +
                           write->timeText + "'");
        },
        [write](const Output& inOut) { RunWrite(inOut, *write); });

    struct BlockCommand
    {
        const char* name;
        const char* description;
        Block block;
    };
    for (const BlockCommand& command :
         {BlockCommand{"header", "Write the header block", Block::kHeader},
          BlockCommand{"footer", "Write the footer block", Block::kFooter},
          BlockCommand{"separator", "Write an empty line", Block::kSeparator}})
    {
        auto where = std::make_shared<WhereOptions>();
        CLI::App* blockCommand = ioCli.AddCommand(*log, command.name, command.description,
                                                  std::string("  orvo-foundation log ") +
                                                      command.name + " --where log,error\n");
        AddWhere(blockCommand, *where);
        const Block block = command.block;
        ioCli.OnRun(
            blockCommand, [where] { where->where = ParseWhere(where->whereText); },
            [where, block](const Output& inOut) { RunBlock(inOut, block, *where); });
    }

    auto clear = std::make_shared<FileOptions>();
    CLI::App* clearCommand = ioCli.AddCommand(*log, "clear", "Empty a log file",
                                              "  orvo-foundation log clear --error\n");
    clearCommand->add_flag("--error", clear->errorLog, "The error log file");
    ioCli.OnRun(clearCommand, {}, [clear](const Output& inOut) { RunClear(inOut, *clear); });
}
} // namespace orvotool
