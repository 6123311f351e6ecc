// The encoding log: byte format of both files, the write path and its destinations, the
// process-wide instance and the first-use preparation of the files.
#include "LogFile.h"

#include <sys/resource.h>

#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <limits>
#include <mutex>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

#include "ChildProcess.h"
#include "LogFileSupport.h"
#include "TestSupport.h"
#include "vyrcore/config.h"
#include "vyrcore/debug.h"

namespace
{
using namespace Orvo::foundation;
namespace fs = std::filesystem;
using orvo::test::AssertCapture;
using orvo::test::IsStamp;
using orvo::test::ReadFileBytes;
using orvo::test::U16;
using orvo::test::U8;
using orvo::test::WriteFileBytes;
using Conditions = std::vector<std::string>;

// U+FEFF with its low byte first. It is kept as raw bytes rather than passed through LE, so that
// it can be joined directly to expected file contents.
const std::string kBOM = "\xFF\xFE";
// A header block as it reads after MaskStamps.
const std::string kMaskedHeader = "\nLog File Created: <stamp>\n" + std::string(41, '-');

// The UTF-16LE bytes of a text given as UTF-8.
std::string LE(const std::string& inUTF8)
{
    std::string bytes;
    // The loop runs over code units, not characters: a character beyond U+FFFF arrives as a
    // surrogate pair and gives four bytes.
    for (char16_t unit : U16(inUTF8))
    {
        // Low byte first: U+0416 becomes 16 04, and an ASCII letter is followed by a zero byte.
        bytes.push_back(static_cast<char>(unit & 0xFF));
        bytes.push_back(static_cast<char>(unit >> 8));
    }
    return bytes;
}

// A file's UTF-16LE content (after inSkip bytes) as UTF-8, for pattern checks.
std::string TextOf(const fs::path& inPath, std::size_t inSkip = 0)
{
    const std::string bytes = ReadFileBytes(inPath);
    std::u16string units;
    // An odd byte at the end is dropped by the i + 1 bound. inSkip has to be even, 2 to pass a
    // byte-order mark, or the pairing of bytes shifts. The casts to unsigned char keep bytes above
    // 0x7F from being sign-extended into the other half of the unit.
    for (std::size_t i = inSkip; i + 1 < bytes.size(); i += 2)
        units.push_back(static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) |
                                              (static_cast<unsigned char>(bytes[i + 1]) << 8)));
    return U8(units);
}

// inText with every stamp replaced by "<stamp>", for comparing blocks that carry the current
// time.
std::string MaskStamps(const std::string& inText)
{
    std::string masked;
    for (std::size_t i = 0; i < inText.size();)
    {
        if (IsStamp(inText, i))
        {
            masked += "<stamp>";
            // The width of one stamp: "06/01/2024 03:05:00 PM" is 10 + 1 + 8 + 1 + 2 = 22
            // characters. Stepping over all of it keeps its digits out of the result.
            i += 22;
        }
        else
        {
            masked += inText[i++];
        }
    }
    return masked;
}

vyrcore::UTF16String P(const fs::path& inPath)
{
    return U16(inPath.string());
}

// Trace records sent while alive.
class TraceCapture
{
public:
    TraceCapture()
    {
        // The sink captures this, so the object must stay where it is until the destructor puts
        // the previous sink back. The mutex member already rules out copying and moving.
        mPrevious = vyrcore::debug::SetTraceSink(
            [this](int inLevel, std::string_view inCategory, std::string_view inMessage)
            {
                std::lock_guard lock(mMutex);
                // The views are copied into strings, because the text behind them need not outlive
                // the call.
                mRecords.emplace_back(inLevel, std::string(inCategory), std::string(inMessage));
            });
    }
    // Restores the sink that was active before. Captures that overlap therefore have to end in
    // reverse order of their creation, as scoped objects do.
    ~TraceCapture() { vyrcore::debug::SetTraceSink(mPrevious); }

    // Returns a copy made under the lock, so the caller can go through it while further records
    // arrive.
    std::vector<std::tuple<int, std::string, std::string>> Records()
    {
        std::lock_guard lock(mMutex);
        return mRecords;
    }

private:
    std::mutex mMutex;
    std::vector<std::tuple<int, std::string, std::string>> mRecords;
    vyrcore::debug::TraceSink mPrevious;
};

class LogFileTest : public ::testing::Test
{
protected:
    // The preferences folder is set before the test body can call GetInstance, since the instance
    // takes its two paths from that folder when it is made. Each test gets a new folder and so
    // starts without log files.
    void SetUp() override
    {
        setenv("TZ", "UTC", 1);
        // localtime_r is not required to look at TZ again by itself, so tzset has to follow every
        // change of the variable.
        tzset();
        mPrefs = orvo::test::MakeTempDir("prefs");
        vyrcore::config::SetClientPrefsDir(P(mPrefs));
    }
    // The instance is process-wide. Ending it here makes the next test build its own, with paths
    // in that test's folder.
    void TearDown() override { LogFile::Terminate(); }

