// The encoding queue under the progress dialog against the same queue without it: the tool's
// `queue` on three sources of 64 MiB each, once as one batch operation under the dialog (each
// encoding a sub-operation on a thread of its own, its progress a message per 64 KiB chunk) and
// once one by one on the main thread (--no-dialog). Both are --quiet (no drawing) and write to
// a fresh folder each time. The ratio judged: the median throughput under the dialog over the
// median throughput without it, at least 0.9.
//
// Then the queue of many small sources, where the cost per source shows: 100 sources of
// 16 KiB under the dialog, with --no-dialog, and copied by `cp` into a fresh folder followed
// by `sync` of each copy (which fsyncs each file), side by side: round after round each way
// runs once into a fresh folder (made and removed outside the time), the way that goes first
// changing every round. Judged: the median over the rounds of the dialog's time over
// --no-dialog's, at most 1.3, and of --no-dialog's over cp + sync's, at most 1.5.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include <sys/wait.h>

#include "BenchSupport.h"

namespace
{
namespace fs = std::filesystem;
using orvo::bench::Median;

constexpr std::size_t kSourceBytes = 64u << 20;
constexpr int kSources = 3;

fs::path sFolder;
std::vector<std::string> sSources;

// Runs the tool's queue on the sources into inOutput; its exit status. outCpu: the seconds of
// processor time (user and system) the tool took.
int RunQueue(bool inDialog, const fs::path& inOutput, double& outCpu)
{
    std::vector<std::string> args{"queue", "--quiet", "--folder", inOutput.string()};
    if (!inDialog)
        args.push_back("--no-dialog");
    args.insert(args.end(), sSources.begin(), sSources.end());
    const orvo::bench::ToolRun run = orvo::bench::RunTool(args);
    outCpu = run.cpuSeconds;
    return run.status;
}

using Clock = std::chrono::steady_clock;

// The run times of each way, in seconds, for their medians; and their processor times.
std::vector<double> sWithout, sWith, sCpuWithout, sCpuWith;

// Each iteration runs the queue both ways, one after the other and in turns first, so that a
// machine whose load changes during the measurement, and what a run leaves to the next (the
// removal of its outputs, their write-back), weigh on both alike. The manual time is the
// pair's.
void BM_QueueWithoutAndUnderTheDialog(benchmark::State& ioState)
{
    const fs::path output = sFolder / "out";
    bool dialogFirst = false;
    for (auto _ : ioState)
    {
        double pair = 0;
        for (const bool dialog : {dialogFirst, !dialogFirst})
        {
            fs::remove_all(output);
            const auto start = Clock::now();
            double cpu = 0;
            if (RunQueue(dialog, output, cpu) != 0)
            {
                ioState.SkipWithError("the queue failed");
                return;
            }
            const double took = std::chrono::duration<double>(Clock::now() - start).count();
            (dialog ? sWith : sWithout).push_back(took);
            (dialog ? sCpuWith : sCpuWithout).push_back(cpu);
            pair += took;
        }
        ioState.SetIterationTime(pair);
        dialogFirst = !dialogFirst;
    }
    ioState.SetBytesProcessed(static_cast<std::int64_t>(ioState.iterations()) * 2 * kSources *
                              static_cast<std::int64_t>(kSourceBytes));
}
BENCHMARK(BM_QueueWithoutAndUnderTheDialog)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(16);
constexpr int kSmallSources = 100;
constexpr std::size_t kSmallBytes = 16u << 10;
constexpr int kSmallRounds = 31;

// Runs inArgv (the program by its full path first) with its output thrown away; true when it
// ended with 0.
bool Spawn(const std::vector<std::string>& inArgv)
{
    std::vector<char*> argv;
    for (const std::string& arg : inArgv)
        argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    return spawned == 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status) &&
           WEXITSTATUS(status) == 0;
}

struct SmallWay
{
    const char* name;
    // Copies the sources into the (fresh, existing) folder; true on success.
    std::function<bool(const std::vector<std::string>&, const fs::path&)> run;
    std::vector<double> times;
};

