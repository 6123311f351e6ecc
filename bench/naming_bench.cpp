// Cost of choosing a unique output name in a folder that already holds clip.mp4 and
// clip_1.mp4 ... clip_N.mp4, against the floor: one bare stat() per number tried, for the
// same names, in the same run. Also the cost of one lookup in a set of 100,000 reserved names.
//
// The process runs with HOME in a temporary folder, so the preference store it loads and the
// folders it fills are its own and go away at the end.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <sys/stat.h>

#include "AppUtils.h"
#include "BenchSupport.h"
#include "Preferences.h"
#include "vyrcore/string.h"

namespace
{
namespace fs = std::filesystem;
namespace UniqueName = Orvo::foundation::AppUtils::PathUtils::UniqueName;
using vyrcore::UTF16String;

const int kCounts[] = {10, 100, 1000, 10000};
constexpr int kReservedNames = 100000;

fs::path& Root()
{
    static fs::path sRoot;
    return sRoot;
}

// A folder holding clip.mp4 and clip_1.mp4 ... clip_N.mp4, made once per N.
const fs::path& FolderWith(int inCount)
{
    static std::map<int, fs::path> sFolders;
    auto found = sFolders.find(inCount);
    if (found == sFolders.end())
    {
        const fs::path folder = Root() / ("n" + std::to_string(inCount));
        fs::create_directories(folder);
        std::ofstream(folder / "clip.mp4").put('x');
        for (int i = 1; i <= inCount; ++i)
            std::ofstream(folder / ("clip_" + std::to_string(i) + ".mp4")).put('x');
        found = sFolders.emplace(inCount, folder).first;
    }
    return found->second;
}

UTF16String Wide(const fs::path& inPath)
{
    return vyrcore::string::UTF8ToUTF16(inPath.string());
}

UTF16String Generate(const fs::path& inFolder)
{
    return UniqueName::GenerateAutomaticFileName(u"/media/clip.mov", u".mp4", {}, Wide(inFolder),
                                                 u"", {});
}

void CheckResult(benchmark::State& ioState, const fs::path& inFolder, int inCount)
{
    const std::string expected = (inFolder / ("clip_" + std::to_string(inCount + 1) + ".mp4"));
    if (vyrcore::string::UTF16ToUTF8(Generate(inFolder)) != expected)
        ioState.SkipWithError("unexpected name");
}

// arg 0: N; arg 1: names reserved elsewhere (0 or 1), which makes every number tried also a
// lookup in the set.
void BM_GenerateAutomaticFileName(benchmark::State& ioState)
{
    const int count = static_cast<int>(ioState.range(0));
    const fs::path& folder = FolderWith(count);
    UniqueName::ClearNamesSet();
    if (ioState.range(1) != 0)
        UniqueName::AddName(u"/elsewhere/clip.mp4");
    CheckResult(ioState, folder, count);
    for (auto _ : ioState)
        benchmark::DoNotOptimize(Generate(folder));
    UniqueName::ClearNamesSet();
}

// The floor: stat() of clip.mp4, clip_1.mp4 ... clip_N+1.mp4, the names the search tests.
void BM_BareStat(benchmark::State& ioState)
{
    const int count = static_cast<int>(ioState.range(0));
    const fs::path& folder = FolderWith(count);
    std::vector<std::string> names{(folder / "clip.mp4").string()};
    for (int i = 1; i <= count + 1; ++i)
        names.push_back((folder / ("clip_" + std::to_string(i) + ".mp4")).string());
    for (auto _ : ioState)
    {
        for (const std::string& name : names)
        {
            struct stat st;
            benchmark::DoNotOptimize(stat(name.c_str(), &st));
        }
    }
}

// A free name in an empty folder with no reserved name (arg 0) or 100,000 of them (arg 1):
// the difference is the cost of one lookup in the set.
void BM_FreeNameWithReservedNames(benchmark::State& ioState)
{
    const fs::path folder = Root() / "empty";
    fs::create_directories(folder);
    UniqueName::ClearNamesSet();
    if (ioState.range(0) != 0)
    {
        for (int i = 0; i < kReservedNames; ++i)
            UniqueName::AddName(u"/Reserved/Folder/Clip_" +
                                vyrcore::string::AsciiToUTF16(std::to_string(i)) + u".MP4");
    }
    for (auto _ : ioState)
        benchmark::DoNotOptimize(Generate(folder));
    UniqueName::ClearNamesSet();
}

void CountArgs(benchmark::internal::Benchmark* ioBench)
{
    for (int count : kCounts)
        ioBench->Args({count, 0});
    for (int count : kCounts)
        ioBench->Args({count, 1});
}

BENCHMARK(BM_GenerateAutomaticFileName)->Apply(CountArgs)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BareStat)->Arg(10)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FreeNameWithReservedNames)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
} // namespace

int main(int argc, char** argv)
{
    Root() = orvo::bench::MakeTemporaryHome("orvo-naming-bench");
    Orvo::foundation::CPreferences* prefs = Orvo::foundation::CPreferences::GetInstance();
    prefs->SetPref(Orvo::foundation::kPrefKey_IncrementOutputFilePath, true);
    prefs->SetPref(Orvo::foundation::kPrefKey_UseOutputFilePath, false);

    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    orvo::bench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);

    std::printf("\nGenerateAutomaticFileName / bare stat of the same names (target <= 1.5)\n");
    for (int count : kCounts)
    {
        const std::string n = std::to_string(count);
        double floor = 0, plain = 0, withSet = 0;
        if (!reporter.Get("BM_BareStat/" + n, floor) || floor <= 0)
            continue;
        if (reporter.Get("BM_GenerateAutomaticFileName/" + n + "/0", plain))
            std::printf("N=%-6s %6.3f  (%s)", n.c_str(), plain / floor,
                        orvo::bench::Verdict(plain / floor, 1.5));
        if (reporter.Get("BM_GenerateAutomaticFileName/" + n + "/1", withSet))
            std::printf("   with a reserved name elsewhere: %6.3f  (%s)", withSet / floor,
                        orvo::bench::Verdict(withSet / floor, 1.5));
        std::printf("\n");
    }
    double none = 0, many = 0;
    if (reporter.Get("BM_FreeNameWithReservedNames/0", none) &&
        reporter.Get("BM_FreeNameWithReservedNames/1", many))
        std::printf("Lookup in a set of %d reserved names: %.3f us (free name %.3f us with the "
                    "set, %.3f us without)\n",
                    kReservedNames, many - none, many, none);

    benchmark::Shutdown();
    Orvo::foundation::CPreferences::Terminate();
    std::error_code ignored;
    fs::remove_all(Root(), ignored);
    return 0;
}
