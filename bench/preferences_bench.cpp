// Cost of the preference store against the floor of reading the same file.
//
// - A full CPreferences::GetInstance + Terminate cycle on a typical preference file (the
//   library's keys, about 70 entries) and on one of 100,000 entries, against a bare
//   LoadPropList of the same file in the same run: the ratio is the store's own overhead
//   (finding the file, filling in defaults, the snapshot, the unchanged-save check).
// - SaveCurrentPrefs with and without a change.
// - The system calls an unchanged save makes, counted in a child process traced with ptrace:
//   none may touch the file system.
// - Measured side by side (the two alternating round after round; medians over the rounds and
//   their ranges): a merged save of the 100,000-entry file (one key changed, SaveCurrentPrefs)
//   against an unmerged save of the same list (SavePropList to a file beside it), target <= 1.5.
//
// The process runs with HOME in a temporary folder, so every file it reads and writes is its
// own and goes away at the end.
#include <benchmark/benchmark.h>

#include <elf.h>
#include <signal.h>
#include <sys/ptrace.h>
#include <sys/syscall.h>
#include <sys/uio.h>
#include <sys/user.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "BenchSupport.h"
#include "Preferences.h"
#include "vyrcore/config.h"
#include "vyrcore/string.h"

namespace
{
namespace fs = std::filesystem;
namespace proplist = vyrcore::proplist;
using namespace Orvo::foundation;

constexpr int kLargeEntries = 100000;

fs::path& Home()
{
    static fs::path sHome;
    return sHome;
}

fs::path PrefsFile()
{
    return fs::path(vyrcore::string::UTF16ToUTF8(CPreferences::GetPrefsFile(u"").FullPath()));
}

// Source files: arg 0 the typical file, arg 1 the large one.
fs::path SourceFile(int inArg)
{
    return Home() / (inArg == 0 ? "typical.xml" : "large.xml");
}

void MakeSourceFiles()
{
    // Typical: every key of the library with a value of a plausible type.
    const std::vector<UTF8String>& keys = CPreferences::GetKnownKeys();
    proplist::PropList typical;
    proplist::PropList* orvo = typical.GetOrCreateSubList(kOrvoPrefsListKey);
    for (std::size_t i = 0; i < keys.size(); ++i)
    {
        switch (i % 4)
        {
        case 0:
            orvo->SetValue(keys[i], i % 8 == 0);
            break;
        case 1:
            orvo->SetValue(keys[i], static_cast<std::uint32_t>(i * 7));
            break;
        case 2:
            orvo->SetValue(keys[i], 0.5 * static_cast<double>(i));
            break;
        default:
            orvo->SetValue(keys[i], u"/Users/someone/Movies/Exports/" +
                                        vyrcore::string::UTF8ToUTF16(keys[i]));
        }
    }
    // The types the defaults expect, so that loading fills in nothing.
    orvo->SetValue(kPrefKey_XMPExportOptions, std::uint32_t{10});
    orvo->SetValue(kPrefKey_IdleTime, 2.0);
    orvo->SetValue(kPrefKey_WatchFolderWaitTime, 2.0);
    for (const UTF8String& key :
         {kPrefKey_WarnOnRemove, kPrefKey_AppendPresetNameToFilename,
          kPrefKey_IncrementOutputFilePath, kPrefKey_RemoveOnExit, kPrefKey_UseOutputFilePath,
          kPrefKey_CacheSideBySideKey, kPrefKey_StartWhenIdle, kPrefKey_IncludeSourceXMP,
          kPrefKey_PrefKeyPlayChimeOnDoneEncode, kPrefKey_PrefAutomateWatchFolderJob,
          kPrefKey_PrefDisplayElapsedQueueTime, kPrefKey_WatchFolderWait})
        orvo->SetValue(key, true);
    orvo->SetValue(kPrefKey_TopLevelThinningTemplateFilePath, u"");
    orvo->SetValue(kPrefKey_PantryThinningTemplateFilePath, u"");
    proplist::utils::SavePropList(vyrcore::string::UTF8ToUTF16(SourceFile(0).string()), typical);

    proplist::PropList large = typical;
    orvo = large.GetSubList(kOrvoPrefsListKey);
    for (int i = 0; orvo->Size() < static_cast<std::size_t>(kLargeEntries); ++i)
    {
        char key[16];
        std::snprintf(key, sizeof(key), "Entry%06d", i);
        if (i % 2 == 0)
            orvo->SetValue(key, static_cast<std::int32_t>(i));
        else
            orvo->SetValue(key, u"value " + vyrcore::string::UTF8ToUTF16(std::to_string(i)));
    }
    proplist::utils::SavePropList(vyrcore::string::UTF8ToUTF16(SourceFile(1).string()), large);
}

void UseSourceFile(int inArg)
{
    CPreferences::Terminate();
    fs::copy_file(SourceFile(inArg), PrefsFile(), fs::copy_options::overwrite_existing);
}

// The store's load alone: GetInstance, timed; the Terminate that follows is not.
void BM_StoreLoad(benchmark::State& state)
{
    UseSourceFile(static_cast<int>(state.range(0)));
    for (auto _ : state)
    {
        const auto start = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(CPreferences::GetInstance());
        const auto stop = std::chrono::steady_clock::now();
        state.SetIterationTime(std::chrono::duration<double>(stop - start).count());
        CPreferences::Terminate();
    }
}

// The floor: LoadPropList of the same file, timed; freeing the list is not.
void BM_BareLoadPropList(benchmark::State& state)
{
    UseSourceFile(static_cast<int>(state.range(0)));
    const UTF16String path = CPreferences::GetPrefsFile(u"").FullPath();
    for (auto _ : state)
    {
        proplist::PropList list;
        const auto start = std::chrono::steady_clock::now();
        proplist::utils::LoadPropList(path, list, false);
        const auto stop = std::chrono::steady_clock::now();
        state.SetIterationTime(std::chrono::duration<double>(stop - start).count());
        benchmark::DoNotOptimize(list);
    }
}

// The whole cycle, load and shut-down without a change.
void BM_StoreCycle(benchmark::State& state)
{
    UseSourceFile(static_cast<int>(state.range(0)));
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(CPreferences::GetInstance());
        CPreferences::Terminate();
    }
}

