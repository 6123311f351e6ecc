// orvo-foundation log: the encoding log and the error log.
#include <cerrno>
#include <cstring>
#include <fstream>
#include <iostream>
#include <sstream>

#include "Commands.h"
#include "LogFile.h"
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

// Reads a UTF-16LE log file (byte-order mark optional) as UTF-8.
std::string DecodeLog(const std::string& inPath)
{
    std::ifstream in(inPath, std::ios::binary);
    if (!in)
        Fail("cannot read the log file " + inPath + ": " + std::strerror(errno));
    std::ostringstream bytes;
    bytes << in.rdbuf();
    const std::string data = bytes.str();
    const std::size_t start = data.size() >= 2 && data[0] == '\xFF' && data[1] == '\xFE' ? 2 : 0;
    UTF16String text;
    text.reserve((data.size() - start) / 2);
    for (std::size_t i = start; i + 1 < data.size(); i += 2)
        text.push_back(static_cast<char16_t>(static_cast<unsigned char>(data[i]) |
                                             (static_cast<unsigned char>(data[i + 1]) << 8)));
    return U8(text);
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

// The log as records: one per line, with the line's timestamp apart when it has one.
nlohmann::json LogRecords(const std::string& inText)
{
    // A stamp and its separator: "0" stands for a digit, "A" for A or P.
    constexpr std::string_view kStamp = "00/00/0000 00:00:00 AM : ";
    const auto isStamp = [kStamp](std::string_view inLine)
    {
        if (inLine.size() < kStamp.size())
            return false;
        for (std::size_t i = 0; i < kStamp.size(); ++i)
        {
            const char c = inLine[i];
            const bool ok = kStamp[i] == '0'   ? c >= '0' && c <= '9'
                            : kStamp[i] == 'A' ? c == 'A' || c == 'P'
                                               : c == kStamp[i];
            if (!ok)
                return false;
        }
        return true;
    };
    constexpr std::size_t kStampLength = 22; // without the separator
    nlohmann::json records = nlohmann::json::array();
    std::size_t start = inText.empty() || inText[0] != '\n' ? 0 : 1;
    while (start <= inText.size() && !inText.empty())
    {
        const std::size_t end = std::min(inText.find('\n', start), inText.size());
        const std::string_view line(inText.data() + start, end - start);
        if (isStamp(line))
            records.push_back({{"time", std::string(line.substr(0, kStampLength))},
                               {"text", std::string(line.substr(kStamp.size()))}});
        else
            records.push_back({{"time", nullptr}, {"text", std::string(line)}});
        start = end + 1;
    }
    return records;
}

void RunPath(const Output& inOut)
{
    LibraryLook look;
    const std::string logPath = FindLogPath(false);
    const std::string errorPath = FindLogPath(true);
    inOut.Emit({{"log", logPath}, {"errorLog", errorPath}},
               "log: " + logPath + "\nerror log: " + errorPath);
}

void RunShow(const Output& inOut, const FileOptions& inOptions)
{
    LibraryLook look;
    const std::string path = FindLogPath(inOptions.errorLog);
    const std::string text = DecodeLog(path);
    if (inOut.json)
        inOut.Emit({{"path", path}, {"records", LogRecords(text)}}, "");
    else
        std::cout << text << (text.empty() || text.back() == '\n' ? "" : "\n");
}

void RunWrite(const Output& inOut, const WriteOptions& inOptions)
{
    fdn::LogFile* log = Log();
    Reports reports;
    log->WriteToLog(U16(inOptions.text), inOptions.timestamp || inOptions.time.has_value(),
                    inOptions.where, inOptions.time.value_or(0));
    if (!reports.Empty())
        Fail("the entry could not be written to every log file asked for");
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
        Fail("the block could not be written to every log file asked for");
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
    CLI::App* log = ioCli.AddGroup(ioCli.Root(), "log", "The encoding log files",
                                   "  orvo-foundation log show\n"
                                   "  orvo-foundation log write 'Queue started' --timestamp\n");

    CLI::App* path =
        ioCli.AddCommand(*log, "path", "Where the log files are", "  orvo-foundation log path\n");
    ioCli.OnRun(path, {}, RunPath);

    auto show = std::make_shared<FileOptions>();
    CLI::App* showCommand = ioCli.AddCommand(*log, "show", "Print a log file as UTF-8",
                                             "  orvo-foundation log show --error\n");
    showCommand->add_flag("--error", show->errorLog, "The error log file");
    ioCli.OnRun(showCommand, {}, [show](const Output& inOut) { RunShow(inOut, *show); });

    auto write = std::make_shared<WriteOptions>();
    CLI::App* writeCommand =
        ioCli.AddCommand(*log, "write", "Write one entry",
                         "  orvo-foundation log write 'Queue started' --timestamp\n"
                         "  orvo-foundation log write 'Disk full' --where log,error\n");
    writeCommand->add_option("TEXT", write->text, "The entry")->required();
    writeCommand->add_flag("--timestamp", write->timestamp, "Put a timestamp before the entry");
    // Read as text and parsed as plain decimal: the command line's own conversion would take
    // "010" for octal 8.
    CLI::Option* timeOption = writeCommand->add_option(
        "--time", write->timeText,
        "Seconds since the epoch for the timestamp, in decimal; 0 stands for now (implies "
        "--timestamp)");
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
