// The cost of one WriteToLog entry to the log file, against the floor of the format: the same
// system calls made directly (open, size query, seek, the writes, close), since every entry
// opens and closes the file. Prints the ratio without and with a timestamp (judged against
// 1.25 and 1.5) and the entries per second that 1, 4 and 16 threads reach together.
#include "LogFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "BenchSupport.h"
#include "vyrcore/config.h"
#include "vyrcore/string.h"

namespace
{
using namespace Orvo::foundation;
namespace fs = std::filesystem;

const std::u16string kText = u"Encoding clip_0001.mov to clip_0001.mp4 with preset Match Source";
// What the log writes for a stamp: 22 code units, then " : ".
const std::u16string kStamp = u"06/01/2024 03:05:00 PM";
const std::u16string kStampSeparator = u" : ";
const std::int64_t kEntryTime = 1717247100;

fs::path sFolder;
std::string sDirectPath;
LogFile* sLog = nullptr;

void Fail(const char* inWhat)
{
    std::perror(inWhat);
    std::exit(1);
}

// One entry appended by hand with the calls the log's format needs at least.
void DirectAppend(bool inStamp)
{
    const int fd = open(sDirectPath.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0)
        Fail("open");
    struct stat st;
    if (fstat(fd, &st) != 0)
        Fail("fstat");
    if (lseek(fd, st.st_size, SEEK_SET) < 0)
        Fail("lseek");
    auto put = [fd](const std::u16string& inUnits)
    {
        const auto size = inUnits.size() * sizeof(char16_t);
        if (write(fd, inUnits.data(), size) != static_cast<ssize_t>(size))
            Fail("write");
    };
    static const std::u16string kLineEnd = u"\n";
    put(kLineEnd);
    if (inStamp)
    {
        put(kStamp);
        put(kStampSeparator);
    }
    put(kText);
    close(fd);
}

// Every run starts from empty files, so that runs compare like with like.
void EmptyFiles(const benchmark::State&)
{
    fs::resize_file(sDirectPath, 0);
    fs::resize_file(sFolder / "log.txt", 0);
}

void BM_Direct(benchmark::State& ioState)
{
    const bool stamp = ioState.range(0) != 0;
    for (auto _ : ioState)
        DirectAppend(stamp);
    ioState.SetItemsProcessed(ioState.iterations());
}

void BM_WriteToLog(benchmark::State& ioState)
{
    const bool stamp = ioState.range(0) != 0;
    for (auto _ : ioState)
        sLog->WriteToLog(kText, stamp, kWriteWhereLog, stamp ? kEntryTime : 0);
    ioState.SetItemsProcessed(ioState.iterations());
}

void BM_WriteToLogThreads(benchmark::State& ioState)
{
    for (auto _ : ioState)
        sLog->WriteToLog(kText, true, kWriteWhereLog, 0);
    ioState.SetItemsProcessed(ioState.iterations());
}

constexpr int kRepetitions = 9;
} // namespace

int main(int argc, char** argv)
{
    sFolder = orvo::bench::MakeTemporaryFolder("orvo-logbench");
    sDirectPath = (sFolder / "direct.txt").string();
    vyrcore::config::SetClientPrefsDir(vyrcore::string::UTF8ToUTF16(sFolder.string()));
    sLog = LogFile::GetInstance();
    sLog->SetLogFilePath(vyrcore::string::UTF8ToUTF16((sFolder / "log.txt").string()));
    DirectAppend(false);
    sLog->WriteToLog(kText, false, kWriteWhereLog, 0);

    for (int stamp : {0, 1})
    {
        benchmark::RegisterBenchmark("BM_Direct", BM_Direct)
            ->Arg(stamp)
            ->Setup(EmptyFiles)
            ->Repetitions(kRepetitions)
            ->ReportAggregatesOnly(true);
        benchmark::RegisterBenchmark("BM_WriteToLog", BM_WriteToLog)
            ->Arg(stamp)
            ->Setup(EmptyFiles)
            ->Repetitions(kRepetitions)
            ->ReportAggregatesOnly(true);
    }
    benchmark::RegisterBenchmark("BM_WriteToLogThreads", BM_WriteToLogThreads)
        ->Setup(EmptyFiles)
        ->Threads(1)
        ->Threads(4)
        ->Threads(16)
        ->UseRealTime();

    // Repetitions of the direct and the library runs are interleaved, so that a slow spell of
    // the disk hits both.
    orvo::bench::RatioReporter reporter;
    orvo::bench::RunBenchmarks(argc, argv, &reporter,
                               {.defaultFlags = {"--benchmark_enable_random_interleaving=true"}});

    const struct
    {
        const char* label;
        const char* arg;
        double target;
    } kRatios[] = {{"without timestamp", "0", 1.25}, {"with timestamp", "1", 1.5}};
    std::printf("\n");
    for (const auto& ratio : kRatios)
    {
        double direct = 0, log = 0;
        if (reporter.Get(std::string("BM_Direct/") + ratio.arg, direct) &&
            reporter.Get(std::string("BM_WriteToLog/") + ratio.arg, log) && direct > 0 && log > 0)
            std::printf("ratio WriteToLog / direct system calls, %s: %.3f (target <= %.2f; "
                        "%.0f ns vs %.0f ns per entry, medians of %d runs)\n",
                        ratio.label, log / direct, ratio.target, log, direct, kRepetitions);
    }
    for (const auto& [threads, rate] : reporter.ItemsPerSecondByThreads("BM_WriteToLogThreads"))
        std::printf("entries per second with %2lld thread%s: %.0f\n",
                    static_cast<long long>(threads), threads == 1 ? " " : "s", rate);

    LogFile::Terminate();
    std::error_code ignored;
    fs::remove_all(sFolder, ignored);
    return 0;
}