    fs::path LogPath() const { return mPrefs / "OrvoEncodingLog.txt"; }
    fs::path ErrorLogPath() const { return mPrefs / "OrvoEncodingErrorLog.txt"; }

    // The instance, pointed at two files that do not exist yet in a folder of their own, so
    // that the files hold exactly what the test writes.
    LogFile& BareLog()
    {
        // Creating the instance prepares the files in the preferences folder. The paths are moved
        // only afterwards, so the byte-order mark and header stay out of mLog and mErrorLog.
        LogFile* log = LogFile::GetInstance();
        const fs::path dir = orvo::test::MakeTempDir("logs");
        mLog = dir / "log.txt";
        mErrorLog = dir / "error.txt";
        log->SetLogFilePath(P(mLog));
        log->SetErrorLogFilePath(P(mErrorLog));
        return *log;
    }

    // LogPath and ErrorLogPath are computed from this folder at each call, so a test that replaces
    // mPrefs moves them too.
    fs::path mPrefs;
    // This path and mErrorLog are empty until BareLog has run; tests that work on the prepared
    // files use LogPath and ErrorLogPath instead.
    fs::path mLog;
    fs::path mErrorLog;
};

// ---- Byte format

TEST_F(LogFileTest, WorkedExampleIsWrittenByteForByte)
{
    // 1 June 2024, 3:05:00 pm in central European summer time.
    setenv("TZ", "CET-1CEST,M3.5.0,M10.5.0/3", 1);
    tzset();
    // 13:05:00 UTC on 1 June 2024. The zone rule puts that date in summer time, two hours ahead of
    // UTC, which gives 03:05:00 PM in the entry.
    const std::int64_t kQueueStarted = 1717247100;

    AssertCapture asserts;
    LogFile* log = LogFile::GetInstance();
    log->WriteToLog(u"Queue started", true, kWriteWhereLog, kQueueStarted);
    log->AddNewLineSeperator(kWriteWhereLog);
    log->WriteFooter(kWriteWhereLog);

    // The header and footer carry the current time; take their stamps from the file and check
    // their form, then compare every byte.
    const std::string text = TextOf(LogPath(), 2);
    const std::string headerLabel = "\nLog File Created: ";
    ASSERT_EQ(text.rfind(headerLabel, 0), 0u) << text;
    const std::string headerStamp = text.substr(headerLabel.size(), 22);
    const std::string footerLabel = "\nLog File Closed: ";
    const auto footerAt = text.rfind(footerLabel);
    ASSERT_NE(footerAt, std::string::npos) << text;
    const std::string footerStamp = text.substr(footerAt + footerLabel.size(), 22);
    EXPECT_TRUE(IsStamp(headerStamp, 0)) << headerStamp;
    EXPECT_TRUE(IsStamp(footerStamp, 0)) << footerStamp;

    // The dash count is label plus stamp plus a small addition: 18 + 22 + 1 for the header and 17
    // + 22 + 2 for the footer. With the English labels both come to 41, so one string serves for
    // both rows.
    const std::string dashes(41, '-');
    // Four line ends stand between the entry and the footer's dashes. The footer block itself
    // starts with two of them; the other two come from the separator.
    const std::string expected = kBOM + LE("\n" // line 1
                                           "Log File Created: " +
                                           headerStamp + "\n" +                       // 2
                                           dashes + "\n" +                            // 3
                                           "06/01/2024 03:05:00 PM : Queue started\n" // 4
                                           "\n"                                       // 5
                                           "\n"                                       // 6
                                           "\n" +                                     // 7
                                           dashes +
                                           "\n" +                                     // 8
                                           "Log File Closed: " + footerStamp + "\n" + // 9
                                           "\n");                                     // 10
    EXPECT_EQ(ReadFileBytes(LogPath()), expected);
    // First use puts the header into the log alone; the error log gets just its byte-order mark.
    EXPECT_EQ(ReadFileBytes(ErrorLogPath()), kBOM);
    EXPECT_EQ(asserts.Count(), 0u);

    // Ending the instance writes nothing, no footer in particular.
    LogFile::Terminate();
    EXPECT_EQ(ReadFileBytes(LogPath()), expected);
    EXPECT_EQ(ReadFileBytes(ErrorLogPath()), kBOM);
}