void MeasureSmallQueue()
{
    const fs::path folder = orvo::bench::MakeTemporaryFolder("orvo-queue-small");
    const std::vector<std::string> sources =
        orvo::bench::MakeSourceFiles(folder, kSmallSources, kSmallBytes);
    auto queue = [](bool inDialog)
    {
        return [inDialog](const std::vector<std::string>& inSources, const fs::path& inOut)
        {
            std::vector<std::string> args{"queue", "--quiet", "--folder", inOut.string()};
            if (!inDialog)
                args.push_back("--no-dialog");
            args.insert(args.end(), inSources.begin(), inSources.end());
            return orvo::bench::RunTool(args).status == 0;
        };
    };
    std::vector<SmallWay> ways{
        {"queue under the dialog", queue(true), {}},
        {"queue --no-dialog", queue(false), {}},
        {"cp + sync of each", [](const std::vector<std::string>& inSources, const fs::path& inOut)
         {
             std::vector<std::string> cp{"/bin/cp", "--"};
             cp.insert(cp.end(), inSources.begin(), inSources.end());
             cp.push_back(inOut.string());
             std::vector<std::string> sync{"/bin/sync", "--"};
             for (const std::string& source : inSources)
                 sync.push_back((inOut / fs::path(source).filename()).string());
             return Spawn(cp) && Spawn(sync);
         },
         {}}};
    const fs::path out = folder / "out";
    for (int round = -1; round < kSmallRounds; ++round) // round -1 warms up, not kept
        for (std::size_t i = 0; i < ways.size(); ++i)
        {
            SmallWay& way = ways[(i + static_cast<std::size_t>(round + 1)) % ways.size()];
            fs::remove_all(out);
            fs::create_directory(out);
            sync();
            const auto start = Clock::now();
            if (!way.run(sources, out))
            {
                std::fprintf(stderr, "%s failed\n", way.name);
                std::exit(1);
            }
            const double took = std::chrono::duration<double>(Clock::now() - start).count();
            if (round >= 0)
                way.times.push_back(took);
        }
    std::printf("\n%d sources of %zu KiB, side by side (%d rounds)\n", kSmallSources,
                kSmallBytes >> 10, kSmallRounds);
    for (const SmallWay& way : ways)
    {
        std::vector<double> sorted = way.times;
        std::sort(sorted.begin(), sorted.end());
        std::printf("  %-28s %8.1f ms  (rounds %.1f .. %.1f)\n", way.name,
                    Median(sorted) * 1000, sorted.front() * 1000, sorted.back() * 1000);
    }
    auto ratio = [](const char* inWhat, const SmallWay& inOurs, const SmallWay& inPeer,
                    double inTarget)
    {
        std::vector<double> ratios;
        for (std::size_t r = 0; r < inOurs.times.size(); ++r)
            ratios.push_back(inOurs.times[r] / inPeer.times[r]);
        std::sort(ratios.begin(), ratios.end());
        const double median = Median(ratios);
        std::printf("%-44s %6.3f  (rounds %.3f .. %.3f; target <= %.2f: %s)\n", inWhat, median,
                    ratios.front(), ratios.back(), inTarget,
                    orvo::bench::Verdict(median, inTarget));
    };
    ratio("under the dialog / --no-dialog", ways[0], ways[1], 1.3);
    ratio("--no-dialog / cp + sync of each", ways[1], ways[2], 1.5);
    ratio("under the dialog / cp + sync of each", ways[0], ways[2], 1.3 * 1.5);
    fs::remove_all(folder);
}
} // namespace

int main(int argc, char** argv)
{
    const fs::path home = orvo::bench::MakeTemporaryHome("orvo-queue-bench");
    sFolder = orvo::bench::MakeTemporaryFolder("orvo-queue-sources");
    sSources = orvo::bench::MakeSourceFiles(sFolder, kSources, kSourceBytes);
    orvo::bench::RunBenchmarks(argc, argv, nullptr);
    if (!sWithout.empty() && sWithout.size() == sWith.size())
    {
        const double without = Median(sWithout), with = Median(sWith);
        const double bytes = static_cast<double>(kSources) * kSourceBytes;
        const double ratio = without / with; // throughputs: the same bytes over each time
        std::printf("queue without the dialog: %.0f MiB/s, under it: %.0f MiB/s (medians of %zu)\n",
                    bytes / without / (1 << 20), bytes / with / (1 << 20), sWith.size());
        std::printf("processor time per run without the dialog: %.0f ms, under it: %.0f ms\n",
                    Median(sCpuWithout) * 1000, Median(sCpuWith) * 1000);
        std::printf("%-56s %6.3f  (target >= 0.90: %s)\n",
                    "queue throughput under the dialog / without it", ratio,
                    ratio >= 0.9 ? "met" : "MISSED");
    }
    else
        std::printf("%-56s not measured\n", "queue throughput under the dialog / without it");
    fs::remove_all(sFolder);
    MeasureSmallQueue();
    fs::remove_all(home);
    return 0;
}
