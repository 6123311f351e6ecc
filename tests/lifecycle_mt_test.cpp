// Initialize and Terminate called from many threads at once.
#include <atomic>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "OrvoAppFoundation.h"
#include "OrvoVersion.h"
#include "Preferences.h"
#include "vyrcore/threads.h"

namespace
{
using namespace Orvo::foundation;

constexpr int kThreads = 8;
constexpr int kPairsPerThread = 200;

// Every thread makes inPairs balanced Initialize/Terminate pairs, all starting together.
void RunPairsOnThreads(int inPairs)
{
    std::atomic<int> waiting{kThreads};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
    {
        threads.emplace_back(
            [&]
            {
                waiting.fetch_sub(1);
                while (waiting.load() > 0)
                    std::this_thread::yield();
                for (int i = 0; i < inPairs; ++i)
                {
                    Initialize();
                    if (i % 2 == 0)
                    {
                        Initialize(); // a nested pair inside the outer one
                        Terminate();
                    }
                    Terminate();
                }
            });
    }
    for (auto& thread : threads)
        thread.join();
}

TEST(LifecycleThreads, ConcurrentPairsLeaveTheServicesStoppedAndReadyToStartAgain)
{
    InitVYRCore();
    RunPairsOnThreads(kPairsPerThread);

    // The count is back at 0: this Initialize starts the services anew and takes the main
    // thread over from whichever worker started them last.
    Initialize();
    EXPECT_TRUE(vyrcore::threads::CurrentThreadIsMainThread());
    Terminate();
}

TEST(LifecycleThreads, ServicesStayUpWhileOneInitializeIsOutstanding)
{
    InitVYRCore();
    Initialize();
    CPreferences* store = CPreferences::GetInstance();
    ASSERT_TRUE(store->SetPref(UTF8String("LifecycleThreadsProbe"), true));

    RunPairsOnThreads(kPairsPerThread);

    // No worker's Terminate stopped the services, so none restarted them or took the main
    // thread over, and the store still holds the unsaved change.
    EXPECT_TRUE(vyrcore::threads::CurrentThreadIsMainThread());
    EXPECT_EQ(store, CPreferences::GetInstance());
    bool probe = false;
    EXPECT_TRUE(CPreferences::GetInstance()->GetPref(UTF8String("LifecycleThreadsProbe"), probe));
    EXPECT_TRUE(probe);
    Terminate();
}
} // namespace
