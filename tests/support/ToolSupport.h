// Running the built orvo-foundation tool as a user runs it, from a test: the child inherits the
// test's environment (its own HOME, and the private keyring's bus where there is one).
#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <sys/wait.h>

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
} // namespace orvo::test
