// Building a property list key by key, against a std::map of the same content built the same
// way and against loading the same list from its file (ParseXML from memory).
//
// Lists of 1,000 to 1,000,000 keys ("Key0000123", integer values), added in sorted, random and
// reverse order. Each measurement builds and destroys its own list, map or document.
//
// Printed at the end, from the times of this run, for each size and order:
//   build / std::map build   (target <= 1.5)
//   build / load             (target <= 2)
// and, measured side by side (the ways alternating round after round; medians over the rounds
// and their ranges), for lists of 100,000 and 1,000,000 keys built in random and in reverse
// order: their saves (SerializeToXML) against the save of the same list built in order
// (target <= 1.2). The first save of a list built out of order sorts its entries in; it is
// printed apart, as its own time over a save of the sorted list.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "BenchSupport.h"
#include "vyrcore/proplist.h"

namespace
{
using vyrcore::proplist::PropList;
namespace utils = vyrcore::proplist::utils;

constexpr std::int64_t kSizes[] = {1000, 10000, 100000, 1000000};
constexpr const char* kOrders[] = {"sorted", "random", "reverse"};

// The keys of a list of inSize entries in the order of inOrder (an index into kOrders).
const std::vector<std::string>& Keys(std::int64_t inSize, std::int64_t inOrder)
{
    static std::map<std::pair<std::int64_t, std::int64_t>, std::vector<std::string>> sKeys;
    std::vector<std::string>& keys = sKeys[{inSize, inOrder}];
    if (keys.empty())
    {
        char key[16];
        for (std::int64_t i = 0; i < inSize; ++i)
        {
            std::snprintf(key, sizeof key, "Key%07d", static_cast<int>(i));
            keys.emplace_back(key);
        }
        if (inOrder == 1)
            std::shuffle(keys.begin(), keys.end(), std::mt19937_64(42));
        else if (inOrder == 2)
            std::reverse(keys.begin(), keys.end());
    }
    return keys;
}

const std::string& File(std::int64_t inSize)
{
    static std::map<std::int64_t, std::string> sFiles;
    std::string& file = sFiles[inSize];
    if (file.empty())
    {
        PropList list;
        std::int64_t value = 0;
        for (const std::string& key : Keys(inSize, 0))
            list.SetValue(key, value++);
        file = utils::SerializeToXML(list);
    }
    return file;
}

void BM_Build(benchmark::State& state)
{
    const auto& keys = Keys(state.range(0), state.range(1));
    for (auto _ : state)
    {
        PropList list;
        std::int64_t value = 0;
        for (const std::string& key : keys)
            list.SetValue(key, value++);
        benchmark::DoNotOptimize(list);
    }
}

void BM_MapBuild(benchmark::State& state)
{
    const auto& keys = Keys(state.range(0), state.range(1));
    for (auto _ : state)
    {
        std::map<std::string, std::int64_t> map;
        std::int64_t value = 0;
        for (const std::string& key : keys)
            map[key] = value++;
        benchmark::DoNotOptimize(map);
    }
}

void BM_Load(benchmark::State& state)
{
    const std::string& file = File(state.range(0));
    for (auto _ : state)
    {
        PropList list;
        utils::ParseXML(file, list, true);
        benchmark::DoNotOptimize(list);
    }
}

void SizesAndOrders(benchmark::internal::Benchmark* ioBenchmark)
{
    for (std::int64_t size : kSizes)
        for (std::int64_t order = 0; order < 3; ++order)
            ioBenchmark->Args({size, order});
    ioBenchmark->Unit(benchmark::kMillisecond)
        ->MinTime(0.1)
        ->Repetitions(3)
        ->ReportAggregatesOnly(true);
}

void Sizes(benchmark::internal::Benchmark* ioBenchmark)
{
    for (std::int64_t size : kSizes)
        ioBenchmark->Arg(size);
    ioBenchmark->Unit(benchmark::kMillisecond)
        ->MinTime(0.1)
        ->Repetitions(3)
        ->ReportAggregatesOnly(true);
}

BENCHMARK(BM_Build)->Apply(SizesAndOrders);
BENCHMARK(BM_MapBuild)->Apply(SizesAndOrders);
BENCHMARK(BM_Load)->Apply(Sizes);
} // namespace

int main(int argc, char** argv)
{
    orvo::bench::RatioReporter reporter(44);
    orvo::bench::RunBenchmarks(argc, argv, &reporter, {.keepFreedMemory = true});

    for (std::int64_t size : kSizes)
        for (std::int64_t order = 0; order < 3; ++order)
        {
            const std::string args = "/" + std::to_string(size) + "/" + std::to_string(order);
            std::printf("-- %lld keys, %s order\n", static_cast<long long>(size), kOrders[order]);
            reporter.PrintRatio("build / std::map build", "BM_Build" + args, "BM_MapBuild" + args,
                                1.5);
            reporter.PrintRatio("build / load", "BM_Build" + args,
                                "BM_Load/" + std::to_string(size), 2.0);
        }

    for (const std::int64_t size : {std::int64_t{100000}, std::int64_t{1000000}})
    {
        const auto build = [size](std::int64_t inOrder)
        {
            PropList list;
            std::int64_t value = 0;
            for (const std::string& key : Keys(size, inOrder))
                list.SetValue(key, value++);
            return list;
        };
        PropList lists[3] = {build(0), build(1), build(2)};
        std::printf("\n-- save of %lld keys, side by side (11 rounds)\n",
                    static_cast<long long>(size));
        for (std::int64_t order = 1; order < 3; ++order)
        {
            PropList fresh = build(order);
            const auto start = std::chrono::steady_clock::now();
            benchmark::DoNotOptimize(utils::SerializeToXML(fresh));
            const double first =
                std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            const auto again = std::chrono::steady_clock::now();
            benchmark::DoNotOptimize(utils::SerializeToXML(lists[0]));
            const double sorted =
                std::chrono::duration<double>(std::chrono::steady_clock::now() - again).count();
            std::printf("  first save, built in %s order: %.1f ms = %.2f x a save of the sorted "
                        "list (one run each)\n",
                        kOrders[order], first * 1e3, first / sorted);
        }
        std::vector<orvo::bench::SideBySide::Way> ways;
        for (std::int64_t order = 0; order < 3; ++order)
            ways.push_back({std::string("save, built in ") + kOrders[order] + " order",
                            [&lists, order]
                            { benchmark::DoNotOptimize(utils::SerializeToXML(lists[order])); }});
        const orvo::bench::SideBySide run(std::move(ways), 11, 0.1);
        for (std::int64_t order = 0; order < 3; ++order)
            run.PrintTime(std::string("save, built in ") + kOrders[order] + " order");
        for (std::int64_t order = 1; order < 3; ++order)
            run.PrintRatio(
                (std::string("save built ") + kOrders[order] + " / built sorted").c_str(),
                std::string("save, built in ") + kOrders[order] + " order",
                "save, built in sorted order", 1.2);
    }
    return 0;
}
