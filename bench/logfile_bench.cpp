// The cost of one WriteToLog entry to the log file, against the floor of the log's design: the
// system calls every entry needs made directly on the same record's bytes, prepared once (open
// for appending, lock, size query, one write, close). Prints the ratio without and with a
// timestamp (judged against 1.25 and 1.2), with a timestamp against spdlog's file logger
// flushing every message (for comparison; built where libspdlog-dev is there), and the entries
// per second that 1, 4 and 16 threads reach together.
#include "LogFile.h"

#include <fcntl.h>
#include <sys/file.h>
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

#ifdef ORVO_HAVE_SPDLOG
#include <spdlog/sinks/basic_file_sink.h>
#include <spdlog/spdlog.h>
#endif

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

// The bytes of one record as the log writes them: a line end, the stamp and its separator,
// the text; code units little-endian.
std::string RecordBytes(bool inStamp)
{
    std::u16string units = u"\n";
    if (inStamp)
        units += kStamp + kStampSeparator;
    units += kText;
    std::string bytes;
    for (const char16_t unit : units)
    {
        bytes.push_back(static_cast<char>(unit & 0xFF));
        bytes.push_back(static_cast<char>(unit >> 8));
    }
    return bytes;
}

// One entry appended by hand with the calls the log's design needs at least.
void DirectAppend(bool inStamp)
{
    static const std::string kRecords[2] = {RecordBytes(false), RecordBytes(true)};
    const std::string& record = kRecords[inStamp ? 1 : 0];
    const int fd = open(sDirectPath.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0)
        Fail("open");
    if (flock(fd, LOCK_EX | LOCK_NB) != 0)
        Fail("flock");
    struct stat st;
    if (fstat(fd, &st) != 0)
        Fail("fstat");
    if (write(fd, record.data(), record.size()) != static_cast<ssize_t>(record.size()))
        Fail("write");
    close(fd);
}

// Every run starts from empty files, so that runs compare like with like.
void EmptyFiles(const benchmark::State&)
{
    fs::resize_file(sDirectPath, 0);
    fs::resize_file(sFolder / "log.txt", 0);
    if (fs::exists(sFolder / "spdlog.txt"))
        fs::resize_file(sFolder / "spdlog.txt", 0);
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

#ifdef ORVO_HAVE_SPDLOG
std::shared_ptr<spdlog::logger> sSpdlog;

void BM_Spdlog(benchmark::State& ioState)
{
    const std::string text = vyrcore::string::UTF16ToUTF8(kText);
    for (auto _ : ioState)
        sSpdlog->info(text);
    ioState.SetItemsProcessed(ioState.iterations());
}
#endif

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
#ifdef ORVO_HAVE_SPDLOG
    // A stamp in the log's pattern, then the text; flushed after every message.
    sSpdlog = spdlog::basic_logger_st("bench", (sFolder / "spdlog.txt").string(), true);
    sSpdlog->set_pattern("%m/%d/%Y %I:%M:%S %p : %v");
    sSpdlog->flush_on(spdlog::level::trace);
    benchmark::RegisterBenchmark("BM_Spdlog", BM_Spdlog)
        ->Setup(EmptyFiles)
        ->Repetitions(kRepetitions)
        ->ReportAggregatesOnly(true);
#endif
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
    } kRatios[] = {{"without timestamp", "0", 1.25}, {"with timestamp", "1", 1.2}};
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
    double stamped = 0, spdlogTime = 0;
    if (reporter.Get("BM_WriteToLog/1", stamped) && reporter.Get("BM_Spdlog", spdlogTime) &&
        spdlogTime > 0)
        std::printf("ratio WriteToLog with timestamp / spdlog flushing every message: %.3f "
                    "(%.0f ns vs %.0f ns per entry; no target while each entry opens the file)\n",
                    stamped / spdlogTime, stamped, spdlogTime);
    for (const auto& [threads, rate] : reporter.ItemsPerSecondByThreads("BM_WriteToLogThreads"))
        std::printf("entries per second with %2lld thread%s: %.0f\n",
                    static_cast<long long>(threads), threads == 1 ? " " : "s", rate);

    LogFile::Terminate();
    std::error_code ignored;
    fs::remove_all(sFolder, ignored);
    return 0;
}
