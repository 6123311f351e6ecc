// Running the built orvo-foundation tool as a user runs it, from a test: the child inherits the
// test's environment (its own HOME, and the private keyring's bus where there is one).
#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <fcntl.h>
#include <functional>
#include <sys/wait.h>
#include <unistd.h>

#include "ChildProcess.h"
#include "TestSupport.h"

namespace orvo::test
{
struct ToolResult
{
    int status = -1;
    std::string out, err;
};

// inArg quoted for the shell.
inline std::string Quote(const std::string& inArg)
{
    std::string quoted = "'";
    for (char c : inArg)
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

inline const char* const kTool = ORVO_TEST_BINARY_DIR "/bin/orvo-foundation";

// Runs the tool with inArgs (in the folder inCwd when given), inStdin as its standard input
// (empty: /dev/null), and collects its exit status and output.
inline ToolResult RunTool(const std::vector<std::string>& inArgs,
                          const std::filesystem::path& inCwd = {}, const std::string& inStdin = {})
{
    const std::filesystem::path dir = MakeTempDir("run");
    std::string command =
        (inCwd.empty() ? "" : "cd " + Quote(inCwd.string()) + " && ") + Quote(kTool);
    for (const auto& arg : inArgs)
        command += " " + Quote(arg);
    std::string input = "/dev/null";
    if (!inStdin.empty())
    {
        input = (dir / "in").string();
        WriteFileBytes(input, inStdin);
    }
    command += " >" + Quote((dir / "out").string()) + " 2>" + Quote((dir / "err").string()) + " <" +
               Quote(input);
    const int raw = std::system(command.c_str());
    ToolResult result;
    result.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    result.out = ReadFileBytes(dir / "out");
    result.err = ReadFileBytes(dir / "err");
    std::filesystem::remove_all(dir);
    return result;
}

// Starts the tool with inArgs, its standard output and error into the files inOut and inErr (made
// or emptied, for this account alone), and returns its process id for WaitChild. inInChild, when
// given, runs in the child just before the tool starts (to give up root, say); an answer other
// than 0 ends the child with that code instead. The child calls nothing that may not run after
// a fork in a process with threads.
inline pid_t StartTool(const std::vector<std::string>& inArgs, const std::filesystem::path& inOut,
                       const std::filesystem::path& inErr,
                       const std::function<int()>& inInChild = {})
{
    std::vector<std::string> words{kTool};
    words.insert(words.end(), inArgs.begin(), inArgs.end());
    std::vector<char*> argv;
    for (auto& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);
    return StartChild(
        [&]
        {
            const int out = open(inOut.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            const int err = open(inErr.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            if (out < 0 || err < 0 || dup2(out, STDOUT_FILENO) < 0 || dup2(err, STDERR_FILENO) < 0)
                return 120;
            close(out);
            close(err);
            if (inInChild)
                if (const int code = inInChild())
                    return code;
            execv(kTool, argv.data());
            return 121;
        });
}
} // namespace orvo::test
