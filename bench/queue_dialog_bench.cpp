// The encoding queue under the progress dialog against the same queue without it: the tool's
// `queue` on three sources of 64 MiB each, once as one batch operation under the dialog (each
// encoding a sub-operation on a thread of its own, its progress a message per 64 KiB chunk) and
// once one by one on the main thread (--no-dialog). Both are --quiet (no drawing) and write to
// a fresh folder each time. The ratio judged: the throughput under the dialog over the
// throughput without it, at least 0.9.
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "BenchSupport.h"

namespace
{
namespace fs = std::filesystem;

constexpr std::size_t kSourceBytes = 64u << 20;
constexpr int kSources = 3;
const char* const kTool = ORVO_BENCH_BINARY_DIR "/bin/orvo-foundation";

fs::path sFolder;
std::vector<std::string> sSources;

void MakeSources()
{
    std::vector<char> bytes(kSourceBytes);
    std::uint32_t state = 0x9E3779B9u;
    for (char& byte : bytes)
    {
        state = state * 1664525u + 1013904223u;
        byte = static_cast<char>(state >> 24);
    }
    for (int i = 0; i < kSources; ++i)
    {
        const fs::path path = sFolder / ("source" + std::to_string(i) + ".mov");
        std::FILE* out = std::fopen(path.c_str(), "wb");
        if (out == nullptr || std::fwrite(bytes.data(), 1, bytes.size(), out) != bytes.size() ||
            std::fclose(out) != 0)
        {
            std::perror("cannot write a source");
            std::exit(2);
        }
        sSources.push_back(path.string());
    }
}

// Runs the tool's queue on the sources into inOutput; its exit status.
int RunTool(bool inDialog, const fs::path& inOutput)
{
    std::vector<std::string> words{kTool, "queue", "--quiet", "--folder", inOutput.string()};
    if (!inDialog)
        words.push_back("--no-dialog");
    words.insert(words.end(), sSources.begin(), sSources.end());
    std::vector<char*> argv;
    for (auto& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    const int spawned = posix_spawn(&pid, kTool, &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    if (spawned != 0 || waitpid(pid, &status, 0) != pid)
        return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

void BM_Queue(benchmark::State& ioState)
{
    const bool dialog = ioState.range(0) != 0;
    const fs::path output = sFolder / "out";
    for (auto _ : ioState)
    {
        ioState.PauseTiming();
        fs::remove_all(output);
        ioState.ResumeTiming();
        if (RunTool(dialog, output) != 0)
        {
            ioState.SkipWithError("the queue failed");
            break;
        }
    }
    ioState.SetBytesProcessed(static_cast<std::int64_t>(ioState.iterations()) * kSources *
                              static_cast<std::int64_t>(kSourceBytes));
}
BENCHMARK(BM_Queue)
    ->Arg(0)
    ->Arg(1)
    ->ArgName("dialog")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);
} // namespace

int main(int argc, char** argv)
{
    const fs::path home = orvo::bench::MakeTemporaryHome("orvo-queue-bench");
    sFolder = orvo::bench::MakeTemporaryFolder("orvo-queue-sources");
    MakeSources();
    benchmark::Initialize(&argc, argv);
    orvo::bench::RatioReporter reporter(56);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    double without = 0, with = 0;
    if (reporter.Get("BM_Queue/dialog:0/real_time", without) &&
        reporter.Get("BM_Queue/dialog:1/real_time", with) && with > 0)
    {
        const double ratio = without / with; // throughputs: the same bytes over each time
        std::printf("%-56s %6.3f  (target >= 0.90: %s)\n",
                    "queue throughput under the dialog / without it", ratio,
                    ratio >= 0.9 ? "met" : "MISSED");
    }
    else
        std::printf("%-56s not measured\n", "queue throughput under the dialog / without it");
    fs::remove_all(sFolder);
    fs::remove_all(home);
    benchmark::Shutdown();
    return 0;
}