TEST_F(LogFileTest, RecordHoldsLineEndOptionalStampAndTextUnchanged)
{
    constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
    constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();
    struct Case
    {
        const char* name;
        std::string text;
        bool stamp;
        std::int64_t time;
        std::string record;
    };
    // These times are read in UTC, as set in SetUp: 1717247100 is 13:05, hence 01:05 PM, and
    // 1717200000 is midnight of the same day. A time that cannot be shown gives an all-zero stamp
    // of the same 22 characters, so the text after it starts at the same column.
    const Case kCases[] = {
        {"no stamp, no separator", "Encoding clip.mp4", false, 1717247100, "\nEncoding clip.mp4"},
        {"stamp of the given time", "Done", true, 1717247100, "\n06/01/2024 01:05:00 PM : Done"},
        {"midnight is 12 AM", "x", true, 1717200000, "\n06/01/2024 12:00:00 AM : x"},
        {"negative time", "x", true, -1, "\n12/31/1969 11:59:59 PM : x"},
        {"later lines carry no stamp", "first\nsecond\n", true, 1717247100,
         "\n06/01/2024 01:05:00 PM : first\nsecond\n"},
        {"text beyond ASCII", "Café – 映像 😀", false, 0, "\nCafé – 映像 😀"},
        {"time too late to break down", "x", true, kMax, "\n00/00/0000 00:00:00 AM : x"},
        {"time too early to break down", "x", true, kMin, "\n00/00/0000 00:00:00 AM : x"},
        // The stamp keeps its width: a year of more or fewer than four digits is not shown.
        {"last second of year 9999", "x", true, 253402300799, "\n12/31/9999 11:59:59 PM : x"},
        {"year 10000", "x", true, 253402300800, "\n00/00/0000 00:00:00 AM : x"},
        {"first second of year 1000", "x", true, -30610224000, "\n01/01/1000 12:00:00 AM : x"},
        {"year 999", "x", true, -30610224001, "\n00/00/0000 00:00:00 AM : x"},
    };
    LogFile& log = BareLog();
    for (const Case& c : kCases)
    {
        SCOPED_TRACE(c.name);
        // Records are appended, so the file is removed to leave exactly one record to compare. A
        // file created by WriteToLog gets no byte-order mark, which is why the record alone is
        // expected.
        fs::remove(mLog);
        log.WriteToLog(U16(c.text), c.stamp, kWriteWhereLog, c.time);
        EXPECT_EQ(ReadFileBytes(mLog), LE(c.record));
    }
}

TEST_F(LogFileTest, ZeroTimeStampsTheCurrentTime)
{
    // Builds the expected stamp with the C library, so that the result is checked against
    // something other than the log's own formatting.
    auto stampOf = [](std::time_t inTime)
    {
        std::tm local{};
        localtime_r(&inTime, &local);
        char text[32];
        std::strftime(text, sizeof text, "%m/%d/%Y %I:%M:%S %p", &local);
        return std::string(text);
    };
    LogFile& log = BareLog();
    // The clock may tick between these readings and the write. Each second from before to after is
    // therefore accepted, usually one or two candidates. Taken literally, a time of 0 would stamp
    // 01/01/1970 and match none of them.
    const std::time_t before = std::time(nullptr);
    log.WriteToLog(u"now", true, kWriteWhereLog, 0);
    const std::time_t after = std::time(nullptr);

    const std::string text = TextOf(mLog);
    std::vector<std::string> allowed;
    for (std::time_t t = before; t <= after; ++t)
        allowed.push_back("\n" + stampOf(t) + " : now");
    EXPECT_NE(std::find(allowed.begin(), allowed.end(), text), allowed.end()) << text;
}

// ---- Destinations

TEST_F(LogFileTest, DestinationsFollowTheMask)
{
    struct Case
    {
        std::uint32_t mask;
        bool log;
        bool errorLog;
        bool trace;
    };
    // Bit 1 selects the log, bit 2 the trace and bit 4 the error log; other bits are ignored. Thus
    // 8 reaches nothing, and 0xF9, binary 1111 1001, has of these three just bit 1 set and reaches
    // the log alone.
    const Case kCases[] = {
        {0, false, false, false}, {1, true, false, false},    {2, false, false, true},
        {4, false, true, false},  {5, true, true, false},     {7, true, true, true},
        {8, false, false, false}, {0xF9, true, false, false},
    };
    LogFile& log = BareLog();
    for (const Case& c : kCases)
    {
        SCOPED_TRACE("mask " + std::to_string(c.mask));
        // Both files must be gone before each case, since the checks below take the existence of a
        // file as the sign that this mask wrote to it.
        fs::remove(mLog);
        fs::remove(mErrorLog);
        TraceCapture traces;
        log.WriteToLog(u"entry", false, c.mask, 0);
        EXPECT_EQ(fs::exists(mLog), c.log);
        EXPECT_EQ(fs::exists(mErrorLog), c.errorLog);
        if (c.log)
        {
            EXPECT_EQ(ReadFileBytes(mLog), LE("\nentry"));
        }
        if (c.errorLog)
        {
            EXPECT_EQ(ReadFileBytes(mErrorLog), LE("\nentry"));
        }
        const auto records = traces.Records();
        // An ASSERT rather than an EXPECT, because records[0] is read below.
        ASSERT_EQ(records.size(), c.trace ? 1u : 0u);
        if (c.trace)
        {
            // The trace gets the line end after the text, while the files get it before.
            EXPECT_EQ(records[0], std::make_tuple(1, std::string("Orvo"), std::string("entry\n")));
        }
    }
}

