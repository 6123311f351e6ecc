// The encoding log under load: many threads writing at once, each record arrives whole and
// exactly once, and the blocks of other threads never cut into it.
#include "LogFile.h"

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <latch>
#include <mutex>
#include <string>
#include <thread>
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

// EntryText prints the writer with two digits and the entry with five, and the sscanf calls read
// back exactly that many. These limits must therefore stay at or below 100 writers and 100000
// entries.
constexpr int kWriters = 16;
constexpr int kEntriesPerWriter = 5000;
constexpr int kHeaders = 400;
// Footers come from several threads: the more often a footer's two records are written while
// others wait for the lock, the likelier a gap between them would be seen.
constexpr int kFooterThreads = 4;
constexpr int kFootersPerThread = 250;
constexpr int kSeparators = 2000;
// The rule must match the logger's own to the character. TakeCensus steps over its length, so a
// longer or shorter rule would leave it in the middle of a record.
const std::string kDashes(41, '-');
// Both labels are the English texts and carry the line end that starts their record. LogFile takes
// its labels from the localiser, so these tests need its language to be English.
const std::string kHeaderLabel = "\nLog File Created: ";
const std::string kFooterLabel = "\nLog File Closed: ";

vyrcore::UTF16String P(const fs::path& inPath)
{
    return U16(inPath.string());
}

// "T07 E01234 " and a payload whose length and letters follow from the writer and entry
// numbers, so that a record cut short or mixed with another one is recognised.
std::string EntryText(int inWriter, int inEntry)
{
    // The head takes 11 characters and the terminating zero, for example "T07 E01234 ".
    char head[16];
    std::snprintf(head, sizeof head, "T%02d E%05d ", inWriter, inEntry);
    std::string text = head;
    // Lengths run from 5 to 44 letters. Writer 7, entry 1234: (8638 + 7) % 40 = 5, so 10 letters;
    // the first is 'a' + (35 + 3702) % 26 = 19, a 't', which gives "tuvwxyzabc".
    const int length = 5 + (inEntry * 7 + inWriter) % 40;
    for (int i = 0; i < length; ++i)
        text.push_back(static_cast<char>('a' + (inWriter * 5 + inEntry * 3 + i) % 26));
    return text;
}

// Even writers ask for a stamp and odd ones do not. TakeCensus calls this again for each entry it
// finds, so a stamp that is lost or lands on another writer's record is an error too.
bool StampWritten(int inWriter)
{
    return inWriter % 2 == 0;
}

// The file's UTF-16LE text, narrowed: every code unit the writers use is ASCII.
std::string NarrowContent(const fs::path& inPath, bool& outHasBOM)
{
    const std::string bytes = ReadFileBytes(inPath);
    outHasBOM = bytes.size() >= 2 && bytes.compare(0, 2, "\xFF\xFE") == 0;
    std::string text;
    text.reserve(bytes.size() / 2);
    for (std::size_t i = outHasBOM ? 2 : 0; i + 1 < bytes.size(); i += 2)
    {
        // A high byte other than zero also appears when the stream slips by one byte. The text
        // returned here does not begin with a line end, so TakeCensus rejects it at offset 0 and
        // quotes it in its error.
        if (bytes[i + 1] != 0)
            return "<non-ASCII code unit at byte " + std::to_string(i) + ">";
        text.push_back(bytes[i]);
    }
    return text;
}

// What one log file holds, record by record.
struct Census
{
    int headers = 0;
    int footers = 0;
    int separators = 0;
    // seen[writer][entry]: how often that entry's record was found.
    std::vector<std::vector<int>> seen =
        std::vector<std::vector<int>>(kWriters, std::vector<int>(kEntriesPerWriter, 0));
    // Empty as long as the text parsed. Once it is set, the counts cover only the records before
    // the fault and must not be compared with expected totals.
    std::string error;
};