// Its floor: LoadPropList of the same file and freeing the list.
void BM_BareLoadAndFree(benchmark::State& state)
{
    UseSourceFile(static_cast<int>(state.range(0)));
    const UTF16String path = CPreferences::GetPrefsFile(u"").FullPath();
    for (auto _ : state)
    {
        proplist::PropList list;
        proplist::utils::LoadPropList(path, list, false);
        benchmark::DoNotOptimize(list);
    }
}

void BM_SaveUnchanged(benchmark::State& state)
{
    UseSourceFile(static_cast<int>(state.range(0)));
    CPreferences* prefs = CPreferences::GetInstance();
    for (auto _ : state)
        prefs->SaveCurrentPrefs();
    CPreferences::Terminate();
}

void BM_SaveChanged(benchmark::State& state)
{
    UseSourceFile(static_cast<int>(state.range(0)));
    CPreferences* prefs = CPreferences::GetInstance();
    bool value = false;
    for (auto _ : state)
    {
        value = !value;
        prefs->SetPref(kPrefKey_DelayedStart, value);
        prefs->SaveCurrentPrefs();
    }
    CPreferences::Terminate();
}

BENCHMARK(BM_StoreLoad)->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BareLoadPropList)->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_StoreCycle)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BareLoadAndFree)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SaveUnchanged)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SaveChanged)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// ---- Counting system calls

