// The log's line reader: a log written by LogFile read back line by line (stamps apart, ISO
// times), the byte-order mark and the first record's line end skipped, a file that grows while
// it is followed, lines longer than a piece, surrogates across chunks, and what it refuses.
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "LogRecordReader.h"
#include "TestSupport.h"

namespace
{
namespace fdn = Orvo::foundation;
namespace fs = std::filesystem;

// inText as the log's bytes: UTF-16 little-endian, with or without the byte-order mark.
std::string LogBytes(const std::u16string& inText, bool inMark = true)
{
    std::string bytes = inMark ? std::string("\xFF\xFE") : std::string();
    for (const char16_t unit : inText)
    {
        bytes.push_back(static_cast<char>(unit & 0xFF));
        bytes.push_back(static_cast<char>(unit >> 8));
    }
    return bytes;
}

void AppendBytes(const fs::path& inPath, const std::string& inBytes)
{
    std::ofstream(inPath, std::ios::binary | std::ios::app) << inBytes;
}

std::vector<fdn::LogRecord> ReadAll(fdn::LogRecordReader& ioReader, bool inTakeUnended = true)
{
    std::vector<fdn::LogRecord> records;
    for (fdn::LogRecord record; ioReader.Next(record, inTakeUnended);)
        records.push_back(record);
    return records;
}

std::vector<std::string> Texts(const std::vector<fdn::LogRecord>& inRecords)
{
    std::vector<std::string> texts;
    for (const auto& record : inRecords)
        texts.push_back(record.text);
    return texts;
}

TEST(LogRecordReader, ReadsLinesWithTheirStampsApartAndAsISOTimes)
{
    const fs::path path = orvo::test::TestHome() / "log.txt";
    orvo::test::WriteFileBytes(path, LogBytes(u"\nLog File Created: 06/01/2024 03:04:05 PM\n-----"
                                              u"\n06/01/2024 12:05:00 AM : Queue started"
                                              u"\n00/00/0000 00:00:00 AM : before time"
                                              u"\n\nLog File Closed: 06/01/2024 03:10:00 PM\n\n"));
    fdn::LogRecordReader reader(orvo::test::U16(path.string()));
    ASSERT_EQ(reader.Error(), 0);
    const auto records = ReadAll(reader);
    EXPECT_EQ(Texts(records),
              (std::vector<std::string>{"Log File Created: 06/01/2024 03:04:05 PM", "-----",
                                        "Queue started", "before time", "",
                                        "Log File Closed: 06/01/2024 03:10:00 PM", "", ""}));
    ASSERT_EQ(records.size(), 8u);
    EXPECT_EQ(records[0].time, "");
    EXPECT_EQ(records[2].time, "06/01/2024 12:05:00 AM");
    EXPECT_EQ(records[2].isoTime, "2024-06-01T00:05:00");
    EXPECT_EQ(records[3].time, "00/00/0000 00:00:00 AM");
    EXPECT_EQ(records[3].isoTime, "");

    struct Case
    {
        const char* line;
        const char* iso;
        const char* text;
    };
    const Case kCases[] = {
        {"12/31/2026 12:00:00 PM : noon", "2026-12-31T12:00:00", "noon"},
        {"12/31/2026 11:59:59 PM : late", "2026-12-31T23:59:59", "late"},
        {"13/31/2026 11:59:59 PM : no month", "", "no month"},
        {"12/31/2026 11:59:59 PM: no blank", "", "12/31/2026 11:59:59 PM: no blank"},
    };
    for (const auto& c : kCases)
    {
        const fdn::LogRecord record = fdn::ParseLogLine(c.line);
        EXPECT_EQ(record.isoTime, c.iso) << c.line;
        EXPECT_EQ(record.text, c.text) << c.line;
    }
}

TEST(LogRecordReader, FollowsAGrowingFileAndHoldsTheUnendedLineBack)
{
    const fs::path path = orvo::test::TestHome() / "log.txt";
    orvo::test::WriteFileBytes(path, LogBytes(u"\nfirst\nsec"));
    fdn::LogRecordReader reader(orvo::test::U16(path.string()));
    EXPECT_EQ(Texts(ReadAll(reader, false)), (std::vector<std::string>{"first"}));

    AppendBytes(path, LogBytes(u"ond\nthird", false));
    EXPECT_EQ(Texts(ReadAll(reader, false)), (std::vector<std::string>{"second"}));
    // Taken before its end; its line end then starts the next line and gives nothing twice.
    EXPECT_EQ(Texts(ReadAll(reader, true)), (std::vector<std::string>{"third"}));
    AppendBytes(path, LogBytes(u"\nfourth", false));
    EXPECT_EQ(Texts(ReadAll(reader, true)), (std::vector<std::string>{"fourth"}));
    EXPECT_FALSE(reader.Replaced());

    orvo::test::WriteFileBytes(path, LogBytes(u"\ncleared"));
    EXPECT_TRUE(reader.Replaced());
}

TEST(LogRecordReader, LongLinesComeInPiecesAndSurrogatesSurviveChunkEdges)
{
    // A line of one piece and a half, ending in a pair that straddles the piece's edge; the
    // pair sits at an odd byte offset of a 64 KiB chunk as well.
    std::u16string line(fdn::LogRecordReader::kMaxRecordUnits - 1, u'x');
    line += u"\U0001F600tail";
    const fs::path path = orvo::test::TestHome() / "log.txt";
    orvo::test::WriteFileBytes(path, LogBytes(u"\n" + line + u"\n\xD800 alone"));
    fdn::LogRecordReader reader(orvo::test::U16(path.string()));
    const auto texts = Texts(ReadAll(reader));
    ASSERT_EQ(texts.size(), 3u);
    EXPECT_EQ(texts[0], std::string(fdn::LogRecordReader::kMaxRecordUnits - 1, 'x'));
    EXPECT_EQ(texts[1], "\U0001F600tail");
    EXPECT_EQ(texts[2], "\uFFFD alone");
}

TEST(LogRecordReader, RefusesWhatIsNotARegularFileWithoutBlocking)
{
    const fs::path fifo = orvo::test::TestHome() / "fifo";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    struct Case
    {
        fs::path path;
        int error;
    };
    const Case kCases[] = {
        {fifo, EINVAL},
        {orvo::test::TestHome() / "missing", ENOENT},
        {orvo::test::TestHome(), EINVAL},
    };
    for (const auto& c : kCases)
    {
        fdn::LogRecordReader reader(orvo::test::U16(c.path.string()));
        EXPECT_EQ(reader.Error(), c.error) << c.path;
        fdn::LogRecord record;
        EXPECT_FALSE(reader.Next(record)) << c.path;
    }
}
} // namespace
