/*
 * Finds the plistutil program and runs it in a child process to convert property lists. The round
 * trip goes from XML to binary and back, leaving both results beside the input under longer names.
 */
#include "PlistutilSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace orvo::test
{
std::optional<fs::path> FindPlistutil()
{
    const char* pathVariable = std::getenv("PATH");
    const std::string paths = pathVariable ? pathVariable : "";
    for (std::size_t start = 0; start <= paths.size();)
    {
        // With "/bin::/usr/bin" the ends are 4, 5 and 14: the empty middle entry is skipped, and
        // start then becomes 15, past the size of 14, which ends the loop.
        const std::size_t end = std::min(paths.find(':', start), paths.size());
        const fs::path candidate = fs::path(paths.substr(start, end - start)) / "plistutil";
        if (end > start && access(candidate.c_str(), X_OK) == 0)
            return candidate;
        start = end + 1;
    }
    return std::nullopt;
}

void ConvertWithPlistutil(const fs::path& inFrom, const fs::path& inTo, const std::string& inFormat)
{
    const std::optional<fs::path> tool = FindPlistutil();
    ASSERT_TRUE(tool) << "plistutil is not on PATH: install Debian's libplist-utils "
                         "(scripts/install-deps.sh does)";
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0)
    {
        execl(tool->c_str(), "plistutil", "-f", inFormat.c_str(), "-i", inFrom.c_str(), "-o",
              inTo.c_str(), nullptr);
        // Reached only if execl fails; 127 then fails the exit check in the parent.
        _exit(127);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
        << "plistutil -f " << inFormat << " -i " << inFrom << " -o " << inTo << " failed";
}

fs::path RoundTripThroughPlistutil(const fs::path& inXML)
{
    const fs::path binary = inXML.string() + ".bin";
    const fs::path back = inXML.string() + ".back.xml";
    ConvertWithPlistutil(inXML, binary, "bin");
    // A failed ASSERT leaves only the function it is in, so the second step needs this check. The
    // returned path may then name no file.
    if (!::testing::Test::HasFatalFailure())
        ConvertWithPlistutil(binary, back, "xml");
    return back;
}
} // namespace orvo::test
