// Cost of choosing a unique output name, side by side with what it is judged against, in one
// run:
//
// - the number-by-number search the library made before it read folder listings ("in order"):
//   the plain name, then one lstat per number, each name built from a fresh split of the path;
// - the bare floors: N + 1 lstat() calls of the names that search tests, and one read of the
//   folder's listing (readdir, no stat per entry) plus one lstat().
//
// Folders: clip.mp4 and clip_1.mp4 ... clip_N.mp4; the same with 100,000 unrelated files; and
// an empty folder filled with N outputs one by one (each call's name is created before the
// next call). Run with --benchmark_repetitions=3 (or more) on a quiet machine: the ratios are
// then taken from the medians. Filling 10,000 outputs in order takes about two minutes a run.
//
// The process runs with HOME in a temporary folder, so the preference store it loads and the
// folders it fills are its own and go away at the end.
#include <charconv>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "AppUtils.h"
#include "BenchSupport.h"
#include "Preferences.h"
#include "Tarn/PathUtils.h"
#include "vyrcore/string.h"

namespace
{
namespace fs = std::filesystem;
namespace UniqueName = Orvo::foundation::AppUtils::PathUtils::UniqueName;
using Orvo::foundation::CPreferences;
using vyrcore::UTF16String;

const int kCounts[] = {0, 1, 10, 1000, 10000};
const int kFillCounts[] = {1000, 10000};
constexpr int kUnrelatedFiles = 100000;
constexpr int kNumberedAmongUnrelated = 20;
constexpr int kReservedNames = 100000;

fs::path& Root()
{
    static fs::path sRoot;
    return sRoot;
}

void Touch(const fs::path& inPath)
{
    const int fd = open(inPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd >= 0)
        close(fd);
}

std::string NumberedName(int inNumber)
{
    return inNumber == 0 ? "clip.mp4" : "clip_" + std::to_string(inNumber) + ".mp4";
}

// A folder holding clip.mp4 and clip_1.mp4 ... clip_N.mp4, and inUnrelated other files; made
// once for each pair.
const fs::path& FolderWith(int inCount, int inUnrelated = 0)
{
    static std::map<std::pair<int, int>, fs::path> sFolders;
    auto found = sFolders.find({inCount, inUnrelated});
    if (found == sFolders.end())
    {
        const fs::path folder =
            Root() / ("n" + std::to_string(inCount) + "-u" + std::to_string(inUnrelated));
        fs::create_directories(folder);
        for (int i = 0; i <= inCount; ++i)
            Touch(folder / NumberedName(i));
        for (int i = 0; i < inUnrelated; ++i)
            Touch(folder / ("take-" + std::to_string(i) + ".mov"));
        found = sFolders.emplace(std::make_pair(inCount, inUnrelated), folder).first;
    }
    return found->second;
}

UTF16String Wide(const fs::path& inPath)
{
    return vyrcore::string::UTF8ToUTF16(inPath.string());
}

void SetIncrement(bool inOn)
{
    CPreferences::GetInstance()->SetPref(Orvo::foundation::kPrefKey_IncrementOutputFilePath, inOn);
}

UTF16String Generate(const UTF16String& inFolder)
{
    return UniqueName::GenerateAutomaticFileName(u"/media/clip.mov", u".mp4", {}, inFolder, u"",
                                                 {});
}

// The number-by-number search as the library made it before: every number's name built from a
// fresh split of the base path, then tested with one lstat.
UTF16String InOrderSearch(const UTF16String& inBase)
{
    if (!Tarn::PathUtils::ExistsOnDisk(inBase, false))
        return inBase;
    for (std::uint32_t number = 1;; ++number)
    {
        char digits[16];
        const char* end = std::to_chars(digits, digits + sizeof(digits), number).ptr;
        const UTF16String name =
            Tarn::PathUtils::GetFullDirectoryPart(inBase) + Tarn::PathUtils::GetFilePart(inBase) +
            u'_' + vyrcore::string::AsciiToUTF16(digits, static_cast<std::size_t>(end - digits)) +
            Tarn::PathUtils::GetExtensionPart(inBase);
        if (!Tarn::PathUtils::ExistsOnDisk(name, false))
            return name;
    }
}

// The whole call as it was: the plain path (what the library returns with numbering off), then
// the number-by-number search. Numbering must be off while it runs.
UTF16String GenerateInOrder(const UTF16String& inFolder)
{
    return InOrderSearch(Generate(inFolder));
}

bool CheckName(benchmark::State& ioState, const UTF16String& inName, const fs::path& inExpected)
{
    if (vyrcore::string::UTF16ToUTF8(inName) == inExpected.string())
        return true;
    ioState.SkipWithError(("unexpected name " + vyrcore::string::UTF16ToUTF8(inName)).c_str());
    return false;
}

// arg 0: N; arg 1: unrelated files in the folder; arg 2 (ours only): 1 to reserve a name in
// another folder, which makes every name tested also a lookup in the reserved-name set.
void BM_Call(benchmark::State& ioState)
{
    const int count = static_cast<int>(ioState.range(0));
    const fs::path& folder = FolderWith(count, static_cast<int>(ioState.range(1)));
    const UTF16String wide = Wide(folder);
    UniqueName::ClearNamesSet();
    if (ioState.range(2) != 0)
        UniqueName::AddName(u"/elsewhere/clip.mp4");
    if (CheckName(ioState, Generate(wide), folder / NumberedName(count + 1)))
    {
        for (auto _ : ioState)
            benchmark::DoNotOptimize(Generate(wide));
    }
    UniqueName::ClearNamesSet();
}

void BM_InOrderCall(benchmark::State& ioState)
{
    const int count = static_cast<int>(ioState.range(0));
    const fs::path& folder = FolderWith(count, static_cast<int>(ioState.range(1)));
    const UTF16String wide = Wide(folder);
    SetIncrement(false);
    if (CheckName(ioState, GenerateInOrder(wide), folder / NumberedName(count + 1)))
    {
        for (auto _ : ioState)
            benchmark::DoNotOptimize(GenerateInOrder(wide));
    }
    SetIncrement(true);
}

// lstat() of clip.mp4, clip_1.mp4 ... clip_N+1.mp4, the names the in-order search tests.
void BM_BareLstat(benchmark::State& ioState)
{
    const int count = static_cast<int>(ioState.range(0));
    const fs::path& folder = FolderWith(count);
    std::vector<std::string> names;
    for (int i = 0; i <= count + 1; ++i)
        names.push_back((folder / NumberedName(i)).string());
    for (auto _ : ioState)
    {
        for (const std::string& name : names)
        {
            struct stat st;
            benchmark::DoNotOptimize(lstat(name.c_str(), &st));
        }
    }
}

// One read of the folder's listing, then one lstat() of the next name.
std::size_t ReadListing(const std::string& inFolder, const std::string& inNext)
{
    std::size_t entries = 0;
    if (DIR* dir = opendir(inFolder.c_str()))
    {
        while (const dirent* entry = readdir(dir))
        {
            benchmark::DoNotOptimize(entry->d_name[0]);
            ++entries;
        }
        closedir(dir);
    }
    struct stat st;
    benchmark::DoNotOptimize(lstat(inNext.c_str(), &st));
    return entries;
}

void BM_ListingFloor(benchmark::State& ioState)
{
    const int count = static_cast<int>(ioState.range(0));
    const fs::path& folder = FolderWith(count);
    const std::string next = (folder / NumberedName(count + 1)).string();
    for (auto _ : ioState)
        benchmark::DoNotOptimize(ReadListing(folder.string(), next));
}

// Fills an empty folder with N outputs, one call each, every name created before the next
// call. arg 0: N; arg 1: 0 ours, 1 in order, 2 the floor (one read of the listing, one lstat
// and the file's creation per output).
void BM_Fill(benchmark::State& ioState)
{
    const int count = static_cast<int>(ioState.range(0));
    const int way = static_cast<int>(ioState.range(1));
    const fs::path folder = Root() / ("fill-" + std::to_string(way));
    const UTF16String wide = Wide(folder);
    UniqueName::ClearNamesSet();
    SetIncrement(way != 1);
    for (auto _ : ioState)
    {
        ioState.PauseTiming();
        fs::remove_all(folder);
        fs::create_directories(folder);
        ioState.ResumeTiming();
        for (int i = 0; i < count; ++i)
        {
            const fs::path expected = folder / NumberedName(i);
            if (way == 2)
                ReadListing(folder.string(), expected.string());
            else if (!CheckName(ioState, way == 0 ? Generate(wide) : GenerateInOrder(wide),
                                expected))
                break;
            Touch(expected);
        }
    }
    SetIncrement(true);
    fs::remove_all(folder);
}

// A free name in an empty folder with no reserved name (arg 0) or 100,000 of them (arg 1):
// the difference is the cost of one lookup in the set.
void BM_FreeNameWithReservedNames(benchmark::State& ioState)
{
    const fs::path folder = Root() / "empty";
    fs::create_directories(folder);
    const UTF16String wide = Wide(folder);
    UniqueName::ClearNamesSet();
    if (ioState.range(0) != 0)
    {
        for (int i = 0; i < kReservedNames; ++i)
            UniqueName::AddName(u"/Reserved/Folder/Clip_" +
                                vyrcore::string::AsciiToUTF16(std::to_string(i)) + u".MP4");
    }
    for (auto _ : ioState)
        benchmark::DoNotOptimize(Generate(wide));
    UniqueName::ClearNamesSet();
}

void CallArgs(benchmark::internal::Benchmark* ioBench, bool inWithReserved)
{
    for (int count : kCounts)
        ioBench->Args({count, 0, 0});
    ioBench->Args({kNumberedAmongUnrelated, kUnrelatedFiles, 0});
    if (inWithReserved)
    {
        for (int count : kCounts)
            ioBench->Args({count, 0, 1});
    }
}

void FillArgs(benchmark::internal::Benchmark* ioBench)
{
    for (int count : kFillCounts)
    {
        for (int way = 0; way < 3; ++way)
            ioBench->Args({count, way});
    }
}

BENCHMARK(BM_Call)
    ->Apply([](benchmark::internal::Benchmark* ioBench) { CallArgs(ioBench, true); })
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_InOrderCall)
    ->Apply([](benchmark::internal::Benchmark* ioBench) { CallArgs(ioBench, false); })
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BareLstat)->Arg(0)->Arg(1)->Arg(10)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ListingFloor)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Fill)->Apply(FillArgs)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FreeNameWithReservedNames)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void PrintRatios(const orvo::bench::RatioReporter& inReporter)
{
    std::printf("\nOne call, N numbered outputs:\n");
    for (int count : {0, 1, 10})
    {
        const std::string n = std::to_string(count);
        const std::string ours = "BM_Call/" + n + "/0/0";
        inReporter.PrintRatio(("N=" + n + " ours / in order").c_str(), ours,
                              "BM_InOrderCall/" + n + "/0/0", 1.05);
        inReporter.PrintRatio(("N=" + n + " ours / N+1 bare lstat").c_str(), ours,
                              "BM_BareLstat/" + n, 1.3);
    }
    for (int count : {1000, 10000})
    {
        const std::string n = std::to_string(count);
        const std::string floor = "BM_ListingFloor/" + n;
        inReporter.PrintRatio(("N=" + n + " ours / listing + lstat").c_str(),
                              "BM_Call/" + n + "/0/0", floor, 1.5);
        inReporter.PrintRatio(("N=" + n + " ours, a name reserved elsewhere").c_str(),
                              "BM_Call/" + n + "/0/1", floor, 1.5);
        inReporter.PrintRatio(("N=" + n + " in order / listing + lstat (no target)").c_str(),
                              "BM_InOrderCall/" + n + "/0/0", floor, 1000);
    }
    const std::string crowded =
        std::to_string(kNumberedAmongUnrelated) + "/" + std::to_string(kUnrelatedFiles) + "/0";
    inReporter.PrintRatio("N=20 among 100,000 others, ours / in order", "BM_Call/" + crowded,
                          "BM_InOrderCall/" + crowded, 1.0);

    std::printf("\nFilling a folder one by one:\n");
    for (int count : kFillCounts)
    {
        const std::string n = std::to_string(count);
        inReporter.PrintRatio(("N=" + n + " ours / listing per call").c_str(),
                              "BM_Fill/" + n + "/0/real_time", "BM_Fill/" + n + "/2/real_time",
                              2.0);
        inReporter.PrintRatio(("N=" + n + " in order / listing per call (no target)").c_str(),
                              "BM_Fill/" + n + "/1/real_time", "BM_Fill/" + n + "/2/real_time",
                              1000);
    }

    double none = 0, many = 0;
    if (inReporter.Get("BM_FreeNameWithReservedNames/0", none) &&
        inReporter.Get("BM_FreeNameWithReservedNames/1", many))
        std::printf("\nLookup in a set of %d reserved names: %.3f us (free name %.3f us with the "
                    "set, %.3f us without)\n",
                    kReservedNames, many - none, many, none);

    // What the search's estimate of a listing's cost rests on: folder bytes (as stat reports
    // the folder's size) that a read of the listing gets through in the time of one lstat.
    double listing = 0, lstats = 0;
    struct stat st;
    if (inReporter.Get("BM_ListingFloor/10000", listing) &&
        inReporter.Get("BM_BareLstat/10", lstats) && listing > 0 &&
        stat(FolderWith(10000).c_str(), &st) == 0)
        std::printf("Folder bytes read per lstat: %.0f (folder of 10,001 names: %lld bytes)\n",
                    static_cast<double>(st.st_size) / (listing / (lstats / 12)),
                    static_cast<long long>(st.st_size));
}
} // namespace

int main(int argc, char** argv)
{
    Root() = orvo::bench::MakeTemporaryHome("orvo-naming-bench");
    SetIncrement(true);
    CPreferences::GetInstance()->SetPref(Orvo::foundation::kPrefKey_UseOutputFilePath, false);

    // Every folder is made before the first measurement, so that none is measured while the
    // system still settles the files just written.
    for (int count : kCounts)
        FolderWith(count);
    FolderWith(kNumberedAmongUnrelated, kUnrelatedFiles);
    orvo::bench::RatioReporter reporter(52);
    orvo::bench::RunBenchmarks(argc, argv, &reporter);
    PrintRatios(reporter);

    CPreferences::Terminate();
    std::error_code ignored;
    fs::remove_all(Root(), ignored);
    return 0;
}
