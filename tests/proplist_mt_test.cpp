// Property lists used from several threads at once through const operations only, which the
// list allows: among them the first operation that needs the entries in order, which sorts in
// the keys that were added out of order.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "vyrcore/proplist.h"

using namespace vyrcore;
using namespace vyrcore::proplist;

namespace
{
// Runs inWork(0) .. inWork(inThreads - 1), each on a thread of its own, released together, and
// returns once all have ended.
template <class Work> void RunTogether(int inThreads, Work&& inWork)
{
    std::atomic<bool> go{false};
    std::vector<std::thread> threads;
    for (int t = 0; t < inThreads; ++t)
        threads.emplace_back(
            [&, t]
            {
                while (!go.load())
                    std::this_thread::yield();
                inWork(t);
            });
    go.store(true);
    for (std::thread& thread : threads)
        thread.join();
}

// A list of inSize integer entries "k<n>" = n, added in a scrambled order, so that most of them
// wait unsorted.
PropList ScrambledList(int inSize)
{
    PropList list;
    for (int i = 0; i < inSize; ++i)
    {
        const int n = static_cast<int>((static_cast<std::int64_t>(i) * 7919) % inSize);
        list.SetValue("k" + std::to_string(n), std::int64_t{n});
    }
    return list;
}
} // namespace

// Readers look keys up while others save, list the keys, compare and copy the list: every
// reader sees every value, and every ordered operation the whole list in order. Under
// ThreadSanitizer this also shows that the sorting-in races with no lookup.
TEST(PropListThreads, ConstUseOfAListBuiltOutOfOrderSeesEveryEntry)
{
    constexpr int kSize = 20000;
    const PropList expected = [] // built in order, nothing left to sort in
    {
        std::vector<std::string> keys;
        for (int n = 0; n < kSize; ++n)
            keys.push_back("k" + std::to_string(n));
        std::sort(keys.begin(), keys.end());
        PropList list;
        for (const std::string& key : keys)
            list.SetValue(key, std::int64_t{std::stoi(key.substr(1))});
        return list;
    }();
    const std::string expectedXML = utils::SerializeToXML(expected);
    const std::vector<UTF8String> expectedKeys = expected.Keys();

    for (int round = 0; round < 5; ++round)
    {
        const PropList list = ScrambledList(kSize);
        std::atomic<int> failures{0};
        RunTogether(6,
                    [&](int t)
                    {
                        switch (t % 3)
                        {
                        case 0: // lookups, some of them before the entries are sorted in
                            for (int n = t; n < kSize; n += 7)
                            {
                                std::int64_t value = -1;
                                if (!list.GetValue("k" + std::to_string(n), value) || value != n ||
                                    list.Kind("k" + std::to_string(n)) != ValueKind::kInteger)
                                    ++failures;
                            }
                            break;
                        case 1:
                            if (utils::SerializeToXML(list) != expectedXML)
                                ++failures;
                            break;
                        default:
                            if (list.Keys() != expectedKeys || !(list == expected) ||
                                !(PropList(list) == expected))
                                ++failures;
                            break;
                        }
                    });
        EXPECT_EQ(failures.load(), 0) << "round " << round;
    }
}

// Copies of one loaded list, taken and changed in threads of their own while other threads read
// the list: a copy shares what it can with its list, and changing it (new keys, laid out again
// after many removals) must leave the list and the other copies whole.
TEST(PropListThreads, CopiesChangedInTheirOwnThreadsLeaveTheListAndEachOtherWhole)
{
    constexpr int kSize = 5000;
    PropList built;
    for (int n = 0; n < kSize; ++n)
    {
        char key[16];
        std::snprintf(key, sizeof key, "k%05d", n);
        built.SetValue(key, std::int64_t{n});
    }
    // Loaded, as the lists whose copies share the most are.
    PropList list;
    utils::ParseXML(utils::SerializeToXML(built), list, true);
    const PropList& shared = list;
    std::atomic<int> failures{0};
    RunTogether(6,
                [&](int t)
                {
                    if (t % 2 == 0)
                    {
                        for (int pass = 0; pass < 3; ++pass)
                            for (int n = 0; n < kSize; ++n)
                            {
                                char key[16];
                                std::snprintf(key, sizeof key, "k%05d", n);
                                std::int64_t value = -1;
                                if (!shared.GetValue(key, value) || value != n)
                                    ++failures;
                            }
                        return;
                    }
                    PropList copy = shared;
                    const std::string prefix = "t" + std::to_string(t) + "-";
                    for (int n = 0; n < kSize; ++n)
                        copy.SetValue(prefix + std::to_string(n), std::int64_t{-n});
                    for (int n = 0; n < kSize; n += 2)
                    {
                        char key[16];
                        std::snprintf(key, sizeof key, "k%05d", n);
                        copy.Remove(key);
                    }
                    for (int n = 0; n < kSize; ++n)
                    {
                        char key[16];
                        std::snprintf(key, sizeof key, "k%05d", n);
                        std::int64_t value = -1;
                        const bool found = copy.GetValue(key, value);
                        if (found != (n % 2 == 1) || (found && value != n) ||
                            !copy.GetValue(prefix + std::to_string(n), value) || value != -n)
                            ++failures;
                    }
                    if (copy.Size() != kSize + kSize / 2)
                        ++failures;
                });
    EXPECT_EQ(failures.load(), 0);
    EXPECT_EQ(list.Size(), static_cast<std::size_t>(kSize));
}
