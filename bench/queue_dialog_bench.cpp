// The encoding queue under the progress dialog against the same queue without it: the tool's
// `queue` on three sources of 64 MiB each, once as one batch operation under the dialog (each
// encoding a sub-operation on a thread of its own, its progress a message per 64 KiB chunk) and
// once one by one on the main thread (--no-dialog). Both are --quiet (no drawing) and write to
// a fresh folder each time. The ratio judged: the median throughput under the dialog over the
// median throughput without it, at least 0.9.
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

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
    fs::remove_all(home);
    return 0;
}
