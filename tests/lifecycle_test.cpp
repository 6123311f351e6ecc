// The counted start-up and shut-down, the shared executor and the foundation resource manager.
#include <link.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "HT/testing/HT.h"
#include "OrvoAppFoundation.h"
#include "OrvoSharedAsyncExecutor.h"
#include "OrvoVersion.h"
#include "Preferences.h"
#include "TestSupport.h"
#include "vyrcore/classref.h"
#include "vyrcore/config.h"
#include "vyrcore/threads.h"

namespace
{
using namespace Orvo::foundation;
namespace fs = std::filesystem;
using orvo::test::U8;

const UTF8String kProbeKey("LifecycleProbe");

// Runs inWork on a thread of its own and waits for it.
template <class Work> void OnOtherThread(Work inWork)
{
    std::thread thread(inWork);
    thread.join();
}

class Lifecycle : public testing::Test
{
protected:
    void SetUp() override { InitVYRCore(); }

    // The preference file of the store (no cloud user is known in a fresh home).
    static fs::path PrefsFile() { return U8(CPreferences::GetPrefsFile(u"").FullPath()); }

    static bool FileHoldsProbe()
    {
        return fs::exists(PrefsFile()) &&
               orvo::test::ReadFileBytes(PrefsFile()).find(kProbeKey) != std::string::npos;
    }

