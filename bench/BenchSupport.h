// What every benchmark program here shares: its run of the benchmarks, a console reporter that
// keeps the times of the runs for the ratios printed at the end, and the temporary folder a
// program runs in.
#pragma once

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <malloc.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <benchmark/benchmark.h>

namespace orvo::bench
{
// "met" when inRatio is within inTarget, "MISSED" otherwise.
inline const char* Verdict(double inRatio, double inTarget)
{
    return inRatio <= inTarget ? "met" : "MISSED";
}

// Prints the usual console table and keeps, for each benchmark, its real time per iteration
// and its items_per_second counter: the median when the benchmark ran with repetitions (with or
// without ReportAggregatesOnly), otherwise its single run. Failed runs are not kept.
//
// A benchmark is looked up by its function name and arguments, followed by its time type and
// thread count when it sets them: "BM_Load/0", "BM_StoreLoad/0/manual_time". The parts that
// MinTime, Iterations and Repetitions add to the printed name are left out, so that a lookup
// does not depend on how long a benchmark is made to run.
class RatioReporter : public benchmark::ConsoleReporter
{
public:
    // inLabelWidth: the column width of the labels PrintRatio prints.
    explicit RatioReporter(int inLabelWidth = 40) : mLabelWidth(inLabelWidth) {}

    void ReportRuns(const std::vector<Run>& inRuns) override
    {
        for (const Run& run : inRuns)
        {
            if (run.error_occurred)
                continue;
            const Result result = ResultOf(run);
            if (run.run_type == Run::RT_Iteration)
                mResults.try_emplace(NameOf(run), result);
            else if (run.aggregate_name == "median")
                mResults[NameOf(run)] = result;
        }
        ConsoleReporter::ReportRuns(inRuns);
    }

    // The real time per iteration of inName, in the benchmark's unit; false when it did not run.
    bool Get(const std::string& inName, double& outTime) const
    {
        const auto found = mResults.find(inName);
        if (found == mResults.end())
            return false;
        outTime = found->second.time;
        return true;
    }

    // items_per_second of each thread count inFunction ran with, for those that set the counter.
    std::map<std::int64_t, double> ItemsPerSecondByThreads(const std::string& inFunction) const
    {
        std::map<std::int64_t, double> rates;
        for (const auto& [name, result] : mResults)
            if (result.function == inFunction && result.hasItemsPerSecond)
                rates[result.threads] = result.itemsPerSecond;
        return rates;
    }

    // One line: inWhat, the time of inOurs over that of inPeer, and whether it is within
    // inTarget; "not measured" when either did not run or inPeer took no time.
    void PrintRatio(const char* inWhat, const std::string& inOurs, const std::string& inPeer,
                    double inTarget) const
    {
        double ours = 0, peer = 0;
        if (!Get(inOurs, ours) || !Get(inPeer, peer) || peer <= 0)
        {
            std::printf("%-*s not measured\n", mLabelWidth, inWhat);
            return;
        }
        const double ratio = ours / peer;
        std::printf("%-*s %6.3f  (target <= %.2f: %s)\n", mLabelWidth, inWhat, ratio, inTarget,
                    Verdict(ratio, inTarget));
    }

private:
    struct Result
    {
        std::string function;
        std::int64_t threads = 1;
        double time = 0;
        bool hasItemsPerSecond = false;
        double itemsPerSecond = 0;
    };

    static std::string NameOf(const Run& inRun)
    {
        benchmark::BenchmarkName name = inRun.run_name;
        name.min_time.clear();
        name.min_warmup_time.clear();
        name.iterations.clear();
        name.repetitions.clear();
        return name.str();
    }

    static Result ResultOf(const Run& inRun)
    {
        Result result;
        result.function = inRun.run_name.function_name;
        result.threads = inRun.threads;
        result.time = inRun.GetAdjustedRealTime();
        const auto rate = inRun.counters.find("items_per_second");
        if (rate != inRun.counters.end())
        {
            result.hasItemsPerSecond = true;
            result.itemsPerSecond = rate->second.value;
        }
        return result;
    }

    int mLabelWidth;
    std::map<std::string, Result> mResults;
};

// Measures several ways of doing one job side by side: round after round, each way runs for
// about the same time, the way that goes first changing every round, so that whatever else the
// machine does meanwhile falls on all of them alike. A ratio is taken within each round and
// printed as the median over the rounds, with its range.
class SideBySide
{
public:
    struct Way
    {
        std::string mName;
        std::function<void()> mRun;
    };

