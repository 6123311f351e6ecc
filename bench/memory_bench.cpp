// Memory that large preference files take: the store's load, and the tool's `prefs list`.
//
// For preference files of about 1, 10 and 100 MB (an Orvo list of mixed entries, as the store
// writes it):
// - the store's load (CPreferences::GetInstance) in a process of its own, started afresh (this
//   program run again): how much its peak resident set grows over the resident set just before
//   the load, against the file's size (target <= 3). The load runs cold: nothing of the store ran
//   in that process before. A forked child would not do: the kernel does not copy a parent's
//   page-table entries of file mappings at fork, so every page of code the load ran (the C and
//   C++ libraries' included, which the process had in memory all along) would count as the
//   load's growth again, about 1.2 MB more;
// - `orvo-foundation prefs list` of the file: its peak resident set over that of
//   `orvo-foundation version` (the tool's own floor), against the file's size (target <= 4),
//   and its time per megabyte, which stays about the same for every size when the listing is
//   linear in time;
// - `orvo-foundation prefs export` of the file (its XML on standard output), the same way.
// Each figure is the median of three runs; the ranges are printed beside them. The sizes can be
// given on the command line, in MB.
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "BenchSupport.h"
#include "Preferences.h"
#include "vyrcore/config.h"
#include "vyrcore/proplist.h"
#include "vyrcore/string.h"

namespace
{
namespace fs = std::filesystem;
namespace proplist = vyrcore::proplist;
using namespace Orvo::foundation;

constexpr int kRuns = 3;

// A field of /proc/self/status in kB ("VmRSS", "VmHWM"); -1 when it is not there.
long StatusKB(const char* inField)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    const std::string prefix = std::string(inField) + ":";
    while (std::getline(status, line))
        if (line.rfind(prefix, 0) == 0)
            return std::stol(line.substr(prefix.size()));
    return -1;
}

fs::path PrefsFile()
{
    return fs::path(vyrcore::string::UTF16ToUTF8(CPreferences::GetPrefsFile(u"").FullPath()));
}

// Writes a preference file of about inBytes: entries of every typed kind and a sub-list now
// and then, keys in order as the store saves them.
void WritePrefsFile(std::uintmax_t inBytes)
{
    proplist::PropList root;
    proplist::PropList* orvo = root.GetOrCreateSubList(kOrvoPrefsListKey);
    // About 62 bytes an entry in the file.
    const auto entries = static_cast<int>(inBytes / 62);
    for (int i = 0; i < entries; ++i)
    {
        char key[24];
        std::snprintf(key, sizeof key, "Entry%08d", i);
        switch (i % 5)
        {
        case 0:
            orvo->SetValue(key, i % 3 == 0);
            break;
        case 1:
            orvo->SetValue(key, static_cast<std::int64_t>(i) * 7919);
            break;
        case 2:
            orvo->SetValue(key, i / 7.0);
            break;
        case 3:
            orvo->SetValue(key, u"/Users/someone/Movies/Exports/" +
                                    vyrcore::string::UTF8ToUTF16(std::to_string(i)));
            break;
        default:
            if (i % 1000 == 4)
                orvo->GetOrCreateSubList(key)->SetValue("Width", std::int32_t{1024});
            else
                orvo->SetValue(key, u"value");
            break;
        }
    }
    fs::create_directories(PrefsFile().parent_path());
    proplist::utils::SavePropList(vyrcore::string::UTF8ToUTF16(PrefsFile().string()), root);
}

// The argument that makes this program measure one load (MeasureLoad) instead of the table.
constexpr const char* kMeasureLoad = "--measure-one-load";

// The store's load in this process, and its peak resident set's growth over the resident set
// just before it, in bytes, written to inOut; -1 when it could not be measured.
void MeasureLoad(int inOut)
{
    // The company whose folder the tool's preferences live in, as the tool sets it.
    vyrcore::config::SetCompanyName(u"Corvane");
    // Resets the peak to the present resident set, so that it starts from here.
    if (const int clear = open("/proc/self/clear_refs", O_WRONLY); clear >= 0)
    {
        (void)!write(clear, "5", 1);
        close(clear);
    }
    const long before = StatusKB("VmRSS");
    CPreferences* prefs = CPreferences::GetInstance();
    const long peak = StatusKB("VmHWM");
    const long growth = prefs != nullptr && before >= 0 && peak >= 0 ? (peak - before) << 10 : -1;
    (void)!write(inOut, &growth, sizeof growth);
}