TEST_F(LogFileTest, EmptyTextWritesNothingAnywhere)
{
    LogFile& log = BareLog();
    TraceCapture traces;
    AssertCapture asserts;
    // A stamp is asked for as well: empty text must not turn into a record holding a stamp alone,
    // nor create a file.
    log.WriteToLog(u"", true, kWriteWhereLog | kWriteWhereTrace | kWriteWhereErrorLog, 0);
    EXPECT_FALSE(fs::exists(mLog));
    EXPECT_FALSE(fs::exists(mErrorLog));
    EXPECT_TRUE(traces.Records().empty());
    EXPECT_EQ(asserts.Count(), 0u);
}

TEST_F(LogFileTest, TraceCarriesUTF8AndFollowsConfigurationChanges)
{
    LogFile& log = BareLog();
    TraceCapture traces;
    // Off first, then on: an answer kept past a configuration change would lose the later
    // records (the trace service itself drops records of a category that is off).
    vyrcore::debug::SetTraceLevel("Orvo", -1);
    log.WriteToLog(u"silenced", false, kWriteWhereTrace, 0);
    vyrcore::debug::SetTraceLevel("Orvo", 1);
    log.WriteToLog(u"Café 😀", true, kWriteWhereTrace, 1717247100);
    log.WriteToLog(u"again", false, kWriteWhereTrace, 0);
    // The level belongs to the process, not to the log instance, so it has to be given back for
    // the tests that follow.
    vyrcore::debug::ResetTraceLevel("Orvo");

    const auto records = traces.Records();
    // Two records for three calls: the first call was made while the category was off. The one
    // emoji, a surrogate pair in the input, must come out as a single four-byte UTF-8 sequence.
    ASSERT_EQ(records.size(), 2u);
    // No stamp in the trace: the trace service keeps its own time.
    EXPECT_EQ(std::get<2>(records[0]), "Caf\xC3\xA9 \xF0\x9F\x98\x80\n");
    EXPECT_EQ(std::get<2>(records[1]), "again\n");
}

TEST_F(LogFileTest, FileLeftOpenSkipsBothFilesButServesTheTrace)
{
    LogFile& log = BareLog();
    const fs::path other = mLog.parent_path() / "other.txt";
    EXPECT_FALSE(log.Exists());
    // The log holds one open file at a time, so a file opened through this call stands in the way
    // of both log files until CloseLogFile.
    ASSERT_TRUE(log.OpenLogFile(P(other), true));
    EXPECT_TRUE(log.Exists());

    TraceCapture traces;
    AssertCapture asserts;
    log.WriteToLog(u"entry", false, kWriteWhereLog | kWriteWhereTrace | kWriteWhereErrorLog, 0);
    // One report for each of the two files that was skipped; the trace adds none.
    EXPECT_EQ(asserts.Conditions(), (Conditions{"0", "0"}));
    EXPECT_FALSE(fs::exists(mLog));
    EXPECT_FALSE(fs::exists(mErrorLog));
    // The entry must not end up in the file that happens to be open, either.
    EXPECT_EQ(ReadFileBytes(other), "");
    EXPECT_EQ(traces.Records().size(), 1u);
    EXPECT_TRUE(log.Exists()) << "the application's file stays open";

    log.CloseLogFile();
    EXPECT_FALSE(log.Exists());
    // Closing is all that is needed to make the log usable again; the paths set by BareLog are
    // still in force.
    log.WriteToLog(u"entry", false, kWriteWhereLog, 0);
    EXPECT_EQ(ReadFileBytes(mLog), LE("\nentry"));
}

// ---- Failures

TEST_F(LogFileTest, UnwritableFolderReportsAndTheNextWriteTriesAgain)
{
    LogFile& log = BareLog();
    // A regular file where the folder should be: fails for root too.
    const fs::path blocker = mLog.parent_path() / "blocked";
    WriteFileBytes(blocker, "not a folder");
    const fs::path blockedLog = blocker / "log.txt";
    log.SetLogFilePath(P(blockedLog));

    TraceCapture traces;
    AssertCapture asserts;
    log.WriteToLog(u"first", false, kWriteWhereLog | kWriteWhereTrace | kWriteWhereErrorLog, 0);
    // One report, for the log only. A second one would mean that the failure had also kept the
    // error log from being opened.
    EXPECT_EQ(asserts.Conditions(), Conditions{"0"});
    EXPECT_STREQ(fs::path(asserts.Reports().at(0).file).filename().c_str(), "OrvoLogFile.cpp");
    EXPECT_EQ(ReadFileBytes(mErrorLog), LE("\nfirst")) << "the other file is still served";
    EXPECT_EQ(traces.Records().size(), 1u);
    EXPECT_FALSE(log.Exists()) << "the failed file was released";

    // The path stays the same and just becomes usable, with no call to SetLogFilePath in between.
    // The second write can succeed only if the log opens the file anew instead of remembering the
    // failure.
    fs::remove(blocker);
    fs::create_directory(blocker);
    asserts.Clear();
    log.WriteToLog(u"second", false, kWriteWhereLog, 0);
    EXPECT_EQ(asserts.Count(), 0u);
    EXPECT_EQ(ReadFileBytes(blockedLog), LE("\nsecond"));
}