    // inSecondsPerRound: about how long each way runs in one round.
    SideBySide(std::vector<Way> inWays, int inRounds, double inSecondsPerRound)
        : mWays(std::move(inWays)), mTimes(mWays.size())
    {
        std::vector<std::int64_t> calls(mWays.size());
        for (std::size_t w = 0; w < mWays.size(); ++w)
        {
            const double once = Time(mWays[w], 1); // also warms the caches and the allocator
            calls[w] = std::max<std::int64_t>(
                1, static_cast<std::int64_t>(inSecondsPerRound / std::max(once, 1e-9)));
        }
        for (int round = 0; round < inRounds; ++round)
            for (std::size_t i = 0; i < mWays.size(); ++i)
            {
                const std::size_t w = (i + static_cast<std::size_t>(round)) % mWays.size();
                mTimes[w].push_back(Time(mWays[w], calls[w]) / static_cast<double>(calls[w]));
            }
    }

    // The median seconds per call of inName, with the fastest and slowest round.
    void PrintTime(const std::string& inName) const
    {
        const std::vector<double> sorted = Sorted(TimesOf(inName));
        std::printf("  %-40s %12.1f us  (rounds %.1f .. %.1f)\n", inName.c_str(),
                    Median(sorted) * 1e6, sorted.front() * 1e6, sorted.back() * 1e6);
    }

