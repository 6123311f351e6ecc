// Property-list load and save, against pugixml's bare parse of the same bytes (the floor of a
// design that reads through pugixml) and against libplist's XML reader and writer.
//
// Two files: a typical preference file (70 keys of mixed kinds, three small sub-lists) and a
// 100,000-entry file. Load is ParseXML from memory; save is SerializeToXML (no disk, no flush).
// Each measurement builds and destroys its own tree, so every side pays for its allocations.
//
// Printed at the end, from the times of this run:
//   load / libplist load   (target <= 0.5)
//   save / libplist save   (target <= 0.5)
// and, measured side by side (the two alternating, round after round; medians over the rounds
// and their ranges), the figure a load is judged by:
//   load / pugixml parse   (target <= 2.5, for both files)
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include <pugixml.hpp>
#ifdef ORVO_HAVE_LIBPLIST
#include <plist/plist.h>
#endif

#include "BenchSupport.h"
#include "vyrcore/proplist.h"

namespace
{
using vyrcore::UTF16String;
using vyrcore::proplist::PropList;
namespace utils = vyrcore::proplist::utils;

PropList MakeTypicalList()
{
    PropList list;
    static const char16_t* const kTexts[] = {
        u"/Users/alice/Movies/Orvo Encoder/Output",
        u"H.264 Match Source - High bitrate",
        u"Caf\u00e9 cr\u00e8me \u2013 Vorschau",
        u"en_US",
        u"",
        u"\u30d7\u30ea\u30bb\u30c3\u30c8",
        u"Export Templates",
    };
    for (int i = 0; i < 70; ++i)
    {
        const std::string key = "Preference" + std::to_string(i) + (i % 3 ? "Enabled" : "Value");
        switch (i % 5)
        {
        case 0:
            list.SetValue(key, i % 2 == 0);
            break;
        case 1:
            list.SetValue(key, static_cast<std::uint32_t>(i * 1237));
            break;
        case 2:
            list.SetValue(key, i * 0.37);
            break;
        default:
            list.SetValue(key, UTF16String(kTexts[i % 7]));
            break;
        }
    }
    for (const char* name : {"BatchWindow", "MainWindow", "PresetBrowser"})
    {
        PropList* window = list.GetOrCreateSubList(name);
        window->SetValue("Left", std::int32_t{120});
        window->SetValue("Top", std::int32_t{80});
        window->SetValue("Width", std::int32_t{1024});
        window->SetValue("Height", std::int32_t{768});
        window->SetValue("Maximized", false);
    }
    return list;
}

PropList MakeLargeList()
{
    PropList list;
    for (int i = 0; i < 100000; ++i)
    {
        // Keys in sorted order, as a load would add them.
        char key[16];
        std::snprintf(key, sizeof key, "Entry%06d", i);
        switch (i % 4)
        {
        case 0:
            list.SetValue(key, i % 3 == 0);
            break;
        case 1:
            list.SetValue(key, static_cast<std::int64_t>(i) * 7919 - 300000);
            break;
        case 2:
            list.SetValue(key, i / 7.0);
            break;
        default:
            list.SetValue(key, UTF16String(u"Value text number ") +
                                   UTF16String(i % 10 ? u"plain" : u"\u00e9t\u00e9"));
            break;
        }
    }
    return list;
}

struct Fixture
{
    PropList mList;
    std::string mXML;
};

const Fixture& Typical()
{
    static const Fixture fixture = []
    {
        Fixture f{MakeTypicalList(), {}};
        f.mXML = utils::SerializeToXML(f.mList);
        return f;
    }();
    return fixture;
}

const Fixture& Large()
{
    static const Fixture fixture = []
    {
        Fixture f{MakeLargeList(), {}};
        f.mXML = utils::SerializeToXML(f.mList);
        return f;
    }();
    return fixture;
}

const Fixture& Pick(const benchmark::State& inState)
{
    return inState.range(0) == 0 ? Typical() : Large();
}

void BM_Load(benchmark::State& state)
{
    const Fixture& f = Pick(state);
    for (auto _ : state)
    {
        PropList list;
        utils::ParseXML(f.mXML, list, true);
        benchmark::DoNotOptimize(list);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * f.mXML.size()));
}