// Reads the records in order; every record must be one of the known forms, whole.
Census TakeCensus(const std::string& inText)
{
    Census census;
    // Records the first fault with up to 80 characters of the text around it and hands back the
    // census as it stands. Parsing ends there, because after a broken record the start of the next
    // one is unknown.
    auto fail = [&](std::size_t inAt, const std::string& inWhat)
    {
        census.error =
            inWhat + " at offset " + std::to_string(inAt) + ": \"" + inText.substr(inAt, 80) + "\"";
        return census;
    };
    // A prefix that would run past the end of the text compares as different, so a record cut off
    // by the end of the file fails its check. The position itself may be at most the text's size,
    // or compare throws.
    auto startsWith = [&](std::size_t inAt, const std::string& inPrefix)
    { return inText.compare(inAt, inPrefix.size(), inPrefix) == 0; };

    std::size_t p = 0;
    // Each turn stands on the line end that opens a record and moves p just past that record. The
    // order of the branches matters: a footer also begins with two line ends, so it has to be
    // tried before the plain separator.
    while (p < inText.size())
    {
        if (inText[p] != '\n')
            return fail(p, "record without its leading line end");
        if (startsWith(p, kHeaderLabel))
        {
            const std::size_t stamp = p + kHeaderLabel.size();
            // A stamp such as "06/01/2024 03:04:05 PM" fills 22 characters. IsStamp comes first,
            // so the offset behind the stamp is used only once a stamp has been found there.
            if (!IsStamp(inText, stamp) || !startsWith(stamp + 22, "\n" + kDashes))
                return fail(p, "broken header block");
            p = stamp + 22 + 1 + kDashes.size();
            ++census.headers;
        }
        else if (startsWith(p, "\n\n" + kDashes))
        {
            // The rule and the footer line are written as one block.
            const std::size_t line = p + 2 + kDashes.size();
            // A record of another thread between the rule and the footer line would show here,
            // since the label has to follow the last dash directly.
            if (!startsWith(line, kFooterLabel))
                return fail(p, "footer rule not followed by its footer line");
            const std::size_t stamp = line + kFooterLabel.size();
            if (!IsStamp(inText, stamp) || !startsWith(stamp + 22, "\n\n"))
                return fail(p, "broken footer line");
            p = stamp + 22 + 2;
            ++census.footers;
        }
        else if (startsWith(p, "\n\n"))
        {
            // Two line ends without a rule behind them. The record after a separator brings its
            // own line end, so three in a row are a separator and the start of the next record.
            p += 2;
            ++census.separators;
        }
        else if (startsWith(p, kFooterLabel))
        {
            return fail(p, "footer line without its rule");
        }
        else
        {
            // The payload holds only letters, digits and blanks, so the next line end belongs to
            // the following record. That is why p is set to end and not one past it.
            std::size_t end = inText.find('\n', p + 1);
            if (end == std::string::npos)
                end = inText.size();
            std::size_t text = p + 1;
            const bool stamped = IsStamp(inText, text);
            if (stamped)
            {
                if (!startsWith(text + 22, " : "))
                    return fail(p, "stamp without its separator");
                // 22 characters of stamp and the three of " : ".
                text += 25;
            }
            int writer = -1;
            int entry = -1;
            // The range check has to come before the numbers are used, as they index seen below
            // and a damaged record can yield any value that fits the digits.
            if (std::sscanf(inText.c_str() + text, "T%2d E%5d ", &writer, &entry) != 2 ||
                writer < 0 || writer >= kWriters || entry < 0 || entry >= kEntriesPerWriter)
                return fail(p, "unknown record");
            // Rebuilds the text from the two numbers and compares the whole line, so a missing
            // tail, foreign letters or extra characters are all caught.
            if (inText.compare(text, end - text, EntryText(writer, entry)) != 0 ||
                stamped != StampWritten(writer))
                return fail(p, "entry cut short or mixed with another");
            ++census.seen[writer][entry];
            p = end;
        }
    }
    return census;
}