// The system calls that name, open, read, write or inspect something of the file system.
bool TouchesFileSystem(long inCall)
{
    static const std::set<long> sCalls = {
        SYS_openat,     SYS_newfstatat, SYS_fstat,    SYS_statx,      SYS_faccessat,  SYS_renameat,
        SYS_renameat2,  SYS_unlinkat,   SYS_mkdirat,  SYS_readlinkat, SYS_linkat,     SYS_symlinkat,
        SYS_fchmodat,   SYS_utimensat,  SYS_read,     SYS_write,      SYS_pread64,    SYS_pwrite64,
        SYS_readv,      SYS_writev,     SYS_fsync,    SYS_fdatasync,  SYS_getdents64, SYS_close,
        SYS_lseek,      SYS_ftruncate,  SYS_truncate, SYS_chdir,      SYS_getcwd,
#ifdef SYS_open
        SYS_open,       SYS_creat,      SYS_stat,     SYS_lstat,      SYS_access,     SYS_rename,
        SYS_unlink,     SYS_mkdir,      SYS_rmdir,    SYS_readlink,
#endif
#ifdef SYS_openat2
        SYS_openat2,
#endif
#ifdef SYS_faccessat2
        SYS_faccessat2,
#endif
    };
    return sCalls.count(inCall) != 0;
}

// Marks between which the child's system calls are counted: close() of these descriptors,
// which no real code uses.
constexpr long kStartMark = -4242;
constexpr long kStopMark = -4243;

struct SyscallCount
{
    bool measured = false;
    long total = 0;
    long fileSystem = 0;
};

// The system call a tracee stopped at, with its first argument.
bool ReadSyscall(pid_t inChild, long& outCall, long& outArg0)
{
#if defined(__x86_64__)
    user_regs_struct regs;
    if (ptrace(PTRACE_GETREGS, inChild, nullptr, &regs) != 0)
        return false;
    outCall = static_cast<long>(regs.orig_rax);
    outArg0 = static_cast<long>(regs.rdi);
    return true;
#elif defined(__aarch64__)
    user_regs_struct regs;
    iovec io{&regs, sizeof(regs)};
    if (ptrace(PTRACE_GETREGSET, inChild, reinterpret_cast<void*>(NT_PRSTATUS), &io) != 0)
        return false;
    outCall = static_cast<long>(regs.regs[8]);
    outArg0 = static_cast<long>(regs.regs[0]);
    return true;
#else
    (void)inChild;
    (void)outCall;
    (void)outArg0;
    return false;
#endif
}

// Runs inWork inRepeat times in a forked child traced with ptrace and counts the system calls
// it makes, all of them and those that touch the file system.
SyscallCount CountSyscalls(const std::function<void()>& inWork, int inRepeat)
{
    std::fflush(nullptr);
    const pid_t child = fork();
    if (child < 0)
        return {};
    if (child == 0)
    {
        if (ptrace(PTRACE_TRACEME, 0, nullptr, nullptr) != 0)
            _exit(3);
        raise(SIGSTOP);
        syscall(SYS_close, kStartMark);
        for (int i = 0; i < inRepeat; ++i)
            inWork();
        syscall(SYS_close, kStopMark);
        _exit(0);
    }

    SyscallCount count;
    int status = 0;
    if (waitpid(child, &status, 0) != child || !WIFSTOPPED(status))
        return count;
    ptrace(PTRACE_SETOPTIONS, child, nullptr,
           reinterpret_cast<void*>(PTRACE_O_TRACESYSGOOD | PTRACE_O_EXITKILL));
    bool counting = false;
    bool atEntry = true;
    int pendingSignal = 0;
    while (true)
    {
        if (ptrace(PTRACE_SYSCALL, child, nullptr, reinterpret_cast<void*>(pendingSignal)) != 0)
            break;
        pendingSignal = 0;
        if (waitpid(child, &status, 0) != child)
            break;
        if (WIFEXITED(status) || WIFSIGNALED(status))
            break;
        if (!WIFSTOPPED(status))
            continue;
        if (WSTOPSIG(status) != (SIGTRAP | 0x80))
        {
            pendingSignal = WSTOPSIG(status);
            continue;
        }
        if (atEntry)
        {
            long call = 0, arg0 = 0;
            if (ReadSyscall(child, call, arg0))
            {
                if (call == SYS_close && arg0 == kStartMark)
                {
                    counting = true;
                    count.measured = true;
                }
                else if (call == SYS_close && arg0 == kStopMark)
                {
                    counting = false;
                }
                else if (counting)
                {
                    ++count.total;
                    if (TouchesFileSystem(call))
                        ++count.fileSystem;
                }
            }
        }
        atEntry = !atEntry;
    }
    waitpid(child, &status, WNOHANG);
    return count;
}