// The store's load in a new run of this program (inSelf), and its peak resident set's growth
// over the resident set just before it, in bytes; -1 when it could not be measured.
long LoadGrowth(const char* inSelf)
{
    int pipeFDs[2];
    if (pipe(pipeFDs) != 0)
        return -1;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeFDs[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, pipeFDs[0]);
    // posix_spawn takes the arguments as char*, and does not change them.
    char* const argv[] = {const_cast<char*>(inSelf), const_cast<char*>(kMeasureLoad), nullptr};
    pid_t child = -1;
    const int spawned = posix_spawn(&child, inSelf, &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    close(pipeFDs[1]);
    long growth = -1;
    if (spawned != 0 ||
        read(pipeFDs[0], &growth, sizeof growth) != static_cast<ssize_t>(sizeof growth))
        growth = -1;
    close(pipeFDs[0]);
    int status = 0;
    if (spawned == 0 &&
        (waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0))
        growth = -1;
    return growth;
}

// The tool's peak resident set over a run of it with inArgs, and the run's time; -1 as the peak
// when the run failed.
orvo::bench::ToolRun RunTool(const std::vector<std::string>& inArgs)
{
    orvo::bench::ToolRun run = orvo::bench::RunTool(inArgs);
    if (run.status != 0)
        run.peakBytes = -1;
    return run;
}
} // namespace

// Arguments: the sizes to measure, in MB (1 10 100 when none are given).
int main(int argc, char** argv)
{
    if (argc == 2 && std::strcmp(argv[1], kMeasureLoad) == 0)
    {
        MeasureLoad(STDOUT_FILENO);
        // Nothing of the store is saved or torn down: the measurement is all this run is for.
        _exit(0);
    }
    const std::string self = fs::read_symlink("/proc/self/exe").string();
    std::vector<std::uintmax_t> sizes;
    for (int i = 1; i < argc; ++i)
        sizes.push_back(std::stoul(argv[i]));
    if (sizes.empty())
        sizes = {1, 10, 100};
    const fs::path home = orvo::bench::MakeTemporaryHome("orvo-memory-bench");
    // The company whose folder the tool's preferences live in, as the tool sets it.
    vyrcore::config::SetCompanyName(u"Corvane");
    std::printf("%-8s %10s  %-34s %-34s %-21s %-34s %s\n", "file", "bytes",
                "load: peak growth / file", "prefs list: peak over version / file",
                "prefs list: s per MB", "prefs export: peak over version / file",
                "prefs export: s per MB");
    for (const std::uintmax_t megabytes : sizes)
    {
        // Written by a child, so that this process stays small: a child it forks starts with
        // as large a resident set as its own, which would count as the tool's peak.
        const pid_t writer = fork();
        if (writer == 0)
        {
            WritePrefsFile(megabytes << 20);
            _exit(0);
        }
        int status = 0;
        waitpid(writer, &status, 0);
        const std::uintmax_t size = fs::file_size(PrefsFile());
        std::vector<double> load, list, perMB, exported, exportPerMB;
        // The peak of inRun over that of inFloor, against the file's size; -1 when either failed.
        const auto over = [size](const orvo::bench::ToolRun& inRun,
                                 const orvo::bench::ToolRun& inFloor)
        {
            return inRun.peakBytes < 0 || inFloor.peakBytes < 0
                       ? -1
                       : static_cast<double>(inRun.peakBytes - inFloor.peakBytes) /
                             static_cast<double>(size);
        };
        for (int run = 0; run < kRuns; ++run)
        {
            load.push_back(static_cast<double>(LoadGrowth(self.c_str())) /
                           static_cast<double>(size));
            const orvo::bench::ToolRun floor = RunTool({"version"});
            const orvo::bench::ToolRun listing = RunTool({"prefs", "list"});
            list.push_back(over(listing, floor));
            perMB.push_back(listing.seconds / (static_cast<double>(size) / (1 << 20)));
            const orvo::bench::ToolRun exporting = RunTool({"prefs", "export"});
            exported.push_back(over(exporting, floor));
            exportPerMB.push_back(exporting.seconds / (static_cast<double>(size) / (1 << 20)));
        }
        const auto [loadMin, loadMax] = std::minmax_element(load.begin(), load.end());
        const auto [listMin, listMax] = std::minmax_element(list.begin(), list.end());
        const double loadRatio = orvo::bench::Median(load);
        const double listRatio = orvo::bench::Median(list);
        const auto [exportMin, exportMax] = std::minmax_element(exported.begin(), exported.end());
        const double exportRatio = orvo::bench::Median(exported);
        char loadText[64], listText[64], exportText[64];
        std::snprintf(exportText, sizeof exportText, "%.2f (%.2f .. %.2f; <= 4: %s)", exportRatio,
                      *exportMin, *exportMax, orvo::bench::Verdict(exportRatio, 4.0));
        std::snprintf(loadText, sizeof loadText, "%.2f (%.2f .. %.2f; <= 3: %s)", loadRatio,
                      *loadMin, *loadMax, orvo::bench::Verdict(loadRatio, 3.0));
        std::snprintf(listText, sizeof listText, "%.2f (%.2f .. %.2f; <= 4: %s)", listRatio,
                      *listMin, *listMax, orvo::bench::Verdict(listRatio, 4.0));
        std::printf("%-8s %10ju  %-34s %-34s %-21.3f %-34s %.3f\n",
                    (std::to_string(megabytes) + " MB").c_str(), size, loadText, listText,
                    orvo::bench::Median(perMB), exportText, orvo::bench::Median(exportPerMB));
        std::fflush(stdout);
    }
    fs::remove_all(home);
    return 0;
}