// Every entry of the first inWriters writers' first inEntries entries found once, no other.
void ExpectEveryEntryOnce(const Census& inCensus, const char* inFile, int inWriters = kWriters,
                          int inEntries = kEntriesPerWriter)
{
    // Totals are gathered first, so that a lost block of records gives one failure with a number
    // and not one for each of the 80000 slots.
    int missing = 0;
    int repeated = 0;
    int unexpected = 0;
    for (int w = 0; w < kWriters; ++w)
        for (int e = 0; e < kEntriesPerWriter; ++e)
        {
            const int count = inCensus.seen[w][e];
            if (w >= inWriters || e >= inEntries)
                unexpected += count != 0;
            else
            {
                missing += count == 0;
                repeated += count > 1;
            }
        }
    EXPECT_EQ(missing, 0) << inFile;
    EXPECT_EQ(repeated, 0) << inFile;
    EXPECT_EQ(unexpected, 0) << inFile;
}

// The census of a file that must begin with the byte-order mark and hold only whole records.
// A second mark anywhere shows as a code unit that is not ASCII.
Census CensusOfPreparedFile(const fs::path& inPath)
{
    // The checks here do not stop the caller, because a function that returns a value cannot use
    // ASSERT. Callers look at error themselves and skip the counts when it is set.
    bool hasBOM = false;
    Census census = TakeCensus(NarrowContent(inPath, hasBOM));
    EXPECT_TRUE(hasBOM);
    EXPECT_EQ(census.error, "");
    return census;
}

class LogFileUnderLoad : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A new folder for each test, set before the first GetInstance, so that the log files are
        // not there yet and their preparation is part of what is tested.
        mPrefs = orvo::test::MakeTempDir("prefs");
        vyrcore::config::SetClientPrefsDir(P(mPrefs));
    }
    void TearDown() override { LogFile::Terminate(); }

    fs::path mPrefs;
};

