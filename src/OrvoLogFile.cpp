// The encoding log: byte format, write path and the process-wide instance.
#include "LogFile.h"

#include <bit>
#include <cstddef>
#include <cstring>
#include <ctime>
#include <iomanip>
#include <locale>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>

#include <sys/stat.h>

#include <boost/thread/recursive_mutex.hpp>

#include "vyrcore/config.h"
#include "vyrcore/debug.h"
#include "vyrcore/paths.h"
#include "vyrcore/string.h"

namespace Orvo::foundation
{
using vyrcore::filesupport::Dir;
using vyrcore::filesupport::File;
using vyrcore::filesupport::file_exception;
using vyrcore::filesupport::OPlatformByteStream;

LogFile* LogFile::mInstance = nullptr;

namespace
{
using Lock = std::lock_guard<boost::recursive_mutex>;

// Appending, so that the records of other processes writing the same file are never
// overwritten, and locked, so that the length a record is placed after stays true until the
// record is written.
constexpr std::uint32_t kStreamFlags =
    OPlatformByteStream::kWrite | OPlatformByteStream::kAppend | OPlatformByteStream::kLock;
constexpr std::string_view kBOM = "\xFF\xFE";
constexpr const char* kTraceCategory = "Orvo";
constexpr int kTraceLevel = 1;
constexpr char16_t kLineEnd = u'\n';
constexpr std::u16string_view kStampSeparator = u" : ";
// Written for a time that the system cannot break down into local time, or whose year has not
// four digits (the pattern's "%Y" would make the stamp narrower or wider): as wide as a real
// stamp, and plainly not one (no month 00 or hour 00 on a 12-hour clock).
constexpr const char* kUnknownTimeStamp = "00/00/0000 00:00:00 AM";
constexpr std::size_t kStampUnits = std::char_traits<char>::length(kUnknownTimeStamp);

// Both locks are made on first use (thread-safe initialisation of a local static) and are
// never destroyed, so that a write from a thread still running at process exit finds them.
boost::recursive_mutex& CreationLock()
{
    static auto* sLock = new boost::recursive_mutex;
    return *sLock;
}

boost::recursive_mutex& WriteLock()
{
    static auto* sLock = new boost::recursive_mutex;
    return *sLock;
}

// The trace-enabled answer for the category, asked again only when the trace configuration
// has changed since it was last asked. Guarded by the write lock.
vyrcore::debug::CachedTraceEnabled sOrvoTrace(kTraceCategory, kTraceLevel);

std::int64_t Now()
{
    return static_cast<std::int64_t>(std::time(nullptr));
}

// Local time of inTime in the pattern "%m/%d/%Y %I:%M:%S %p", through the time-formatting
// facet of the process's global locale. Safe on several threads at once (re-entrant
// conversion, one stream per call).
std::string GetTimeStampForTime(std::int64_t inTime)
{
    const auto time = static_cast<std::time_t>(inTime);
    std::tm local{};
    if (static_cast<std::int64_t>(time) != inTime || localtime_r(&time, &local) == nullptr)
        return kUnknownTimeStamp;
    const long long year = static_cast<long long>(local.tm_year) + 1900;
    if (year < 1000 || year > 9999)
        return kUnknownTimeStamp;

    std::ostringstream stream;
    stream << std::put_time(&local, "%m/%d/%Y %I:%M:%S %p");
    if (!stream)
        return kUnknownTimeStamp;
    return std::move(stream).str();
}

// The stamp of inTime, formatted once for each second: entries come many a second, and each
// of them would otherwise pay for the locale's formatting. One per thread, so that threads
// writing at once share nothing here.
const std::string& CachedTimeStamp(std::int64_t inTime)
{
    thread_local std::int64_t sTime = 0;
    thread_local std::string sStamp;
    if (sStamp.empty() || sTime != inTime)
    {
        sStamp = GetTimeStampForTime(inTime);
        sTime = inTime;
    }
    return sStamp;
}

UTF16String TimeStampText(std::int64_t inTime)
{
    return vyrcore::string::AsciiToUTF16(CachedTimeStamp(inTime));
}

// Appends code units to outBytes as little-endian bytes, whatever the machine's byte order.
void AppendUnits(std::string& outBytes, std::u16string_view inUnits)
{
    const std::size_t at = outBytes.size();
    outBytes.resize(at + 2 * inUnits.size());
    char* out = outBytes.data() + at;
    if constexpr (std::endian::native == std::endian::little)
    {
        std::memcpy(out, inUnits.data(), 2 * inUnits.size());
        return;
    }
    for (const char16_t unit : inUnits)
    {
        *out++ = static_cast<char>(unit & 0xFF);
        *out++ = static_cast<char>(unit >> 8);
    }
}

// Appends ASCII text to outBytes as little-endian UTF-16 code units.
void AppendAscii(std::string& outBytes, std::string_view inText)
{
    const std::size_t at = outBytes.size();
    outBytes.resize(at + 2 * inText.size()); // the high bytes are the zeros resize adds
    char* out = outBytes.data() + at;
    for (const char c : inText)
    {
        *out = c;
        out += 2;
    }
}

// The bytes of one record: a line end, optionally the stamp and its separator, the text.
// outBytes: where they are appended.
void AppendRecordBytes(std::string& outBytes, const UTF16String& inText, bool inAddTimeStamp,
                       std::int64_t inTime)
{
    std::string& bytes = outBytes;
    AppendUnits(bytes, std::u16string_view(&kLineEnd, 1));
    if (inAddTimeStamp)
    {
        AppendAscii(bytes, CachedTimeStamp(inTime != 0 ? inTime : Now()));
        AppendUnits(bytes, kStampSeparator);
    }
    AppendUnits(bytes, inText);
}

std::string RecordBytes(const UTF16String& inText, bool inAddTimeStamp, std::int64_t inTime)
{
    std::string bytes;
    AppendRecordBytes(bytes, inText, inAddTimeStamp, inTime);
    return bytes;
}

// The text of the header block's one record.
UTF16String HeaderText()
{
    vyrcore::UTF16StringStream line(vyrcore::config::Localizer::Get().Localize(
        "$$$/Orvo/foundation/LogHeader=Log File Created: "));
    line << TimeStampText(Now()) << kLineEnd;
    UTF16String text = line.str();
    text.append(text.size(), u'-');
    return text;
}

// Creates a missing file with its first bytes in one step, so that another process writing
// or preparing the same file at the same moment never writes before or between them. Returns
// false when the file exists (also when another process has just created it); a file that
// cannot be created is reported.
bool CreatePreparedFile(const File& inFile, std::string_view inBytes)
{
    try
    {
        return inFile.CreateWithContent(inBytes);
    }
    catch (const file_exception&)
    {
        VYR_ASSERT_TEXT(false, "0", "");
        return false;
    }
}

// What stands at a log file's path, judged through the links it may have.
enum class Found
{
    kNothing,
    kFile,
    // A folder, a pipe, a device: nothing a log can be written into.
    kOther,
};

Found WhatStandsAt(const File& inFile)
{
    const std::optional<std::string> path = vyrcore::paths::SystemPath(inFile.FullPath());
    struct stat st;
    if (!path || path->empty() || stat(path->c_str(), &st) != 0)
        return Found::kNothing;
    return S_ISREG(st.st_mode) ? Found::kFile : Found::kOther;
}

// True when a log file is to be prepared at inFile: nothing stands there yet. Something there
// that is not a file cannot become one, which is a failure to create it and reported so.
bool NeedsPreparing(const File& inFile)
{
    const Found found = WhatStandsAt(inFile);
    VYR_ASSERT_TEXT(found != Found::kOther, "0",
                    "something that is not a file stands where the log file should be\n");
    return found == Found::kNothing;
}

// Closes the log's open file when it goes out of scope, also when an exception passes, so
// that a failed write never leaves a file open that would shut out every later write.
class CloseOnExit
{
public:
    explicit CloseOnExit(LogFile& inLog) : mLog(inLog) {}
    ~CloseOnExit() { mLog.CloseLogFile(); }
    CloseOnExit(const CloseOnExit&) = delete;
    CloseOnExit& operator=(const CloseOnExit&) = delete;

private:
    LogFile& mLog;
};
} // namespace

// ---- Instance ----

LogFile* LogFile::GetInstance()
{
    Lock creation(CreationLock());
    if (mInstance == nullptr)
        mInstance = new LogFile();
    return mInstance;
}

void LogFile::Terminate()
{
    Lock creation(CreationLock());
    Lock write(WriteLock());
    delete mInstance;
    mInstance = nullptr;
}

UTF16String LogFile::FindLogFilePath()
{
    const Dir prefDir = Dir::PrefDir();
    return prefDir.IsEmpty() ? UTF16String() : File(prefDir, u"OrvoEncodingLog.txt").FullPath();
}

UTF16String LogFile::FindErrorLogFilePath()
{
    const Dir prefDir = Dir::PrefDir();
    return prefDir.IsEmpty() ? UTF16String()
                             : File(prefDir, u"OrvoEncodingErrorLog.txt").FullPath();
}

LogFile::LogFile()
{
    const Dir prefDir = Dir::PrefDir();
    if (prefDir.IsEmpty())
    {
        // Joining the names to an empty folder would put the files at the root or in the
        // working folder; leave the paths empty instead until the application sets them.
        VYR_ASSERT_TEXT(false, "!vyrcore::filesupport::Dir::PrefDir().IsEmpty()",
                        "The encoding log was created before the preferences folder was set\n");
        return;
    }

    const File logFile(FindLogFilePath());
    const File errorLogFile(FindErrorLogFilePath());
    mLogFilePath = logFile.FullPath();
    mErrorLogFilePath = errorLogFile.FullPath();

    // Several processes may start at once. Each file appears on disk with its first bytes
    // already in it, and the log file last: a process that finds the log file has nothing
    // left to prepare, and of those that find it missing only one creates it.
    Lock write(WriteLock());
    if (NeedsPreparing(logFile))
    {
        WriteBOMToFile(mErrorLogFilePath);
        std::string first(kBOM);
        first += RecordBytes(HeaderText(), false, 0);
        CreatePreparedFile(logFile, first);
    }
    // Asked only now: the byte-order mark above may have created the error log file.
    if (NeedsPreparing(errorLogFile))
        CreatePreparedFile(errorLogFile, RecordBytes(HeaderText(), false, 0));
}

LogFile::~LogFile()
{
    CloseLogFile();
}

bool LogFile::Exists()
{
    Lock write(WriteLock());
    return mFile != nullptr && mFile->Exists();
}

void LogFile::ClearLog()
{
    Lock write(WriteLock());
    CloseOnExit closer(*this);
    OpenLogFile(mLogFilePath, false);
}

void LogFile::ClearErrorLog()
{
    Lock write(WriteLock());
    CloseOnExit closer(*this);
    OpenLogFile(mErrorLogFilePath, false);
}

UTF16String LogFile::GetLogFilePath()
{
    Lock write(WriteLock());
    return mLogFilePath;
}

UTF16String LogFile::GetErrorLogFilePath()
{
    Lock write(WriteLock());
    return mErrorLogFilePath;
}

bool LogFile::SetLogFilePath(const UTF16String& inPath)
{
    Lock write(WriteLock());
    mLogFilePath = inPath;
    return true;
}

bool LogFile::SetErrorLogFilePath(const UTF16String& inPath)
{
    Lock write(WriteLock());
    mErrorLogFilePath = inPath;
    return true;
}

// ---- Opening and closing ----

bool LogFile::OpenLogFile(const UTF16String& inPath, bool inAppend)
{
    Lock write(WriteLock());
    if (mFile)
        CloseLogFile();

    mFile = std::make_unique<File>(inPath, vyrcore::filesupport::kStorageDefault);
    try
    {
        if (inPath.empty())
            throw file_exception(inPath, "the log file has no path");
        // The stream creates a missing file for appending (private, as Create makes it).
        if (!inAppend)
        {
            if (mFile->Exists())
                mFile->Delete();
            mFile->Create(false);
        }
        mStream = std::make_unique<OPlatformByteStream>(*mFile, kStreamFlags);
    }
    catch (const file_exception&)
    {
        VYR_ASSERT_TEXT(false, "0", "");
        return false;
    }
    return true;
}

void LogFile::CloseLogFile()
{
    Lock write(WriteLock());
    if (!mFile)
        return;
    mStream.reset();
    mFile.reset();
}

// ---- Writing ----

void LogFile::WriteBOMToFile(const UTF16String& inPath)
{
    const File file(inPath, vyrcore::filesupport::kStorageDefault);
    if (!inPath.empty() && !file.Exists())
    {
        CreatePreparedFile(file, kBOM);
        return;
    }
    CloseOnExit closer(*this);
    if (!OpenLogFile(inPath, true))
        return;
    try
    {
        if (mStream->GetLength() != 0)
        {
            VYR_ASSERT_TEXT(false, "0", "");
            return;
        }
        mStream->Write(kBOM.data(), kBOM.size());
    }
    catch (const file_exception&)
    {
        VYR_ASSERT_TEXT(false, "false", "Caught an exception while writing to file\n");
    }
}

void LogFile::WriteBOM()
{
    Lock write(WriteLock());
    if (mFile)
    {
        VYR_ASSERT_TEXT(false, "0", "");
        CloseLogFile();
    }
    else
    {
        WriteBOMToFile(mLogFilePath);
    }
    WriteBOMToFile(mErrorLogFilePath);
}

void LogFile::WriteHelper(const UTF16String& inText, bool inAddTimeStamp, std::int64_t inTime)
{
    Lock write(WriteLock());
    if (!mStream)
    {
        VYR_ASSERT_TEXT(false, "mStream", "No log file is open\n");
        return;
    }
    try
    {
        // One write per record, so that a crash loses a record whole or not at all. A write
        // cut short earlier (a full disk, a file-size limit) may have left the file ending on
        // an odd byte: one padding byte puts this record on a code-unit boundary again, so
        // that it and every later record read as written.
        std::string bytes;
        bytes.reserve(2 + 2 * (1 + kStampUnits + kStampSeparator.size() + inText.size()));
        if (mStream->GetLength() % 2 != 0)
            bytes.push_back('\0');
        AppendRecordBytes(bytes, inText, inAddTimeStamp, inTime);
        mStream->Write(bytes.data(), bytes.size());
    }
    catch (const file_exception&)
    {
        VYR_ASSERT_TEXT(false, "false", "Caught an exception while writing to file\n");
    }
}

void LogFile::WriteEntryToFile(const UTF16String& inPath, const UTF16String& inText,
                               bool inAddTimeStamp, std::int64_t inTime)
{
    CloseOnExit closer(*this);
    if (OpenLogFile(inPath, true))
        WriteHelper(inText, inAddTimeStamp, inTime);
}

void LogFile::WriteToLog(const UTF16String& inText, bool inAddTimeStamp, std::uint32_t inWhere,
                         std::int64_t inTime)
{
    Lock write(WriteLock());
    if (inText.empty())
        return;

    // A file opened by the application and not closed again is left alone: both file
    // destinations are skipped rather than closing it under its owner.
    const bool fileWasOpen = mFile != nullptr;
    if ((inWhere & kWriteWhereLog) != 0)
    {
        if (fileWasOpen)
            VYR_ASSERT_TEXT(false, "0", "");
        else
            WriteEntryToFile(mLogFilePath, inText, inAddTimeStamp, inTime);
    }
    if ((inWhere & kWriteWhereErrorLog) != 0)
    {
        if (fileWasOpen)
            VYR_ASSERT_TEXT(false, "0", "");
        else
            WriteEntryToFile(mErrorLogFilePath, inText, inAddTimeStamp, inTime);
    }
    if ((inWhere & kWriteWhereTrace) != 0 && sOrvoTrace.IsEnabled())
    {
        std::string message = vyrcore::string::UTF16ToUTF8(inText);
        message += '\n';
        vyrcore::debug::Trace(kTraceLevel, kTraceCategory, message);
    }
}

void LogFile::WriteHeader(WriteWhereOptions inWhere)
{
    WriteToLog(HeaderText(), false, inWhere, 0);
}

void LogFile::WriteFooter(WriteWhereOptions inWhere)
{
    vyrcore::UTF16StringStream line(vyrcore::config::Localizer::Get().Localize(
        "$$$/Orvo/foundation/LogFooter=Log File Closed: "));
    line << TimeStampText(Now()) << kLineEnd << kLineEnd;
    const UTF16String& footer = line.str();

    UTF16String rule(1, kLineEnd);
    rule.append(footer.size(), u'-');

    // Held across both records, so that no other thread's entry lands between them.
    Lock write(WriteLock());
    WriteToLog(rule, false, inWhere, 0);
    WriteToLog(footer, false, inWhere, 0);
}

void LogFile::AddNewLineSeperator(unsigned int inWhere)
{
    WriteToLog(UTF16String(1, kLineEnd), false, inWhere, 0);
}
} // namespace Orvo::foundation