    static void SetProbe() { ASSERT_TRUE(CPreferences::GetInstance()->SetPref(kProbeKey, true)); }
};

TEST_F(Lifecycle, NestedPairsCreateAndDestroyTheStoreOnce)
{
    Initialize();
    CPreferences* store = CPreferences::GetInstance();
    Initialize();
    EXPECT_EQ(store, CPreferences::GetInstance());
    SetProbe();

    Terminate();
    // Still running: the store was not destroyed, so it has not saved.
    EXPECT_FALSE(FileHoldsProbe());
    EXPECT_TRUE(vyrcore::threads::CurrentThreadIsMainThread());

    Terminate();
    EXPECT_TRUE(FileHoldsProbe());
}

TEST_F(Lifecycle, RestartLoadsAFreshStoreAndRegistersTheCallingThreadAgain)
{
    Initialize();
    EXPECT_TRUE(vyrcore::threads::CurrentThreadIsMainThread());
    SetProbe();
    Terminate();
    ASSERT_TRUE(FileHoldsProbe());

    fs::remove(PrefsFile());
    OnOtherThread([] { vyrcore::threads::RegisterCurrentThreadAsMainThread(); });
    ASSERT_FALSE(vyrcore::threads::CurrentThreadIsMainThread());

    Initialize();
    EXPECT_TRUE(vyrcore::threads::CurrentThreadIsMainThread());
    bool probe = false;
    EXPECT_FALSE(CPreferences::GetInstance()->GetPref(kProbeKey, probe));
    Terminate();
}

TEST_F(Lifecycle, UnmatchedTerminateChangesNothing)
{
    Terminate();
    Terminate();

    // The count is still 0: the next Initialize starts the services, its Terminate stops them.
    Initialize();
    EXPECT_TRUE(vyrcore::threads::CurrentThreadIsMainThread());
    SetProbe();
    Terminate();
    EXPECT_TRUE(FileHoldsProbe());

    Terminate();
    fs::remove(PrefsFile());
    OnOtherThread([] { vyrcore::threads::RegisterCurrentThreadAsMainThread(); });
    Initialize();
    EXPECT_TRUE(vyrcore::threads::CurrentThreadIsMainThread());
    Terminate();
}

TEST_F(Lifecycle, FailedStartPassesTheErrorOnReleasesTheLockAndIsNotRetried)
{
    HT::testing::SetHasPropertiesInterface(false);
    EXPECT_THROW(Initialize(), vyrcore::classref::NullInterfaceException);
    // The start stopped before the executor: no thread was registered.
    EXPECT_FALSE(vyrcore::threads::CurrentThreadIsMainThread());

    // The lock was released (another thread gets in) and the count stands at 1, so nobody
    // retries the start.
    bool threw = true;
    OnOtherThread(
        [&]
        {
            try
            {
                Initialize();
                threw = false;
            }
            catch (...)
            {
            }
        });
    EXPECT_FALSE(threw);
    HT::testing::SetHasPropertiesInterface(true);
    Initialize();
    EXPECT_FALSE(vyrcore::threads::CurrentThreadIsMainThread());

    // The Terminate matching the failed Initialize stops what did start.
    Terminate();
    Terminate();
    Terminate();
    Initialize();
    EXPECT_TRUE(vyrcore::threads::CurrentThreadIsMainThread());
    Terminate();
}

TEST_F(Lifecycle, FirstInitializeMakesItsThreadTheMainThreadWithTheSharedExecutor)
{
    boost::shared_ptr<vyrcore::threads::AsyncExecutor> executor;
    int ran = 0;
    OnOtherThread(
        [&]
        {
            Initialize();
            executor = OrvoSharedAsyncExecutor::GetInstance();
            executor->Post([&] { ++ran; });
            EXPECT_TRUE(vyrcore::threads::CurrentThreadIsMainThread());
        });
    // Only the main thread runs the executor's work.
    ASSERT_TRUE(executor);
    EXPECT_FALSE(vyrcore::threads::CurrentThreadIsMainThread());
    EXPECT_EQ(0u, executor->RunPending());
    EXPECT_EQ(0, ran);

    // A further Initialize only counts: it does not take the main thread over.
    Initialize();
    EXPECT_FALSE(vyrcore::threads::CurrentThreadIsMainThread());
    EXPECT_EQ(executor, OrvoSharedAsyncExecutor::GetInstance());
    Terminate();
    Terminate();
}

TEST(SharedExecutor, GetInstanceBeforeInitializeRegistersItsThreadAndInitializeKeepsIt)
{
    InitVYRCore();
    boost::shared_ptr<vyrcore::threads::AsyncExecutor> early;
    bool registered = false;
    OnOtherThread(
        [&]
        {
            early = OrvoSharedAsyncExecutor::GetInstance();
            registered = vyrcore::threads::CurrentThreadIsMainThread();
        });
    ASSERT_TRUE(early);
    EXPECT_TRUE(registered);

    Initialize();
    EXPECT_FALSE(vyrcore::threads::CurrentThreadIsMainThread());
    EXPECT_EQ(early, OrvoSharedAsyncExecutor::GetInstance());
    Terminate();
}

TEST(SharedExecutor, HandleOutlivesTerminateAndTheNextGetInstanceRegistersAgain)
{
    boost::shared_ptr<vyrcore::threads::AsyncExecutor> handle =
        OrvoSharedAsyncExecutor::GetInstance();
    ASSERT_TRUE(vyrcore::threads::CurrentThreadIsMainThread());
    const long count = handle.use_count();

    OrvoSharedAsyncExecutor::Terminate();
    // The library let go of its reference; the handle given out earlier still works.
    EXPECT_EQ(count - 1, handle.use_count());
    int ran = 0;
    handle->Post([&] { ++ran; });
    EXPECT_EQ(1u, handle->RunPending());
    EXPECT_EQ(1, ran);

    boost::shared_ptr<vyrcore::threads::AsyncExecutor> again;
    bool registered = false;
    OnOtherThread(
        [&]
        {
            again = OrvoSharedAsyncExecutor::GetInstance();
            registered = vyrcore::threads::CurrentThreadIsMainThread();
        });
    EXPECT_TRUE(registered);
    EXPECT_FALSE(vyrcore::threads::CurrentThreadIsMainThread());
    // The executor it stored is the one the core library returned; it is kept from now on.
    EXPECT_EQ(vyrcore::threads::GetMainThreadExecutor(), again);
    EXPECT_EQ(again, OrvoSharedAsyncExecutor::GetInstance());
    EXPECT_FALSE(vyrcore::threads::CurrentThreadIsMainThread());
}

// The file libOrvoAppFoundation.so was loaded from, as the dynamic loader knows it.
fs::path LoadedFoundationLibrary()
{
    fs::path found;
    dl_iterate_phdr(
        [](dl_phdr_info* inInfo, size_t, void* ioFound)
        {
            const fs::path name = inInfo->dlpi_name != nullptr ? inInfo->dlpi_name : "";
            if (name.filename().string().starts_with("libOrvoAppFoundation.so."))
                *static_cast<fs::path*>(ioFound) = fs::canonical(name);
            return 0;
        },
        &found);
    return found;
}

TEST(FoundationResources, ManagerIsMadeOnceAndKeptAcrossTerminate)
{
    InitVYRCore();
    vyrui::utility::ResourceManager* manager = GetFoundationResMgr();
    ASSERT_NE(nullptr, manager);
    EXPECT_EQ(manager, GetFoundationResMgr());
    Initialize();
    Terminate();
    EXPECT_EQ(manager, GetFoundationResMgr());
}

// Also run from an installed copy of this program (FoundAfterInstallation), which names the
// folder it expects in ORVO_TEST_EXPECTED_RESOURCE_FOLDER.
TEST(FoundationResources, FolderIsTheOneNextToTheLoadedLibrary)
{
    const fs::path library = LoadedFoundationLibrary();
    ASSERT_FALSE(library.empty());
    const fs::path expected =
        (library.parent_path() / ".." / "share" / "OrvoAppFoundation").lexically_normal();

    orvo::test::AssertCapture reports;
    const fs::path folder = U8(GetFoundationResMgr()->GetResourceFolder());
    EXPECT_EQ(expected, folder);
    if (const char* named = std::getenv("ORVO_TEST_EXPECTED_RESOURCE_FOLDER"))
        EXPECT_EQ(fs::weakly_canonical(named), folder);
    else
        EXPECT_EQ(fs::weakly_canonical(ORVO_TEST_BINARY_DIR "/share/OrvoAppFoundation"), folder);

    vyrui::utility::Layout layout;
    ASSERT_TRUE(GetFoundationResMgr()->LoadLayout("OrvoBatchProgressDialog", layout));
    struct Expected
    {
        const char* id;
        const char* kind;
    };
    for (const Expected& control : {Expected{"UI_CancelButton", "UI_TextButton"},
                                    Expected{"UI_ProgressText", "UI_StaticText"},
                                    Expected{"UI_ProgressBar", "UI_ProgressBar"}})
    {
        const vyrui::utility::LayoutControl* found = layout.FindControl(control.id);
        ASSERT_NE(nullptr, found) << control.id;
        EXPECT_EQ(control.kind, found->kind);
    }
    EXPECT_EQ(0u, reports.Count());
}

TEST(FoundationResources, LocaliserKnowsTheLibrarysStringsBeforeTheManagerIsMade)
{
    const char* key = "$$$/Orvo/Foundation/Ingest/MD5Comparison=MD5 Comparison";
    vyrcore::config::Localizer::Get().SetLanguage("de");
    EXPECT_EQ(u"MD5-Vergleich", vyrcore::config::Localizer::Get().Localize(key));
    EXPECT_EQ(u"MD5-Vergleich", GetFoundationResMgr()->LoadString(key));
}

// Shell-quotes inText for /bin/sh.
std::string Quoted(const std::string& inText)
{
    std::string quoted = "'";
    for (char c : inText)
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

TEST(FoundationResources, FoundAfterInstallation)
{
    const fs::path prefix = orvo::test::MakeTempDir("install") / "prefix";
    const fs::path log = prefix.parent_path() / "install.log";
    const std::string install = "cmake --install " + Quoted(ORVO_TEST_BINARY_DIR) + " --prefix " +
                                Quoted(prefix.string()) + " > " + Quoted(log.string()) + " 2>&1";
    ASSERT_EQ(0, std::system(install.c_str())) << orvo::test::ReadFileBytes(log);
    ASSERT_TRUE(fs::exists(prefix / "lib" / "libOrvoAppFoundation.so"));

    // This program, copied into the installed tree, finds the installed library and its
    // resources there ($ORIGIN/../lib), not those of the build tree. The stand-ins' test
    // controls, which are never installed, come along beside it.
    for (const fs::directory_entry& entry : fs::directory_iterator(ORVO_TEST_BINARY_DIR "/lib"))
        if (entry.path().filename().string().ends_with("_testing.so"))
            fs::copy_file(entry.path(), prefix / "lib" / entry.path().filename());
    const fs::path program = prefix / "bin" / "lifecycle_test_installed";
    fs::copy_file("/proc/self/exe", program);
    fs::permissions(program, fs::perms::owner_all);
    const fs::path output = prefix.parent_path() / "run.log";
    const std::string run =
        "env -u LD_LIBRARY_PATH ORVO_TEST_EXPECTED_RESOURCE_FOLDER=" +
        Quoted((prefix / "share" / "OrvoAppFoundation").string()) + " " + Quoted(program.string()) +
        " --gtest_filter=FoundationResources.FolderIsTheOneNextToTheLoadedLibrary > " +
        Quoted(output.string()) + " 2>&1";
    const int status = std::system(run.c_str());
    const std::string ran = orvo::test::ReadFileBytes(output);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << ran;
    EXPECT_NE(std::string::npos, ran.find("[  PASSED  ] 1 test")) << ran;
}
} // namespace