TEST_F(LogFileUnderLoad, EveryRecordArrivesWholeAndOnce)
{
    std::mutex traceMutex;
    std::vector<std::vector<int>> traced(kWriters, std::vector<int>(kEntriesPerWriter, 0));
    std::atomic<int> badTraces{0};
    // The sink expects the entry text with a line end added and no stamp, even from writers whose
    // file records are stamped. It refers to locals of this test, so the previous sink must be
    // back in place before they go.
    auto previousSink = vyrcore::debug::SetTraceSink(
        [&](int, std::string_view, std::string_view inMessage)
        {
            int writer = -1;
            int entry = -1;
            // The view need not end in a zero, which sscanf requires, hence the copy.
            const std::string message(inMessage);
            if (std::sscanf(message.c_str(), "T%2d E%5d ", &writer, &entry) != 2 || writer < 0 ||
                writer >= kWriters || entry < 0 || entry >= kEntriesPerWriter ||
                message != EntryText(writer, entry) + "\n")
            {
                // Counted outside the lock, which is why the counter is atomic while traced needs
                // the mutex.
                ++badTraces;
                return;
            }
            std::lock_guard lock(traceMutex);
            ++traced[writer][entry];
        });

    AssertCapture asserts;
    // 16 + 2 + 4 = 22 threads. The latch waits for exactly this many, so a launch added or removed
    // without changing the sum would leave it waiting for ever or let threads start early. Slots 0
    // to 15 are writers, 16 headers, 17 separators and 18 to 21 footers.
    constexpr int kThreads = kWriters + 2 + kFooterThreads;
    std::latch start(kThreads);
    std::vector<LogFile*> instances(kThreads, nullptr);
    std::vector<std::thread> threads;
    auto launch = [&](int inIndex, auto inWork)
    {
        // The index and the work are copied because they end with the call to launch; the latch
        // and the instances outlive the threads. Each thread writes only its own slot of
        // instances, so no lock is needed.
        threads.emplace_back(
            [&, inIndex, inWork]
            {
                start.arrive_and_wait();
                // All threads ask for the instance at once; it is made and prepared once.
                LogFile* log = LogFile::GetInstance();
                instances[inIndex] = log;
                inWork(*log);
            });
    };
    // Files only, without the trace: the sink would count a header, footer or separator as a bad
    // message.
    const auto both = static_cast<WriteWhereOptions>(kWriteWhereLog | kWriteWhereErrorLog);
    for (int w = 0; w < kWriters; ++w)
        launch(w,
               [w](LogFile& inLog)
               {
                   for (int e = 0; e < kEntriesPerWriter; ++e)
                       inLog.WriteToLog(U16(EntryText(w, e)), StampWritten(w),
                                        kWriteWhereLog | kWriteWhereTrace | kWriteWhereErrorLog, 0);
               });
    launch(kWriters,
           [both](LogFile& inLog)
           {
               for (int i = 0; i < kHeaders; ++i)
                   inLog.WriteHeader(both);
           });
    for (int f = 0; f < kFooterThreads; ++f)
        launch(kWriters + 2 + f,
               [both](LogFile& inLog)
               {
                   for (int i = 0; i < kFootersPerThread; ++i)
                       inLog.WriteFooter(both);
               });
    launch(kWriters + 1,
           [both](LogFile& inLog)
           {
               for (int i = 0; i < kSeparators; ++i)
                   inLog.AddNewLineSeperator(both);
           });

    // The files and traced are read without a lock below, which is right only after every thread
    // has ended.
    for (auto& thread : threads)
        thread.join();
    vyrcore::debug::SetTraceSink(previousSink);

    for (LogFile* instance : instances)
        EXPECT_EQ(instance, instances[0]);
    EXPECT_EQ(asserts.Count(), 0u);

    struct FileCase
    {
        const char* name;
        int headersFromPreparation;
    };
    // The first use finds no files: the log file gets the mark and a header, the error log
    // file only the mark.
    const FileCase kFiles[] = {{"OrvoEncodingLog.txt", 1}, {"OrvoEncodingErrorLog.txt", 0}};
    for (const FileCase& file : kFiles)
    {
        SCOPED_TRACE(file.name);
        const Census census = CensusOfPreparedFile(mPrefs / file.name);
        if (!census.error.empty())
            continue;
        // The log file should hold 400 + 1 = 401 headers, the error log file 400.
        EXPECT_EQ(census.headers, kHeaders + file.headersFromPreparation);
        EXPECT_EQ(census.footers, kFooterThreads * kFootersPerThread);
        EXPECT_EQ(census.separators, kSeparators);
        ExpectEveryEntryOnce(census, file.name);
    }

    EXPECT_EQ(badTraces.load(), 0);
    // Only seen is filled, to use the same once-only check for the trace; the other counts stay at
    // zero and are not looked at.
    Census traceCensus;
    traceCensus.seen = traced;
    ExpectEveryEntryOnce(traceCensus, "trace");
}

TEST_F(LogFileUnderLoad, ProcessesSharingTheFilesKeepEveryRecordAndPrepareThemOnce)
{
    constexpr int kProcesses = 8;
    constexpr int kEntries = 200;
    orvo::test::StartGate gate;
    std::vector<pid_t> children;
    // The parent never asks for the instance in this test, so preparing the files is left to the
    // children. They report through their exit codes, since a failed check inside a child would
    // not reach the parent's results.
    for (int w = 0; w < kProcesses; ++w)
        children.push_back(orvo::test::StartChild(
            [&gate, w]
            {
                AssertCapture asserts;
                gate.Wait();
                // All processes find no files and prepare them at the same moment.
                LogFile* log = LogFile::GetInstance();
                for (int e = 0; e < kEntries; ++e)
                    log->WriteToLog(U16(EntryText(w, e)), StampWritten(w),
                                    kWriteWhereLog | kWriteWhereErrorLog, 0);
                // A process that lost the race to prepare the log file may have found the
                // error log file already prepared, which it reports; nothing else is.
                for (const std::string& condition : asserts.Conditions())
                    if (condition != "0")
                        return 1;
                return 0;
            }));
    gate.Open();
    for (pid_t child : children)
        EXPECT_EQ(orvo::test::ExitCode(orvo::test::WaitChild(child)), 0);

    struct FileCase
    {
        const char* name;
        int headers;
    };
    const FileCase kFiles[] = {{"OrvoEncodingLog.txt", 1}, {"OrvoEncodingErrorLog.txt", 0}};
    for (const FileCase& file : kFiles)
    {
        SCOPED_TRACE(file.name);
        const Census census = CensusOfPreparedFile(mPrefs / file.name);
        if (!census.error.empty())
            continue;
        EXPECT_EQ(census.headers, file.headers);
        // Eight writers with 200 entries make 1600 records in each file; a record with a higher
        // number counts as unexpected.
        ExpectEveryEntryOnce(census, file.name, kProcesses, kEntries);
    }
}