TEST_F(LogFileTest, FailedWriteKeepsWhatWasWrittenAndTheNextRecordReadable)
{
    // The file may grow only to the limit; the write beyond fails with EFBIG (the signal that
    // would end the process is ignored). A cut on an odd byte leaves half a code unit: the
    // next record gets one padding byte before it, so that it reads as written.
    struct Case
    {
        const char* name;
        rlim_t limit;
        std::string after;
    };
    // Six code units, so 12 bytes. The limits below are counted from here.
    const std::string kBefore = LE("\nfirst");
    // A limit of 18 leaves room for 6 more bytes, the three units "\nlo". A limit of 19 also lets
    // in the low byte of the next letter, n. The zero byte added before the next record completes
    // that unit, so the file reads "\nlon\nnext"; without it every later unit would be read one
    // byte off.
    const Case kCases[] = {
        {"cut on a code unit", kBefore.size() + 6, kBefore + LE("\nlo\nnext")},
        {"cut on an odd byte", kBefore.size() + 7,
         kBefore + LE("\nlo") + "n" + std::string(1, '\0') + LE("\nnext")},
    };
    // With the signal ignored, a write past the limit returns an error to the caller instead of
    // ending the test process.
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit old{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    LogFile& log = BareLog();
    for (const Case& c : kCases)
    {
        SCOPED_TRACE(c.name);
        fs::remove(mLog);
        fs::remove(mErrorLog);
        log.WriteToLog(u"first", false, kWriteWhereLog | kWriteWhereErrorLog, 0);

        // Only the soft limit is lowered. The hard limit keeps its old value, so the soft one can
        // be raised again without privileges.
        rlimit small = old;
        small.rlim_cur = c.limit;
        ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
        AssertCapture asserts;
        log.WriteToLog(u"longer than the limit", false, kWriteWhereLog | kWriteWhereErrorLog, 0);
        // Restored before any check, so that neither the next entry nor the test program's own
        // output is held to the small limit.
        ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &old), 0);

        // Two reports show that the failure in the log did not keep the error log from being
        // tried.
        ASSERT_EQ(asserts.Count(), 2u);
        for (const auto& report : asserts.Reports())
        {
            EXPECT_EQ(report.condition, "false");
            EXPECT_EQ(report.message, "Caught an exception while writing to file\n");
        }
        // The bytes that fitted are kept: the file has grown exactly to the limit and was not cut
        // back to the last whole record.
        EXPECT_EQ(ReadFileBytes(mLog).size(), c.limit);
        EXPECT_EQ(ReadFileBytes(mErrorLog), ReadFileBytes(mLog));

        // The files were closed: the next entry is not shut out and lands after the partial one.
        log.WriteToLog(u"next", false, kWriteWhereLog, 0);
        EXPECT_EQ(ReadFileBytes(mLog), c.after);
    }
}

TEST_F(LogFileTest, WriteHelperWithoutAnOpenFileReportsAndWritesNothing)
{
    LogFile& log = BareLog();
    AssertCapture asserts;
    // WriteHelper writes into whatever file is open and opens none itself, so here it can only
    // report the missing stream.
    log.WriteHelper(u"entry", false, 0);
    // An open that failed leaves the file object but no stream.
    const fs::path blocker = mLog.parent_path() / "blocked";
    WriteFileBytes(blocker, "");
    EXPECT_FALSE(log.OpenLogFile(P(blocker / "log.txt"), true));
    log.WriteHelper(u"entry", false, 0);
    // Drops the file object that the failed open left behind.
    log.CloseLogFile();
    // In order: the first WriteHelper, the failed open, the second WriteHelper.
    EXPECT_EQ(asserts.Conditions(), (Conditions{"mStream", "0", "mStream"}));
    EXPECT_FALSE(fs::exists(mLog));
}

// ---- Byte-order mark

TEST_F(LogFileTest, ByteOrderMarkGoesOnlyIntoEmptyFiles)
{
    // A missing file and an empty one are separate starting points, so an empty optional stands
    // for "do not create it" and an empty string for a file of zero bytes.
    const std::optional<std::string> kMissing;
    struct Case
    {
        const char* name;
        std::optional<std::string> log;
        std::optional<std::string> errorLog;
        bool openFirst;
        std::string logAfter;
        std::string errorLogAfter;
        Conditions conditions;
    };
    // A file that already holds bytes is reported and left alone, even if all it holds is the
    // mark, so the mark is not doubled. In the last case the open file costs the log its turn: it
    // stays empty, one report is made, the file is closed, and the error log is then treated as
    // usual.
    const Case kCases[] = {
        {"both missing", kMissing, kMissing, false, kBOM, kBOM, {}},
        {"both empty", "", "", false, kBOM, kBOM, {}},
        {"log holds bytes", LE("\nx"), "", false, LE("\nx"), kBOM, {"0"}},
        {"error log holds bytes", kMissing, kBOM, false, kBOM, kBOM, {"0"}},
        {"a file open on entry", "", kMissing, true, "", kBOM, {"0"}},
    };
    LogFile& log = BareLog();
    for (const Case& c : kCases)
    {
        SCOPED_TRACE(c.name);
        fs::remove(mLog);
        fs::remove(mErrorLog);
        if (c.log)
            WriteFileBytes(mLog, *c.log);
        if (c.errorLog)
            WriteFileBytes(mErrorLog, *c.errorLog);
        if (c.openFirst)
        {
            // Opens the log itself, so the file that blocks the call is also the first one it has
            // to treat.
            ASSERT_TRUE(log.OpenLogFile(P(mLog), true));
        }
        AssertCapture asserts;
        log.WriteBOM();
        EXPECT_EQ(ReadFileBytes(mLog), c.logAfter);
        EXPECT_EQ(ReadFileBytes(mErrorLog), c.errorLogAfter);
        EXPECT_EQ(asserts.Conditions(), c.conditions);
        EXPECT_FALSE(log.Exists()) << "no file is left open";
    }
}

