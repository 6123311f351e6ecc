// Start-up of the orvo-foundation tool against a C++ hello world built in the same tree with
// the same flags (bench/hello_world.cpp), side by side: round after round each command runs
// for about the same time, the first one changing every round; printed are the median time
// per start of each, and the median over the rounds of each command's time over the hello
// world's, with its range. Judged: `version`, `prefs get KEY` and `--help` at most 2x.
//
// On a loaded machine the time of a start is mostly waiting for a processor, which falls on
// both alike and pushes the ratios toward 1; the processor time (user and system) each start
// took is printed beside them, with its ratio, the figure to look at then.
//
// For reference, not judged: the same hello world loading the libraries the tool loads and
// calling nothing of them (bench/hello_world.cpp linked with them), which shows how much of a
// start the libraries alone take: loading, relocating and initialising them.
//
// Also printed: the shared objects each program has loaded at start (the dynamic loader's own
// list, LD_TRACE_LOADED_OBJECTS), the loader and the vDSO included.
//
// The process runs with HOME in a temporary folder, so the tool finds no preference file of
// the user's and leaves none.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <fcntl.h>
#include <map>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "BenchSupport.h"

namespace
{
namespace fs = std::filesystem;

const std::string kHello = ORVO_BENCH_BINARY_DIR "/bin/orvo-bench-hello";
const std::string kHelloLinked = ORVO_BENCH_BINARY_DIR "/bin/orvo-bench-hello-linked";
const char* const kLinkedLabel = "hello world with the libraries";

// The processor time of the starts of each command line, by its first two words, and their
// count.
struct CpuTime
{
    double seconds = 0;
    long starts = 0;
};
std::map<std::string, CpuTime> sCpu;

// Runs inArgv (its first entry the program) with its output thrown away and inExtraEnv added
// to the environment; its standard output when inCapture is set. Ends the program when the
// command fails, since then nothing it measures means anything. Adds the processor time it
// took to ioCpu when given.
std::string Run(const std::vector<std::string>& inArgv, bool inCapture = false,
                const char* inExtraEnv = nullptr, CpuTime* ioCpu = nullptr)
{
    std::vector<char*> argv;
    for (const std::string& arg : inArgv)
        argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    std::vector<char*> env;
    for (char** e = environ; *e != nullptr; ++e)
        env.push_back(*e);
    if (inExtraEnv != nullptr)
        env.push_back(const_cast<char*>(inExtraEnv));
    env.push_back(nullptr);

    int pipeFds[2] = {-1, -1};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (inCapture)
    {
        if (pipe2(pipeFds, O_CLOEXEC) != 0)
            std::exit(2);
        posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
    }
    else
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    const int spawned =
        posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), env.data());
    posix_spawn_file_actions_destroy(&actions);
    std::string output;
    if (inCapture)
    {
        close(pipeFds[1]);
        char buffer[4096];
        ssize_t got = 0;
        while ((got = read(pipeFds[0], buffer, sizeof buffer)) > 0)
            output.append(buffer, static_cast<std::size_t>(got));
        close(pipeFds[0]);
    }
    int status = 0;
    rusage usage{};
    if (spawned != 0 || wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) ||
        WEXITSTATUS(status) != 0)
    {
        std::fprintf(stderr, "%s failed\n", inArgv.size() > 1 ? inArgv[1].c_str() : argv[0]);
        std::exit(2);
    }
    if (ioCpu != nullptr)
    {
        ioCpu->seconds += static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                          static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
        ++ioCpu->starts;
    }
    return output;
}

// The shared objects the loader maps for inProgram at start, itself not counted.
int SharedObjectsAtStart(const std::string& inProgram)
{
    const std::string list = Run({inProgram}, true, "LD_TRACE_LOADED_OBJECTS=1");
    int count = 0;
    for (std::size_t at = 0; at < list.size(); at = list.find('\n', at) + 1)
    {
        ++count;
        if (list.find('\n', at) == std::string::npos)
            break;
    }
    return count;
}

struct Command
{
    const char* label;
    std::vector<std::string> args;
};
} // namespace

int main()
{
    const fs::path home = orvo::bench::MakeTemporaryHome("orvo-startup-bench");
    const std::string tool = orvo::bench::kTool;
    const std::vector<Command> commands = {
        {"version", {tool, "version"}},
        {"prefs get WarnOnRemove", {tool, "prefs", "get", "WarnOnRemove"}},
        {"--help", {tool, "--help"}},
        {"--version", {tool, "--version"}},
    };

    std::vector<orvo::bench::SideBySide::Way> ways;
    ways.push_back({"hello world", [] { Run({kHello}, false, nullptr, &sCpu["hello world"]); }});
    ways.push_back(
        {kLinkedLabel, [] { Run({kHelloLinked}, false, nullptr, &sCpu[kLinkedLabel]); }});
    for (const Command& command : commands)
        ways.push_back({command.label,
                        [&command] { Run(command.args, false, nullptr, &sCpu[command.label]); }});
    const orvo::bench::SideBySide run(std::move(ways), 21, 0.25);

    std::printf("Start-up, side by side (21 rounds), median time per start\n");
    run.PrintTime("hello world");
    run.PrintTime(kLinkedLabel);
    for (const Command& command : commands)
        run.PrintTime(command.label);
    std::printf("\n");
    run.PrintRatio((std::string(kLinkedLabel) + " / hello world").c_str(), kLinkedLabel,
                   "hello world", 0.0);
    for (const Command& command : commands)
        run.PrintRatio((std::string(command.label) + " / hello world").c_str(), command.label,
                       "hello world", 2.0);
    const auto cpuPerStart = [](const std::string& inName)
    {
        const CpuTime& cpu = sCpu[inName];
        return cpu.starts == 0 ? 0.0 : cpu.seconds / static_cast<double>(cpu.starts);
    };
    const double helloCpu = cpuPerStart("hello world");
    std::printf("\nProcessor time per start (user + system, mean of every start)\n");
    std::printf("  %-40s %12.1f us\n", "hello world", helloCpu * 1e6);
    std::printf("  %-40s %12.1f us  = %.3f x hello world (for reference)\n", kLinkedLabel,
                cpuPerStart(kLinkedLabel) * 1e6,
                helloCpu > 0 ? cpuPerStart(kLinkedLabel) / helloCpu : 0.0);
    for (const Command& command : commands)
    {
        const double cpu = cpuPerStart(command.label);
        std::printf("  %-40s %12.1f us  = %.3f x hello world (target <= 2.00: %s)\n",
                    command.label, cpu * 1e6, helloCpu > 0 ? cpu / helloCpu : 0.0,
                    orvo::bench::Verdict(helloCpu > 0 ? cpu / helloCpu : 1e9, 2.0));
    }
    std::printf("\nShared objects loaded at start: orvo-foundation %d, hello world %d, hello world "
                "with the libraries %d\n",
                SharedObjectsAtStart(tool), SharedObjectsAtStart(kHello),
                SharedObjectsAtStart(kHelloLinked));

    std::error_code ignored;
    fs::remove_all(home, ignored);
    return 0;
}
