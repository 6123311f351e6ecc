// The core library's usage log: the process's logger slot, and the JSON-lines logger's file.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "TestSupport.h"
#include "vyrcore/filesupport.h"
#include "vyrcore/testing/usagelogger.h"
#include "vyrcore/usagelogger.h"

namespace
{
namespace fs = std::filesystem;
using orvo::test::ReadFileBytes;
using orvo::test::TestHome;
using orvo::test::U16;
using orvo::test::WriteFileBytes;
using vyrcore::config::JSONLinesUsageLogger;
using vyrcore::config::UsageLogger;

// The logger opens its file while it is constructed, so a path that cannot be opened throws from
// this call.
std::shared_ptr<UsageLogger> MakeLogger(const fs::path& inPath)
{
    return std::make_shared<JSONLinesUsageLogger>(U16(inPath.string()));
}
} // namespace

TEST(UsageLoggerSlot, IsEmptyUntilInstalledAndEarlierHandlesKeepTheirLogger)
{
    // Needs a process in which no logger has been installed yet.
    EXPECT_FALSE(UsageLogger::Get());
    const fs::path first = TestHome() / "first.jsonl";
    UsageLogger::Install(MakeLogger(first));
    const std::shared_ptr<UsageLogger> held = UsageLogger::Get();
    ASSERT_TRUE(held);
    EXPECT_EQ(UsageLogger::Get(), held) << "one logger, shared";

    // Empties the slot only. The handle held above keeps the logger and its file in use.
    UsageLogger::Install(nullptr);
    EXPECT_FALSE(UsageLogger::Get());
    // The returned event is dropped at once, which writes its line. The file is read while the
    // logger still exists, so the line must not wait in a buffer for its destruction. A null
    // subcomponent leaves its key out.
    held->CreateEvent("VYR", nullptr, "late", "1");
    EXPECT_EQ(ReadFileBytes(first),
              "{\"component\":\"VYR\",\"event\":\"late\",\"value\":\"1\",\"fields\":{}}\n");
}

TEST(JSONLinesUsageLogger, WritesAnEventWhenItIsReleasedWithEveryFieldInOrder)
{
    const fs::path log = TestHome() / "usage.jsonl";
    // Existing content shows that the logger appends and does not truncate.
    WriteFileBytes(log, "earlier line\n");
    const auto logger = MakeLogger(log);
    {
        // Held in a block of its own, because the line is written when the last reference goes, at
        // the closing brace.
        const auto event = logger->CreateEvent("VYR", "Import", "add_source", "doc-1");
        event->AddField("source", "Media Browser");
        event->AddField("kind", "project");
        event->AddField("source", "Pantry"); // replaces, keeps its place
        EXPECT_EQ(ReadFileBytes(log), "earlier line\n") << "written before its release";
    }
    // Unlike a null subcomponent, an empty value is still written, as "".
    logger->CreateEvent("VYR", nullptr, "quit", "");
    EXPECT_EQ(ReadFileBytes(log),
              "earlier line\n"
              "{\"component\":\"VYR\",\"subcomponent\":\"Import\",\"event\":\"add_source\","
              "\"value\":\"doc-1\",\"fields\":{\"source\":\"Pantry\",\"kind\":\"project\"}}\n"
              "{\"component\":\"VYR\",\"event\":\"quit\",\"value\":\"\",\"fields\":{}}\n");
}

TEST(JSONLinesUsageLogger, TextThatIsNotUTF8AndControlsStillGiveOneValidLine)
{
    const fs::path log = TestHome() / "usage.jsonl";
    const auto logger = MakeLogger(log);
    // The byte FF never starts a sequence and C3 lacks its second byte, so each becomes one
    // U+FFFD. The event lives until the end of the statement, so the field is added before the
    // line is written.
    logger->CreateEvent("VYR", nullptr, "add_source", "bad\xFF\xC3")
        ->AddField("source", "line\nbreak\ttab\x01");
    const std::string bytes = ReadFileBytes(log);
    // The first newline found must be the last byte, which proves that the one inside the field
    // was escaped.
    ASSERT_EQ(bytes.find('\n'), bytes.size() - 1) << "one line";
    const nlohmann::json line = nlohmann::json::parse(bytes);
    EXPECT_EQ(line["value"], "bad\xEF\xBF\xBD\xEF\xBF\xBD");
    EXPECT_EQ(line["fields"]["source"], "line\nbreak\ttab\x01");
}

TEST(JSONLinesUsageLogger, AFileThatCannotBeOpenedRaisesAtOnce)
{
    // A folder exists but cannot be opened as a log file. In the second case the parent folder is
    // missing, and the logger does not create it. Both throw without any event being created.
    const fs::path folder = TestHome() / "a-folder";
    fs::create_directories(folder);
    EXPECT_THROW(MakeLogger(folder), vyrcore::filesupport::file_exception);
    EXPECT_THROW(MakeLogger(TestHome() / "missing" / "usage.jsonl"),
                 vyrcore::filesupport::file_exception);
}

TEST(RecordingUsageLogger, RecordsEventsInTheOrderTheyAreReleased)
{
    vyrcore::testing::InstallRecordingUsageLogger();
    const auto logger = UsageLogger::Get();
    // Kept open while the next event is created and released in one statement, so "two" is
    // recorded before "one" and one event is still unreleased.
    auto first = logger->CreateEvent("VYR", nullptr, "one", "1");
    logger->CreateEvent("VYR", "Part", "two", "2");
    EXPECT_EQ(vyrcore::testing::UnreleasedUsageEventCount(), 1u);
    first->AddField("k", "v");
    first.reset();

    const auto events = vyrcore::testing::RecordedUsageEvents();
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].name, "two");
    EXPECT_EQ(events[0].subComponent, "Part");
    EXPECT_EQ(events[1].name, "one");
    EXPECT_EQ(events[1].fields.size(), 1u);
    EXPECT_EQ(vyrcore::testing::UnreleasedUsageEventCount(), 0u);

    // Installing again starts with an empty list, so the two events above do not carry over.
    vyrcore::testing::InstallRecordingUsageLogger();
    EXPECT_TRUE(vyrcore::testing::RecordedUsageEvents().empty()) << "a fresh recording";
}