void BM_PugixmlParse(benchmark::State& state)
{
    const Fixture& f = Pick(state);
    for (auto _ : state)
    {
        pugi::xml_document document;
        benchmark::DoNotOptimize(document.load_buffer(f.mXML.data(), f.mXML.size()));
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * f.mXML.size()));
}

void BM_Save(benchmark::State& state)
{
    const Fixture& f = Pick(state);
    for (auto _ : state)
        benchmark::DoNotOptimize(utils::SerializeToXML(f.mList));
}

#ifdef ORVO_HAVE_LIBPLIST
void BM_LibplistLoad(benchmark::State& state)
{
    const Fixture& f = Pick(state);
    for (auto _ : state)
    {
        plist_t plist = nullptr;
        plist_from_xml(f.mXML.data(), static_cast<uint32_t>(f.mXML.size()), &plist);
        if (!plist)
        {
            state.SkipWithError("libplist could not read the file");
            break;
        }
        plist_free(plist);
    }
}

void BM_LibplistSave(benchmark::State& state)
{
    const Fixture& f = Pick(state);
    plist_t plist = nullptr;
    plist_from_xml(f.mXML.data(), static_cast<uint32_t>(f.mXML.size()), &plist);
    if (!plist)
    {
        state.SkipWithError("libplist could not read the file");
        return;
    }
    for (auto _ : state)
    {
        char* xml = nullptr;
        uint32_t length = 0;
        plist_to_xml(plist, &xml, &length);
        benchmark::DoNotOptimize(xml);
        std::free(xml);
    }
    plist_free(plist);
}
#endif

// Arg 0: the typical preference file; arg 1: the 100,000-entry file. Five repetitions each;
// the ratios use their medians, which other work on the machine disturbs least.
void Configure(benchmark::internal::Benchmark* ioBenchmark)
{
    ioBenchmark->Arg(0)
        ->Arg(1)
        ->Unit(benchmark::kMicrosecond)
        ->MinTime(0.2)
        ->Repetitions(5)
        ->ReportAggregatesOnly(true);
}
BENCHMARK(BM_Load)->Apply(Configure);
BENCHMARK(BM_PugixmlParse)->Apply(Configure);
BENCHMARK(BM_Save)->Apply(Configure);
#ifdef ORVO_HAVE_LIBPLIST
BENCHMARK(BM_LibplistLoad)->Apply(Configure);
BENCHMARK(BM_LibplistSave)->Apply(Configure);
#endif
} // namespace

int main(int argc, char** argv)
{
    orvo::bench::RatioReporter reporter(44);
    orvo::bench::RunBenchmarks(argc, argv, &reporter, {.keepFreedMemory = true});

    std::printf("\nTypical file: %zu bytes; large file: %zu bytes\n", Typical().mXML.size(),
                Large().mXML.size());
    for (const auto& [label, arg] : {std::pair{"typical", "0"}, std::pair{"100k", "1"}})
    {
        const std::string suffix = std::string("/") + arg;
        std::printf("-- %s\n", label);
        reporter.PrintRatio("load / libplist plist_from_xml", "BM_Load" + suffix,
                            "BM_LibplistLoad" + suffix, 0.5);
        reporter.PrintRatio("save / libplist plist_to_xml", "BM_Save" + suffix,
                            "BM_LibplistSave" + suffix, 0.5);
    }

    std::printf("\nSide by side (15 rounds):\n");
    for (const auto& [label, fixture] :
         {std::pair{"typical", &Typical()}, std::pair{"100k", &Large()}})
    {
        const std::string& xml = fixture->mXML;
        const orvo::bench::SideBySide run({{"ParseXML",
                                            [&xml]
                                            {
                                                PropList list;
                                                utils::ParseXML(xml, list, true);
                                                benchmark::DoNotOptimize(list);
                                            }},
                                           {"pugixml load_buffer",
                                            [&xml]
                                            {
                                                pugi::xml_document document;
                                                benchmark::DoNotOptimize(
                                                    document.load_buffer(xml.data(), xml.size()));
                                            }}},
                                          15, 0.05);
        std::printf("-- %s\n", label);
        run.PrintTime("ParseXML");
        run.PrintTime("pugixml load_buffer");
        run.PrintRatio("load / pugixml parse", "ParseXML", "pugixml load_buffer", 2.5);
    }
    return 0;
}