TEST_F(LogFileTest, FailedByteOrderMarkWriteIsReported)
{
    // Past the file-size limit every write fails (EFBIG, with SIGXFSZ ignored).
    LogFile& log = BareLog();
    // Both files exist and are empty beforehand, so what fails is the writing of the mark and not
    // the test's own setup.
    WriteFileBytes(mLog, "");
    WriteFileBytes(mErrorLog, "");
    // Done in a child process because the hard limit is set to 0 too. A process without privileges
    // could not raise it again, and later tests could not write files.
    const int status = orvo::test::ExitCode(orvo::test::WaitChild(orvo::test::StartChild(
        [&]
        {
            signal(SIGXFSZ, SIG_IGN);
            const rlimit none{0, 0};
            if (setrlimit(RLIMIT_FSIZE, &none) != 0)
                return 3;
            AssertCapture asserts;
            log.WriteBOM();
            // The conditions are compared first; the && then reads Reports()[0] only if there are
            // two reports.
            const bool reported = asserts.Conditions() == Conditions{"false", "false"} &&
                                  asserts.Reports()[0].message ==
                                      "Caught an exception while writing to file\n";
            return reported ? 0 : 1;
        })));
    EXPECT_EQ(status, 0) << "1: not reported as failed writes; 3: no limit";
    EXPECT_EQ(ReadFileBytes(mLog), "");
}

// A device is nothing the log writes into, and another account's (root's) at that.
TEST_F(LogFileTest, ADeviceAtTheLogPathIsRefusedAndTheOtherFileStillTreated)
{
    LogFile& log = BareLog();
    // Writing to this device would succeed and discard the bytes, so the one report expected below
    // can come only from the log refusing the path.
    log.SetLogFilePath(u"/dev/null");
    AssertCapture asserts;
    log.WriteBOM();
    ASSERT_EQ(asserts.Conditions(), Conditions{"0"});
    EXPECT_EQ(ReadFileBytes(mErrorLog), kBOM);
}

// ---- Header and footer blocks

TEST_F(LogFileTest, TranslatedLabelsSetTheDashCountAndBothFilesGetTheSameBlock)
{
    // Cyrillic letters are one code unit each but two bytes in UTF-8; the emoji is two code
    // units: the rule must count code units.
    const std::string header = "Журнал 😀: ";
    // Fifteen code units but 27 bytes in UTF-8, so counting bytes would give a visibly longer row
    // of dashes.
    const std::string footer = "Журнал закрыт: ";
    const fs::path resources = orvo::test::MakeTempDir("resources");
    fs::create_directory(resources / "strings");
    WriteFileBytes(resources / "strings" / "ru.strings",
                   "$$$/Orvo/foundation/LogHeader=" + header + "\n" +
                       "$$$/Orvo/foundation/LogFooter=" + footer + "\n");
    vyrcore::config::Localizer::Get().RegisterResourceFolder(P(resources));
    vyrcore::config::Localizer::Get().SetLanguage("ru");

    LogFile& log = BareLog();
    // Combining the two enumerators with | gives an integer, which WriteHeader and WriteFooter
    // take only after a cast back to the enumeration.
    log.WriteHeader(static_cast<WriteWhereOptions>(kWriteWhereLog | kWriteWhereErrorLog));
    log.WriteFooter(static_cast<WriteWhereOptions>(kWriteWhereLog | kWriteWhereErrorLog));
    // The localizer is shared by the whole process; left on "ru", it would change the labels that
    // later tests compare in English.
    vyrcore::config::Localizer::Get().SetLanguage("en");

    // The header label has 11 units, the emoji counting as two, so its row is 11 + 22 + 1 = 34
    // dashes. The footer's is 15 + 22 + 2 = 39.
    const std::size_t headerUnits = U16(header).size() + 22 + 1;
    const std::size_t footerUnits = U16(footer).size() + 22 + 2;
    const std::string expected = "\n" + header + "<stamp>\n" + std::string(headerUnits, '-') +
                                 "\n\n" + std::string(footerUnits, '-') + "\n" + footer +
                                 "<stamp>\n\n";
    const std::string text = TextOf(mLog);
    EXPECT_EQ(MaskStamps(text), expected);
    // Compared without masking, so the stamps in the two files must be the same as well.
    EXPECT_EQ(ReadFileBytes(mErrorLog), ReadFileBytes(mLog));
}