TEST_F(LogFileUnderLoad, PathChangesAndClearingWhileOthersWrite)
{
    constexpr int kPathWriters = 8;
    constexpr int kPathEntries = 1000;
    LogFile* log = LogFile::GetInstance();
    const fs::path dir = orvo::test::MakeTempDir("logs");
    const vyrcore::UTF16String pathA = P(dir / "a.txt");
    const vyrcore::UTF16String pathB = P(dir / "b.txt");
    const fs::path cleared = dir / "cleared.txt";
    log->SetErrorLogFilePath(pathA);
    // The writers use only the error log, so nothing is added to this file and clearing it cannot
    // take an entry away.
    log->SetLogFilePath(P(cleared));

    AssertCapture asserts;
    std::atomic<bool> writing{true};
    std::vector<std::thread> threads;
    for (int w = 0; w < kPathWriters; ++w)
        threads.emplace_back(
            [log, w]
            {
                for (int e = 0; e < kPathEntries; ++e)
                    log->WriteToLog(U16(EntryText(w, e)), StampWritten(w), kWriteWhereErrorLog, 0);
            });
    std::thread switcher(
        [&]
        {
            bool toA = false;
            while (writing)
            {
                // The first switch goes to b.txt, as the path was a.txt before the threads began.
                log->SetErrorLogFilePath(toA ? pathA : pathB);
                toA = !toA;
                const vyrcore::UTF16String now = log->GetErrorLogFilePath();
                EXPECT_TRUE(now == pathA || now == pathB);
                std::this_thread::yield();
            }
        });
    std::thread clearer(
        [&]
        {
            while (writing)
            {
                log->ClearLog();
                EXPECT_FALSE(log->Exists());
            }
        });
    for (auto& thread : threads)
        thread.join();
    // Set only after the writers are joined, so switching and clearing go on as long as anyone
    // writes. Joining the other two first would never return, because their loops end on this
    // flag.
    writing = false;
    switcher.join();
    clearer.join();

    EXPECT_EQ(asserts.Count(), 0u);
    // file_size throws for a missing file, so this also expects the cleared file to be there,
    // though Exists is expected to say false for it.
    EXPECT_EQ(fs::file_size(cleared), 0u);

    // Which file an entry lands in depends on timing, so the two censuses are added up. An entry
    // lost in a switch gives 0, one written to both files gives 2.
    std::vector<std::vector<int>> seen(kWriters, std::vector<int>(kEntriesPerWriter, 0));
    for (const fs::path& file : {dir / "a.txt", dir / "b.txt"})
    {
        // A file is missing if no entry was written while its path was set.
        if (!fs::exists(file))
            continue;
        bool hasBOM = false;
        const Census census = TakeCensus(NarrowContent(file, hasBOM));
        EXPECT_FALSE(hasBOM) << "a path set later gets no mark";
        ASSERT_EQ(census.error, "") << file;
        for (int w = 0; w < kWriters; ++w)
            for (int e = 0; e < kEntriesPerWriter; ++e)
                seen[w][e] += census.seen[w][e];
    }
    for (int w = 0; w < kWriters; ++w)
        for (int e = 0; e < kEntriesPerWriter; ++e)
        {
            const int expected = (w < kPathWriters && e < kPathEntries) ? 1 : 0;
            // Stops at the first wrong count and names the entry.
            ASSERT_EQ(seen[w][e], expected) << EntryText(w, e);
        }
}
} // namespace
