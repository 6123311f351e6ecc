// The JSON-lines usage log shared by several writers: each with a file description of its
// own, as separate processes have, every line arrives whole and once.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "TestSupport.h"
#include "vyrcore/usagelogger.h"

TEST(JSONLinesUsageLoggerThreads, LinesOfWritersSharingTheFileNeverMix)
{
    constexpr int kWriters = 4;
    constexpr int kEvents = 300;
    // Longer than a pipe's or a stream buffer's atomic size, so a line split into pieces shows.
    const std::string padding(9000, 'x');
    const std::filesystem::path log = orvo::test::TestHome() / "shared.jsonl";

    std::vector<std::thread> writers;
    for (int w = 0; w < kWriters; ++w)
        writers.emplace_back(
            [&, w]
            {
                vyrcore::config::JSONLinesUsageLogger logger(orvo::test::U16(log.string()));
                for (int i = 0; i < kEvents; ++i)
                    logger
                        .CreateEvent("VYR", nullptr, "add_source", std::to_string(w * kEvents + i))
                        ->AddField("source", padding);
            });
    for (std::thread& writer : writers)
        writer.join();

    std::istringstream lines(orvo::test::ReadFileBytes(log));
    std::set<std::string> values;
    std::string line;
    int count = 0;
    while (std::getline(lines, line))
    {
        ++count;
        const nlohmann::json record = nlohmann::json::parse(line, nullptr, false);
        ASSERT_FALSE(record.is_discarded()) << "line " << count << " is broken";
        EXPECT_EQ(record["fields"]["source"], padding);
        values.insert(record["value"].get<std::string>());
    }
    EXPECT_EQ(count, kWriters * kEvents);
    EXPECT_EQ(values.size(), static_cast<std::size_t>(kWriters * kEvents)) << "a line twice";
}