// ---- The instance and its files

TEST_F(LogFileTest, FirstUsePreparesEachStartingSituation)
{
    enum class Start
    {
        kMissing,
        kEmpty,
        kNotEmpty,
    };
    enum class After
    {
        kBOMAndHeader,
        kBOMOnly,
        kHeaderOnly,
        kUnchanged,
    };
    struct Case
    {
        const char* name;
        Start log;
        Start errorLog;
        After logAfter;
        After errorLogAfter;
        Conditions conditions;
    };
    // The log decides first. If it is missing, both files are offered a byte-order mark and the
    // log gets the header; an error log with content refuses the mark with one report. If the log
    // has content and the error log is missing, the error log gets a header without a mark. If
    // both have content, nothing is written.
    const Case kCases[] = {
        {"both missing",
         Start::kMissing,
         Start::kMissing,
         After::kBOMAndHeader,
         After::kBOMOnly,
         {}},
        {"error log empty",
         Start::kMissing,
         Start::kEmpty,
         After::kBOMAndHeader,
         After::kBOMOnly,
         {}},
        {"error log not empty",
         Start::kMissing,
         Start::kNotEmpty,
         After::kBOMAndHeader,
         After::kUnchanged,
         {"0"}},
        {"error log missing",
         Start::kNotEmpty,
         Start::kMissing,
         After::kUnchanged,
         After::kHeaderOnly,
         {}},
        {"both present",
         Start::kNotEmpty,
         Start::kNotEmpty,
         After::kUnchanged,
         After::kUnchanged,
         {}},
    };
    const std::string kOldContent = kBOM + LE("\nearlier entry");
    auto prepare = [&](const fs::path& inPath, Start inStart)
    {
        // Nothing is done for kMissing: the folder is new, so the file does not exist.
        if (inStart == Start::kEmpty)
            WriteFileBytes(inPath, "");
        else if (inStart == Start::kNotEmpty)
            WriteFileBytes(inPath, kOldContent);
    };
    auto check = [&](const fs::path& inPath, After inAfter)
    {
        switch (inAfter)
        {
        case After::kBOMAndHeader:
            // Four bytes are the mark and one line end, which shows that the header follows
            // directly, without a second mark.
            EXPECT_EQ(ReadFileBytes(inPath).substr(0, 4), kBOM + LE("\n"));
            EXPECT_EQ(MaskStamps(TextOf(inPath, 2)), kMaskedHeader);
            break;
        case After::kBOMOnly:
            EXPECT_EQ(ReadFileBytes(inPath), kBOM);
            break;
        case After::kHeaderOnly:
            // The file starts with the line end itself, so the text is read from byte 0 and not
            // from byte 2.
            EXPECT_EQ(ReadFileBytes(inPath).substr(0, 2), LE("\n"));
            EXPECT_EQ(MaskStamps(TextOf(inPath)), kMaskedHeader);
            break;
        case After::kUnchanged:
            EXPECT_EQ(ReadFileBytes(inPath), kOldContent);
            break;
        }
    };

    for (const Case& c : kCases)
    {
        SCOPED_TRACE(c.name);
        mPrefs = orvo::test::MakeTempDir("prefs");
        vyrcore::config::SetClientPrefsDir(P(mPrefs));
        prepare(LogPath(), c.log);
        prepare(ErrorLogPath(), c.errorLog);

        AssertCapture asserts;
        // Needed in each round: an instance left from the round before would be returned as it is,
        // with the old folder's paths and without preparing the new files. The starting files have
        // to be in place by now, since GetInstance looks at them.
        LogFile::Terminate();
        LogFile* log = LogFile::GetInstance();
        ASSERT_NE(log, nullptr);
        EXPECT_EQ(log->GetLogFilePath(), P(LogPath()));
        EXPECT_EQ(log->GetErrorLogFilePath(), P(ErrorLogPath()));
        check(LogPath(), c.logAfter);
        check(ErrorLogPath(), c.errorLogAfter);
        EXPECT_EQ(asserts.Conditions(), c.conditions);
        EXPECT_FALSE(log->Exists());
    }
}

TEST_F(LogFileTest, GetInstanceReturnsOneInstancePreparedOnce)
{
    LogFile* first = LogFile::GetInstance();
    // Read after the first call, so these bytes already include the preparation; the second call
    // must add nothing to them.
    const std::string logBytes = ReadFileBytes(LogPath());
    const std::string errorLogBytes = ReadFileBytes(ErrorLogPath());
    EXPECT_EQ(LogFile::GetInstance(), first);
    EXPECT_EQ(ReadFileBytes(LogPath()), logBytes);
    EXPECT_EQ(ReadFileBytes(ErrorLogPath()), errorLogBytes);
}