    // The median over the rounds of inOurs' time over inPeer's, its range, and whether the
    // median is within inTarget (a figure for reference when inTarget is 0). Returns the median.
    double PrintRatio(const char* inWhat, const std::string& inOurs, const std::string& inPeer,
                      double inTarget) const
    {
        const std::vector<double>& ours = TimesOf(inOurs);
        const std::vector<double>& peer = TimesOf(inPeer);
        std::vector<double> ratios;
        for (std::size_t r = 0; r < ours.size(); ++r)
            ratios.push_back(ours[r] / peer[r]);
        ratios = Sorted(std::move(ratios));
        const double median = Median(ratios);
        if (inTarget <= 0)
            std::printf("%-44s %6.3f  (rounds %.3f .. %.3f; for reference)\n", inWhat, median,
                        ratios.front(), ratios.back());
        else
            std::printf("%-44s %6.3f  (rounds %.3f .. %.3f; target <= %.2f: %s)\n", inWhat,
                        median, ratios.front(), ratios.back(), inTarget,
                        Verdict(median, inTarget));
        return median;
    }

private:
    static double Time(const Way& inWay, std::int64_t inCalls)
    {
        const auto start = std::chrono::steady_clock::now();
        for (std::int64_t i = 0; i < inCalls; ++i)
            inWay.mRun();
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    static std::vector<double> Sorted(std::vector<double> inValues)
    {
        std::sort(inValues.begin(), inValues.end());
        return inValues;
    }
    static double Median(const std::vector<double>& inSorted)
    {
        const std::size_t n = inSorted.size();
        return n % 2 ? inSorted[n / 2] : (inSorted[n / 2 - 1] + inSorted[n / 2]) / 2;
    }
    const std::vector<double>& TimesOf(const std::string& inName) const
    {
        for (std::size_t w = 0; w < mWays.size(); ++w)
            if (mWays[w].mName == inName)
                return mTimes[w];
        std::fprintf(stderr, "no way named %s\n", inName.c_str());
        std::exit(2);
    }

    std::vector<Way> mWays;
    std::vector<std::vector<double>> mTimes;
};

// How RunBenchmarks runs them.
struct RunOptions
{
    // Flags that go before the command line's, so that a flag given there still wins.
    std::vector<std::string> defaultFlags = {};
    // Keep freed memory in the process: otherwise each iteration over a large input maps fresh
    // pages, and page faults decide the times (differently for each side of a ratio, depending
    // on what ran before), not the code measured.
    bool keepFreedMemory = false;
};

// Runs the benchmarks that the command line (inArgc, inArgv) selects, with the Google Benchmark
// flags it gives, reporting to ioReporter (or without one to the reporter the flags choose). A
// command line with an argument that Google Benchmark does not know ends the program with 1,
// after a message, before anything is measured.
inline void RunBenchmarks(int inArgc, char** inArgv, benchmark::BenchmarkReporter* ioReporter,
                          RunOptions inOptions = {})
{
    if (inOptions.keepFreedMemory)
    {
        mallopt(M_MMAP_THRESHOLD, 1 << 30);
        mallopt(M_TRIM_THRESHOLD, 1 << 30);
    }
    std::vector<char*> args(inArgv, inArgv + inArgc);
    std::vector<std::string>& flags = inOptions.defaultFlags;
    for (std::size_t i = 0; i < flags.size(); ++i)
        args.insert(args.begin() + 1 + static_cast<std::ptrdiff_t>(i), flags[i].data());
    int count = static_cast<int>(args.size());
    benchmark::Initialize(&count, args.data());
    if (benchmark::ReportUnrecognizedArguments(count, args.data()))
        std::exit(1);
    if (ioReporter != nullptr)
        benchmark::RunSpecifiedBenchmarks(ioReporter);
    else
        benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
}

// The middle of inValues once sorted (the upper one of two); 0 when there are none.
inline double Median(std::vector<double> inValues)
{
    if (inValues.empty())
        return 0;
    std::sort(inValues.begin(), inValues.end());
    return inValues[inValues.size() / 2];
}

// inCount files of inBytes pseudo-random bytes each (the same bytes every run), inFolder /
// source<i>.mov: sources for the encoding queue. Ends the program when one cannot be written.
inline std::vector<std::string> MakeSourceFiles(const std::filesystem::path& inFolder, int inCount,
                                                std::size_t inBytes)
{
    std::vector<char> bytes(inBytes);
    std::uint32_t state = 0x9E3779B9u;
    for (char& byte : bytes)
    {
        state = state * 1664525u + 1013904223u;
        byte = static_cast<char>(state >> 24);
    }
    std::vector<std::string> sources;
    for (int i = 0; i < inCount; ++i)
    {
        const std::filesystem::path path = inFolder / ("source" + std::to_string(i) + ".mov");
        std::FILE* out = std::fopen(path.c_str(), "wb");
        if (out == nullptr || std::fwrite(bytes.data(), 1, bytes.size(), out) != bytes.size() ||
            std::fclose(out) != 0)
        {
            std::perror("cannot write a source");
            std::exit(2);
        }
        sources.push_back(path.string());
    }
    return sources;
}

#ifdef ORVO_BENCH_BINARY_DIR
// The orvo-foundation tool that the benchmarks run: the one built beside them, or the one that
// ORVO_BENCH_TOOL names (the packaged tool, scripts/bench-package.sh).
inline const char* const kTool = []
{
    const char* const named = std::getenv("ORVO_BENCH_TOOL");
    return named != nullptr && *named != '\0' ? named : ORVO_BENCH_BINARY_DIR "/bin/orvo-foundation";
}();

// What a run of the tool took.
struct ToolRun
{
    // Its exit status; -1 when it could not start or did not end normally.
    int status = -1;
    double seconds = 0;
    // Processor time, user and system.
    double cpuSeconds = 0;
    // The peak of its resident set.
    long peakBytes = -1;
};

// Runs the tool with inArgs, its standard output thrown away (its errors still shown), and
// waits for it.
inline ToolRun RunTool(const std::vector<std::string>& inArgs)
{
    // posix_spawn takes the arguments as char*, and does not change them.
    std::vector<char*> argv{const_cast<char*>(kTool)};
    for (const std::string& arg : inArgs)
        argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = -1;
    const int spawned = posix_spawn(&pid, kTool, &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ToolRun run;
    int status = 0;
    rusage usage{};
    if (spawned != 0 || wait4(pid, &status, 0, &usage) != pid)
        return run;
    run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    run.cpuSeconds = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                     static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    run.peakBytes = usage.ru_maxrss << 10;
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}
#endif

// A new, empty folder named inPrefix-XXXXXX in the system's temporary folder. Ends the program
// when it cannot be made, since no measurement can run without it. The caller removes it.
inline std::filesystem::path MakeTemporaryFolder(const std::string& inPrefix)
{
    std::string pattern =
        (std::filesystem::temp_directory_path() / (inPrefix + "-XXXXXX")).string();
    if (mkdtemp(pattern.data()) == nullptr)
    {
        std::perror("mkdtemp");
        std::exit(2);
    }
    return pattern;
}

// A temporary folder (as MakeTemporaryFolder) made this process's HOME, with the XDG folders
// that would point elsewhere unset, so that every file the library finds through the home is
// the program's own.
inline std::filesystem::path MakeTemporaryHome(const std::string& inPrefix)
{
    const std::filesystem::path home = MakeTemporaryFolder(inPrefix);
    setenv("HOME", home.c_str(), 1);
    for (const char* name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_DOCUMENTS_DIR"})
        unsetenv(name);
    return home;
}
} // namespace orvo::bench