void PrintSyscalls(const char* inWhat, int inArg, bool inChange)
{
    UseSourceFile(inArg);
    CPreferences* prefs = CPreferences::GetInstance();
    constexpr int kRepeat = 100;
    bool value = false;
    const SyscallCount count = CountSyscalls(
        [&]
        {
            if (inChange)
            {
                value = !value;
                prefs->SetPref(kPrefKey_DelayedStart, value);
            }
            prefs->SaveCurrentPrefs();
        },
        kRepeat);
    if (!count.measured)
        std::printf("%-40s system calls not counted (ptrace unavailable)\n", inWhat);
    else
        std::printf(
            "%-40s %ld system calls in %d saves, %ld touching the file system%s\n", inWhat,
            count.total, kRepeat, count.fileSystem,
            inChange ? "" : (count.fileSystem == 0 ? "  (target 0: met)" : "  (target 0: MISSED)"));
    CPreferences::Terminate();
}
} // namespace

int main(int argc, char** argv)
{
    Home() = orvo::bench::MakeTemporaryHome("orvo-prefs-bench");
    vyrcore::config::SetCompanyName(u"Corvane");
    if (CPreferences::GetSystemPrefsDir().IsEmpty())
    {
        std::fprintf(stderr, "no preferences folder\n");
        return 2;
    }
    MakeSourceFiles();

    orvo::bench::RatioReporter reporter;
    orvo::bench::RunBenchmarks(argc, argv, &reporter);

    std::printf("\nStore load (GetInstance) / bare LoadPropList of the same file\n");
    reporter.PrintRatio("typical file (70 keys)", "BM_StoreLoad/0/manual_time",
                        "BM_BareLoadPropList/0/manual_time", 1.2);
    reporter.PrintRatio("100,000 entries", "BM_StoreLoad/1/manual_time",
                        "BM_BareLoadPropList/1/manual_time", 1.2);
    std::printf("\nWhole cycle (GetInstance + Terminate) / bare LoadPropList and free\n");
    reporter.PrintRatio("typical file (70 keys)", "BM_StoreCycle/0", "BM_BareLoadAndFree/0", 1.2);
    reporter.PrintRatio("100,000 entries", "BM_StoreCycle/1", "BM_BareLoadAndFree/1", 1.2);
    {
        UseSourceFile(1);
        CPreferences* prefs = CPreferences::GetInstance();
        prefs->SaveCurrentPrefs(); // the first save after the load reads the file again
        const proplist::PropList whole = [] {
            proplist::PropList list;
            proplist::utils::LoadPropList(CPreferences::GetPrefsFile(u"").FullPath(), list, false);
            return list;
        }();
        const UTF16String beside = vyrcore::string::UTF8ToUTF16((Home() / "beside.xml").string());
        bool value = false;
        const orvo::bench::SideBySide run(
            {{"merged save", [&]
              {
                  value = !value;
                  prefs->SetPref(kPrefKey_DelayedStart, value);
                  prefs->SaveCurrentPrefs();
              }},
             {"unmerged save", [&] { proplist::utils::SavePropList(beside, whole); }}},
            11, 0.2);
        std::printf("\nSaves of the 100,000-entry file, side by side (11 rounds)\n");
        run.PrintTime("merged save");
        run.PrintTime("unmerged save");
        run.PrintRatio("merged save / unmerged save", "merged save", "unmerged save", 1.5);
        CPreferences::Terminate();
    }
    std::printf("\nSystem calls of SaveCurrentPrefs (typical file)\n");
    PrintSyscalls("unchanged", 0, false);
    PrintSyscalls("changed (for comparison)", 0, true);

    std::error_code ignored;
    fs::remove_all(Home(), ignored);
    return 0;
}