TEST_F(LogFileTest, InstanceMadeBeforeThePreferencesFolderIsSetWritesNowhere)
{
    const fs::path work = orvo::test::MakeTempDir("work");
    // A bare file name, built from an empty folder, would be resolved against the working folder.
    // Making that a new, empty folder lets the test see such a file.
    fs::current_path(work);
    // Takes back the folder set in SetUp, before the instance exists.
    vyrcore::config::SetClientPrefsDir(u"");

    AssertCapture asserts;
    LogFile* log = LogFile::GetInstance();
    EXPECT_EQ(asserts.Conditions(), Conditions{"!vyrcore::filesupport::Dir::PrefDir().IsEmpty()"});
    EXPECT_EQ(log->GetLogFilePath(), u"");
    EXPECT_EQ(log->GetErrorLogFilePath(), u"");

    asserts.Clear();
    log->WriteToLog(u"entry", false, kWriteWhereLog | kWriteWhereErrorLog, 0);
    // With an empty path each selected file fails on its own, so there is one report for the log
    // and one for the error log.
    EXPECT_EQ(asserts.Conditions(), (Conditions{"0", "0"}));
    EXPECT_TRUE(fs::is_empty(work)) << "nothing lands in the working folder";
    EXPECT_TRUE(fs::is_empty(mPrefs));

    // Paths set later are used.
    log->SetLogFilePath(P(work / "log.txt"));
    log->WriteToLog(u"entry", false, kWriteWhereLog, 0);
    EXPECT_EQ(ReadFileBytes(work / "log.txt"), LE("\nentry"));
}

TEST_F(LogFileTest, UnusablePreferencesFolderStillGivesAnInstance)
{
    // A regular file in the middle of the path: neither the folder below it nor the log files can
    // be created.
    const fs::path blocker = mPrefs / "blocked";
    WriteFileBytes(blocker, "");
    vyrcore::config::SetClientPrefsDir(P(blocker / "prefs"));
    AssertCapture asserts;
    LogFile* log = LogFile::GetInstance();
    ASSERT_NE(log, nullptr);
    EXPECT_FALSE(asserts.Conditions().empty());
    // The number of reports is left open; each must be a plain failure report. The check above is
    // needed because this loop would pass on an empty list.
    for (const std::string& condition : asserts.Conditions())
        EXPECT_EQ(condition, "0");
    EXPECT_FALSE(log->Exists());
}

TEST_F(LogFileTest, ClearingLeavesAnEmptyFileAndTheNextEntryStartsWithALineEnd)
{
    struct Case
    {
        const char* name;
        // A pointer to member, so that both clearing methods go through the same steps; errorLog
        // says which file the method is expected to empty.
        void (LogFile::*clear)();
        bool errorLog;
    };
    const Case kCases[] = {
        {"log", &LogFile::ClearLog, false},
        {"error log", &LogFile::ClearErrorLog, true},
    };
    for (const Case& c : kCases)
    {
        SCOPED_TRACE(c.name);
        // The instance keeps the paths it was made with, so it has to end before the folder
        // changes for the next case.
        LogFile::Terminate();
        mPrefs = orvo::test::MakeTempDir("prefs");
        vyrcore::config::SetClientPrefsDir(P(mPrefs));
        const fs::path cleared = c.errorLog ? ErrorLogPath() : LogPath();
        const fs::path other = c.errorLog ? LogPath() : ErrorLogPath();
        LogFile* log = LogFile::GetInstance();
        // Goes into both files, so the one being cleared has an entry to lose and the other has
        // one to keep.
        log->WriteToLog(u"old", false, kWriteWhereLog | kWriteWhereErrorLog, 0);
        const std::string otherBytes = ReadFileBytes(other);

        (log->*c.clear)();
        EXPECT_TRUE(fs::exists(cleared));
        EXPECT_EQ(fs::file_size(cleared), 0u);
        EXPECT_FALSE(log->Exists());
        EXPECT_EQ(ReadFileBytes(other), otherBytes);

        log->WriteToLog(u"new", false, c.errorLog ? kWriteWhereErrorLog : kWriteWhereLog, 0);
        // Clearing removes the byte-order mark along with the entries, and the next write does not
        // put it back: the file starts with the record's line end.
        EXPECT_EQ(ReadFileBytes(cleared), LE("\nnew"));
    }
}

TEST_F(LogFileTest, NewPathTakesLaterWritesWithoutPreparingTheFile)
{
    LogFile* log = LogFile::GetInstance();
    // Taken after the preparation, to show at the end that the entry did not go to the former file
    // as well.
    const std::string oldBytes = ReadFileBytes(LogPath());
    const fs::path moved = orvo::test::MakeTempDir("moved") / "log.txt";
    const vyrcore::UTF16String path = P(moved);
    EXPECT_TRUE(log->SetLogFilePath(path));
    EXPECT_EQ(log->GetLogFilePath(), path);
    EXPECT_FALSE(fs::exists(moved)) << "setting a path creates nothing";

    log->WriteToLog(u"entry", false, kWriteWhereLog, 0);
    // The new file holds the record alone: the mark and header belong to the making of the
    // instance, not to the first write to a path.
    EXPECT_EQ(ReadFileBytes(moved), LE("\nentry"));
    EXPECT_EQ(ReadFileBytes(LogPath()), oldBytes);
}
} // namespace
