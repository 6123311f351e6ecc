// The orvo-foundation tool run as a user runs it: the built program, a temporary HOME (the
// test's own), real files.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstring>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include "ChildProcess.h"
#include "TestSupport.h"
#include "ToolSupport.h"

namespace fs = std::filesystem;
using nlohmann::json;

namespace
{
using Result = orvo::test::ToolResult;
using orvo::test::kTool;
using orvo::test::Quote;
using orvo::test::RunTool;
using orvo::test::StartTool;

// The hidden temporary outputs in inFolder.
std::vector<fs::path> Temporaries(const fs::path& inFolder)
{
    // The look is not recursive, and the result comes in the order the directory yields, which is
    // unspecified. Callers compare the whole vector only where they expect a single entry; the
    // others ask for its size or whether it is empty. A search with rfind from position 0 can
    // match only at the start, so it is a prefix test.
    std::vector<fs::path> found;
    for (const auto& entry : fs::directory_iterator(inFolder))
        if (entry.path().filename().string().rfind(".orvo-encoding-", 0) == 0)
            found.push_back(entry.path());
    // An empty result means that no output is being written in the folder at this moment. The
    // tests use it both as a sign that copying has not begun and as proof that nothing was left
    // behind.
    return found;
}

// Waits (at most ten seconds) until inFolder holds a temporary output.
bool WaitForTemporary(const fs::path& inFolder)
{
    // The first look comes before the first sleep, so a temporary that is there already is seen at
    // once; 2000 rounds of 5 ms make the limit. The outcome is returned, not asserted, because a
    // fatal gtest assertion leaves only the function it stands in: the caller wraps the call in
    // ASSERT_TRUE to end its own test.
    for (int i = 0; i < 2000; ++i)
    {
        if (!Temporaries(inFolder).empty())
            return true;
        usleep(5000);
    }
    return false;
}

// A source large enough that its encoding is still running when a test interrupts it; sparse,
// so that it costs nothing until copied.
fs::path BigSource(const fs::path& inFolder)
{
    // The file must exist before resize_file, which changes a file but does not create one, so an
    // empty stream is opened and closed first. Without the close the size could be set while a
    // stream still has the file open.
    const fs::path path = inFolder / "big.mov";
    std::ofstream(path).close();
    // 256u << 20 is 268,435,456 bytes. The added range reads as zeros, so the size is the only
    // thing a test can compare cheaply; the copy made from it may take up real space.
    fs::resize_file(path, 256u << 20);
    return path;
}

// Runs a command with --json and parses what it printed.
json RunJson(std::vector<std::string> inArgs)
{
    // The flag is added only when the caller did not give it, so a test may write it out, in any
    // position, without passing it twice.
    if (std::find(inArgs.begin(), inArgs.end(), "--json") == inArgs.end())
        inArgs.push_back("--json");
    const Result r = RunTool(inArgs);
    // The function returns a value, so it cannot use ASSERT_EQ, which needs a void function. A
    // failed command is noted here with its error text, and the parse below then throws if
    // standard output holds no JSON, which gtest reports as a failure of the running test.
    EXPECT_EQ(r.status, 0) << r.err;
    return json::parse(r.out);
}

// The path is put together from fixed parts and not asked of the tool, so that a test which
// compares it with the tool's answer has an independent value. It follows the test's home, and
// calling it makes no folder.
fs::path PrefsFolder()
{
    return orvo::test::TestHome() / "Documents/Corvane/Orvo Encoder/15.0";
}

// Every file under a folder with its bytes, to show that a command changed nothing.
std::map<std::string, std::string> Snapshot(const fs::path& inRoot)
{
    // The map is keyed by path, so two snapshots compare equal whatever order the directories were
    // read in. Times and inodes are left out: a file rewritten with the same bytes does not show
    // here, and a test that must notice that uses TreeState.
    std::map<std::string, std::string> files;
    // recursive_directory_iterator throws on a folder that does not exist. A missing root gives an
    // empty map instead, so "not there before, not there after" compares as equal.
    if (!fs::exists(inRoot))
        return files;
    // A folder is entered with a marker in place of bytes, so that a command which only makes an
    // empty folder still changes the map.
    for (const auto& entry : fs::recursive_directory_iterator(inRoot))
        files[entry.path().string()] =
            entry.is_regular_file() ? orvo::test::ReadFileBytes(entry.path()) : "<dir>";
    return files;
}

// Every entry under a folder with its identity (inode, time of change) and bytes: a rewrite, a
// touch or a new file shows as a difference.
std::map<std::string, std::string> TreeState(const fs::path& inRoot)
{
    std::map<std::string, std::string> state;
    if (!fs::exists(inRoot))
        return state;
    for (const auto& entry : fs::recursive_directory_iterator(inRoot))
    {
        // lstat describes a symbolic link itself and not its target, so a link replaced by another
        // shows as a new inode. The modification time is kept to the nanosecond, which tells apart
        // two writes within one second.
        struct stat info;
        lstat(entry.path().c_str(), &info);
        // The value reads inode:seconds.nanoseconds:bytes. Folders carry their own times, and a
        // folder's time changes when an entry is made or removed in it, so a file that came and
        // went in a sub-folder shows as well. The root itself is not among the entries.
        state[entry.path().string()] =
            std::to_string(info.st_ino) + ":" + std::to_string(info.st_mtim.tv_sec) + "." +
            std::to_string(info.st_mtim.tv_nsec) + ":" +
            (entry.is_regular_file() ? orvo::test::ReadFileBytes(entry.path()) : "<dir>");
    }
    return state;
}

// Test bytes that are easy to tell apart: byte i is the seed plus 7 times i, modulo 256.
// Pattern(3, 1) gives 1, 8, 15, and at index 37 the sum 260 wraps to 4. Since 7 is odd the run
// repeats only after 256 bytes, and two different seeds differ at every position, so a mixed-up,
// shifted or cut copy does not compare equal by chance.
std::string Pattern(std::size_t inSize, char inSeed)
{
    std::string bytes(inSize, '\0');
    for (std::size_t i = 0; i < inSize; ++i)
        bytes[i] = static_cast<char>(inSeed + i * 7);
    return bytes;
}

// The log file's text, put together again from the records log show --json gives.
std::string LogText(bool inErrorLog = false)
{
    // Each record adds a line end, then its time and " : " when it has a time, then its text. A
    // timed record thus reads "\n06/01/2024 03:05:00 PM : Queue started", one without a time reads
    // "\nplain", and an empty record adds a lone "\n". Searches for " : Encoded " rely on this
    // form to match timed records.
    std::vector<std::string> args = {"log", "show", "--json"};
    if (inErrorLog)
        args.push_back("--error");
    const json doc = RunJson(args);
    std::string text;
    for (const auto& record : doc["records"])
        text += "\n" + (record["time"].is_null() ? "" : record["time"].get<std::string>() + " : ") +
                record["text"].get<std::string>();
    return text;
}

} // namespace

// With no source named the queue is expected to make samples of its own and encode them, so the
// test checks the run from the outside: the summary, the folder that appeared, the outputs' bytes
// and permissions, and one log record for each output.
TEST(Tool, QueueRunsOnItsOwnSampleAndLogsEveryEntry)
{
    // The child inherits this variable, so the sample folder is expected directly under the test's
    // home, where the loop below looks for it and where it stays out of the machine's shared
    // temporary folder.
    setenv("TMPDIR", orvo::test::TestHome().c_str(), 1);
    const Result r = RunTool({"queue"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("3 files encoded from mov(2), mxf"), std::string::npos) << r.out;
    std::vector<fs::path> samples;
    for (const auto& entry : fs::directory_iterator(orvo::test::TestHome()))
        if (entry.path().filename().string().rfind("orvo-sample-", 0) == 0)
            samples.push_back(entry.path());
    ASSERT_EQ(samples.size(), 1u);
    // The mask can be read only by setting it, so it is set to 0 and put back at once. A file made
    // between the two calls would get wider permissions than usual.
    const mode_t mask = umask(0);
    umask(mask);
    for (const char* name : {"Interview", "B-Roll 01", "Titles"})
    {
        const fs::path output = samples[0] / (std::string(name) + ".mp4");
        ASSERT_TRUE(fs::exists(output)) << output;
        // An output has the permissions of any new file, not those of a private temporary.
        struct stat info;
        ASSERT_EQ(stat(output.c_str(), &info), 0);
        // The 07777 mask drops the file type and keeps the permission bits with set-user,
        // set-group and sticky. With a mask of 022 the expected value is 0666 & ~022 = 0644; a
        // private temporary's 0600 would not match.
        EXPECT_EQ(info.st_mode & 07777, 0666 & ~mask) << output;
        // Titles is the one sample with an .mxf source, and the first letter is enough to pick it
        // out of these three names. This agrees with the summary above, which counts two mov and
        // one mxf.
        const fs::path source =
            samples[0] / (std::string(name) + (name[0] == 'T' ? ".mxf" : ".mov"));
        EXPECT_EQ(orvo::test::ReadFileBytes(output), orvo::test::ReadFileBytes(source));
    }
    const std::string log = LogText();
    EXPECT_EQ(orvo::test::Occurrences(log, " : Encoded "), 3u) << log;
    EXPECT_NE(log.find("Log File Closed: "), std::string::npos);
}

TEST(Tool, QueueTwiceOverTheSameSourcesKeepsBothSetsOfOutputs)
{
    const fs::path dir = orvo::test::MakeTempDir("media");
    orvo::test::WriteFileBytes(dir / "clip.mov", Pattern(200000, 1));
    orvo::test::WriteFileBytes(dir / "Clip.MOV.mxf", Pattern(1000, 2));
    for (int run = 0; run < 2; ++run)
    {
        const Result r =
            RunTool({"queue", (dir / "clip.mov").string(), (dir / "Clip.MOV.mxf").string()});
        ASSERT_EQ(r.status, 0) << r.err;
    }
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir))
        names.insert(entry.path().filename().string());
    // The whole set of names is compared, so an extra file, such as a temporary left over from
    // either run, fails the test as surely as a missing output.
    EXPECT_EQ(names, (std::set<std::string>{"clip.mov", "Clip.MOV.mxf", "clip.mp4", "clip_1.mp4",
                                            "Clip.MOV.mp4", "Clip.MOV_1.mp4"}));
    EXPECT_EQ(orvo::test::ReadFileBytes(dir / "clip_1.mp4"), Pattern(200000, 1));
    // Both runs write to the same log, and the second does not start it anew: two runs of two
    // sources give four records.
    EXPECT_EQ(orvo::test::Occurrences(LogText(), " : Encoded "), 4u);
}

// The preset's name and the number have to work together. clip_Web.mp4 is taken, so the number
// goes after the preset's name, giving clip_Web_1.mp4, and the earlier file keeps its bytes.
TEST(Tool, QueueNeverOverwritesAFileThatHoldsThePresetName)
{
    ASSERT_EQ(RunTool({"prefs", "set", "AppendPresetNameToFilename", "bool", "true"}).status, 0);
    const fs::path dir = orvo::test::MakeTempDir("media");
    orvo::test::WriteFileBytes(dir / "clip.mov", Pattern(5000, 3));
    orvo::test::WriteFileBytes(dir / "clip_Web.mp4", "earlier output");
    const Result r = RunTool({"queue", (dir / "clip.mov").string(), "--preset", "Web"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(orvo::test::ReadFileBytes(dir / "clip_Web.mp4"), "earlier output");
    EXPECT_EQ(orvo::test::ReadFileBytes(dir / "clip_Web_1.mp4"), Pattern(5000, 3)) << r.out;
    // The plain name was free all the time. Its absence shows that the queue did not solve the
    // clash by dropping the preset's name.
    EXPECT_FALSE(fs::exists(dir / "clip.mp4"));
}

TEST(Tool, QueueWithoutExtensionAddsThePresetNameAtTheEnd)
{
    // Without an output extension a dot in the title starts no extension.
    ASSERT_EQ(RunTool({"prefs", "set", "AppendPresetNameToFilename", "bool", "true"}).status, 0);
    // The source's own .mov goes, which leaves day.one as the title. Were .one taken for an
    // extension, the result would be day_Web.one; the expected name is day.one_Web. No --preset is
    // passed, so Web is the name the queue uses when none is given.
    const fs::path dir = orvo::test::MakeTempDir("media");
    orvo::test::WriteFileBytes(dir / "day.one.mov", Pattern(100, 5));
    const Result r = RunTool({"queue", (dir / "day.one.mov").string(), "--ext", ""});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(orvo::test::ReadFileBytes(dir / "day.one_Web"), Pattern(100, 5)) << r.out;
}

// Three runs after one another over the same source: with numbering at its default the old
// clip.mp4 must survive, and only after the preference is switched off may it be replaced. The
// order matters, since the last run overwrites the file that the first check reads.
TEST(Tool, QueueReplacesOnlyWhenTheUserAskedForFixedNames)
{
    const fs::path dir = orvo::test::MakeTempDir("media");
    orvo::test::WriteFileBytes(dir / "clip.mov", Pattern(3000, 4));
    orvo::test::WriteFileBytes(dir / "clip.mp4", "old");
    ASSERT_EQ(RunTool({"queue", (dir / "clip.mov").string()}).status, 0);
    EXPECT_EQ(orvo::test::ReadFileBytes(dir / "clip.mp4"), "old");

    ASSERT_EQ(RunTool({"prefs", "set", "IncrementOutputFilePath", "bool", "false"}).status, 0);
    // The out folder does not exist before this run, so the test also covers that a folder named
    // with --folder is made. The run comes before the replacing one, and both must yield the
    // source's bytes.
    ASSERT_EQ(
        RunTool({"queue", (dir / "clip.mov").string(), "--folder", (dir / "out").string()}).status,
        0);
    ASSERT_EQ(RunTool({"queue", (dir / "clip.mov").string()}).status, 0);
    EXPECT_EQ(orvo::test::ReadFileBytes(dir / "clip.mp4"), Pattern(3000, 4));
    EXPECT_EQ(orvo::test::ReadFileBytes(dir / "out/clip.mp4"), Pattern(3000, 4));
    // The walk is recursive in order to cover the out folder too, where the second run placed its
    // output.
    for (const auto& entry : fs::recursive_directory_iterator(dir))
        EXPECT_EQ(entry.path().filename().string().rfind(".orvo-encoding-", 0), std::string::npos)
            << "a temporary file was left behind: " << entry.path();
}

// The good source stands last on purpose: it is reached only if the four failures before it did
// not stop the queue. The exit status is still 1, because one failed source is enough to make the
// run a failure.
TEST(Tool, QueueFailsEachBadSourceAloneAndGoesOn)
{
    const fs::path dir = orvo::test::MakeTempDir("media");
    orvo::test::WriteFileBytes(dir / "good.mov", Pattern(3000, 6));
    fs::create_directories(dir / "folder.mov");
    // A name that is not UTF-8 has no form in the library's names: it fails alone too.
    orvo::test::WriteFileBytes(dir / "b\xff.mov", "b");
    // Four different reasons to fail, then one success. /dev/null exists and can be opened, and
    // the folder carries a .mov name, so neither would be refused for a missing file or an odd
    // extension; what refuses them is that they are not regular files.
    const std::vector<std::string> sources = {(dir / "missing.mov").string(), "/dev/null",
                                              (dir / "folder.mov").string(),
                                              (dir / "b\xff.mov").string(),
                                              (dir / "good.mov").string()};
    std::vector<std::string> args = {"queue", "--json"};
    args.insert(args.end(), sources.begin(), sources.end());
    const Result r = RunTool(args);
    EXPECT_EQ(r.status, 1) << r.err;
    const json doc = json::parse(r.out);
    ASSERT_EQ(doc["sources"].size(), 5u);
    const char* const kErrors[] = {"cannot read the source: No such file or directory",
                                   "cannot read the source: not a regular file",
                                   "cannot read the source: not a regular file",
                                   "its name is not UTF-8 text, and the library names outputs "
                                   "only in Unicode text; rename the file to encode it"};
    // The byte 0xff comes out as the four characters \xff. JSON text is Unicode and cannot hold
    // the raw byte, so the escaped form is expected in the JSON as well as on standard error.
    const std::string shown[] = {sources[0], sources[1], sources[2],
                                 (dir / "b\\xff.mov").string()}; // as text output shows it
    for (std::size_t i = 0; i < 4; ++i)
    {
        // Whole objects are compared, so a field that is missing, extra or renamed fails too. A
        // failed source has a null output, not an empty string, and 0 bytes.
        EXPECT_EQ(doc["sources"][i], (json{{"source", shown[i]},
                                           {"output", nullptr},
                                           {"outcome", "failed"},
                                           {"bytes", 0},
                                           {"error", kErrors[i]}}));
        EXPECT_NE(r.err.find("orvo-foundation: " + shown[i] + ": " + kErrors[i] + "\n"),
                  std::string::npos)
            << r.err;
    }
    // The entries of sources keep the order of the command line, so the good one is at index 4 and
    // carries the 3,000 bytes of its pattern.
    EXPECT_EQ(doc["sources"][4], (json{{"source", sources[4]},
                                       {"output", (dir / "good.mp4").string()},
                                       {"outcome", "encoded"},
                                       {"bytes", 3000}}));
    EXPECT_EQ(doc["summary"], "1 file encoded from mov; 4 failed");
    EXPECT_EQ(doc["log"], (PrefsFolder() / "OrvoEncodingLog.txt").string());
    EXPECT_EQ(orvo::test::ReadFileBytes(dir / "good.mp4"), Pattern(3000, 6));
    const std::string errorLog = LogText(true);
    // Three of the four failures share this wording; the fourth, about the name, is looked for on
    // its own below. The successful source must not add to the count.
    EXPECT_EQ(orvo::test::Occurrences(errorLog, " failed: cannot read the source"), 3u) << errorLog;
    EXPECT_NE(errorLog.find((dir / "b\\xff.mov").string() + " failed: its name is not UTF-8"),
              std::string::npos)
        << errorLog;
}

// Without numbering several sources can lead to one output name, and three cases have to be kept
// apart. same.mp4 would be its own output and is refused; clip.mov may replace the clip.mp4 that
// was there before the queue; clip.mxf leads to the same clip.mp4, which by then holds this
// queue's work, and is refused. Two refusals give status 1.
TEST(Tool, QueueWithFixedNamesNeverReplacesItsSourceNorWhatItWrote)
{
    ASSERT_EQ(RunTool({"prefs", "set", "IncrementOutputFilePath", "bool", "false"}).status, 0);
    const fs::path dir = orvo::test::MakeTempDir("media");
    orvo::test::WriteFileBytes(dir / "same.mp4", Pattern(2000, 7));
    orvo::test::WriteFileBytes(dir / "clip.mov", Pattern(1000, 8));
    orvo::test::WriteFileBytes(dir / "clip.mxf", Pattern(500, 9));
    orvo::test::WriteFileBytes(dir / "clip.mp4", "older output");
    const Result r = RunTool({"queue", (dir / "same.mp4").string(), (dir / "clip.mov").string(),
                              (dir / "clip.mxf").string()});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(orvo::test::ReadFileBytes(dir / "same.mp4"), Pattern(2000, 7));
    // The bytes are those of clip.mov, with seed 8 and 1,000 bytes. Had clip.mxf been let through,
    // 500 bytes with seed 9 would stand here.
    EXPECT_EQ(orvo::test::ReadFileBytes(dir / "clip.mp4"), Pattern(1000, 8));
    EXPECT_NE(r.err.find("the output " + (dir / "same.mp4").string() + " is the source itself"),
              std::string::npos)
        << r.err;
    // A replacement is allowed but is announced on standard error, so the user can see which file
    // was lost.
    EXPECT_NE(r.err.find("orvo-foundation: replacing " + (dir / "clip.mp4").string() + "\n"),
              std::string::npos)
        << r.err;
    EXPECT_NE(r.err.find((dir / "clip.mxf").string() + ": the output " +
                         (dir / "clip.mp4").string() + " was written from " +
                         (dir / "clip.mov").string() + " earlier in this queue"),
              std::string::npos)
        << r.err;
    // The refused sources must not leave a half-made copy either.
    EXPECT_TRUE(Temporaries(dir).empty());
}

// One queue per signal, all in the same folder and with the same log. The big source keeps the
// copy running until the signal comes, and the round must leave neither an output nor a temporary,
// because the next round waits for a new temporary to appear.
TEST(Tool, QueueStoppedBySignalRemovesItsTemporaryAndEndsTheLog)
{
    const fs::path dir = orvo::test::MakeTempDir("media");
    const fs::path source = BigSource(dir);
    for (const int signal : {SIGINT, SIGTERM, SIGHUP, SIGPIPE, SIGQUIT})
    {
        // The second source does not exist. If the queue went on after the signal, it would log a
        // failure for never.mov, which is what the check further down looks for.
        const pid_t pid = StartTool({"queue", source.string(), (dir / "never.mov").string()},
                                    dir / "out", dir / "err");
        // Waiting for the temporary makes sure that the signal falls into the copy. Sent earlier,
        // it could end the tool before it had set up its handling or had anything to remove.
        ASSERT_TRUE(WaitForTemporary(dir)) << signal;
        kill(pid, signal);
        // The shell's convention for an end by signal: SIGTERM is 15, so 143 is expected, and
        // SIGINT is 2, so 130.
        EXPECT_EQ(orvo::test::ExitCode(orvo::test::WaitChild(pid)), 128 + signal);
        EXPECT_TRUE(Temporaries(dir).empty()) << signal;
        EXPECT_FALSE(fs::exists(dir / "big.mp4"));
        const std::string log = LogText();
        // Two empty records at the end of the log each add a lone line end in LogText, which is
        // what this pair of characters stands for. The log has to end with them even after an
        // interrupted run.
        EXPECT_EQ(log.substr(log.size() - 2), "\n\n") << log;
        EXPECT_NE(log.rfind("Log File Closed: "), std::string::npos);
        // A signal goes through the same cancel as the dialog's key.
        EXPECT_NE(log.rfind(" : Encoding of " + source.string() + " cancelled\n"),
                  std::string::npos)
            << log;
        // The queue stopped: the second source was not tried, and the log says so.
        EXPECT_EQ(log.find("never.mov failed"), std::string::npos);
        EXPECT_NE(log.rfind(" : Encoding of " + (dir / "never.mov").string() +
                            " not started: the queue was cancelled\n"),
                  std::string::npos)
            << log;
        // sigabbrev_np is a GNU extension that gives the name without its prefix, for 15 just
        // TERM, hence the SIG in front. The log grows over the rounds, and the number and the name
        // in this record are what ties it to the current one.
        EXPECT_NE(log.rfind(" : Queue cancelled by signal " + std::to_string(signal) + " (SIG" +
                            sigabbrev_np(signal) + ")\n"),
                  std::string::npos)
            << log;
        // The summary on standard output is printed in spite of the signal, and it counts the
        // source that was not tried.
        EXPECT_NE(orvo::test::ReadFileBytes(dir / "out").find("; cancelled; 1 not started\n"),
                  std::string::npos);
    }
}

TEST(Tool, QueueLeavesASignalIgnoredThatItWasStartedWithIgnored)
{
    // As under nohup, or in a background job: HUP and INT ignored from the start.
    const fs::path dir = orvo::test::MakeTempDir("media");
    const fs::path source = BigSource(dir);
    // A signal set to be ignored stays ignored across fork and exec, while a handler would be
    // reset. Ignoring both here for the time of the start is therefore enough for the child to
    // begin as it would under nohup.
    struct sigaction ignore = {}, oldHup, oldInt;
    ignore.sa_handler = SIG_IGN;
    sigaction(SIGHUP, &ignore, &oldHup);
    sigaction(SIGINT, &ignore, &oldInt);
    // At 50,000,000 bytes a second the 268,435,456 bytes take a little over five seconds. The
    // queue would thus still be copying after the pause below, and its end cannot be mistaken for
    // the effect of a signal.
    const pid_t pid = StartTool({"queue", "--rate", "50000000", source.string()}, dir / "out",
                                dir / "err");
    // The test process gets its own dispositions back right after the start and before any
    // assertion can leave the function, so later tests are not run with these signals ignored.
    sigaction(SIGHUP, &oldHup, nullptr);
    sigaction(SIGINT, &oldInt, nullptr);
    ASSERT_TRUE(WaitForTemporary(dir));
    kill(pid, SIGHUP);
    kill(pid, SIGINT);
    // A tool that did react to the signals gets time to cancel and remove its temporary. Without
    // the pause the next check could pass merely because the tool had not got round to it.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    // Still running: only the TERM that follows stops it.
    EXPECT_FALSE(Temporaries(dir).empty());
    kill(pid, SIGTERM);
    EXPECT_EQ(orvo::test::ExitCode(orvo::test::WaitChild(pid)), 128 + SIGTERM);
    EXPECT_NE(LogText().rfind(" : Queue cancelled by signal 15 (SIGTERM)\n"), std::string::npos);
}

// A stopped process holding the log's lock holds the queue only until the queue is told to
// stop: SIGTERM ends the wait at once, with the signal's exit status.
TEST(Tool, QueueWaitingOnAHeldLogLockEndsAtOnceOnSigterm)
{
    // Four parties in a fixed order: the log file is made, a child takes its lock and stops, the
    // queue is started and runs into the lock, and only then is the queue told to end. Each step
    // is confirmed before the next one starts, so the signal meets a waiting queue.
    const fs::path dir = orvo::test::MakeTempDir("media");
    const fs::path source = dir / "clip.mov";
    orvo::test::WriteFileBytes(source, "a small source");
    // The child below opens the log without O_CREAT, and the path is compared with the tool's open
    // files, so the file has to be there first.
    RunJson({"log", "write", "prepared"}); // the log files exist
    const fs::path logFile = orvo::test::TestHome() / "Documents" / "Corvane" / "Orvo Encoder" /
                             "15.0" / "OrvoEncodingLog.txt";
    ASSERT_TRUE(fs::exists(logFile));
    // The lock belongs to the child's open file and lasts until that is closed. Since the child
    // stops itself before it returns, it keeps the lock for as long as the test needs it.
    const pid_t holder = orvo::test::StartChild(
        [&]
        {
            const int fd = open(logFile.c_str(), O_RDONLY | O_CLOEXEC);
            // Returning 1 ends the child without stopping, so a lock that could not be taken shows
            // below as a child that exited, not as one that stopped.
            if (fd < 0 || flock(fd, LOCK_EX) != 0)
                return 1;
            // The raise comes after flock, so a stopped child is proof that the lock is held.
            // Nobody sends SIGCONT, so the return after it is not reached.
            raise(SIGSTOP);
            return 0;
        });
    int status = 0;
    // WUNTRACED makes waitpid return for a stopped child and not only for an ended one. Without it
    // the call would block for good, since this child does not end by itself.
    ASSERT_EQ(waitpid(holder, &status, WUNTRACED), holder);
    ASSERT_TRUE(WIFSTOPPED(status));

    const pid_t pid = StartTool({"queue", source.string()}, dir / "out", dir / "err");
    // The queue waits once it holds the log file open (the lock is asked for right after the
    // open): no fixed pause, the tool's open files are watched.
    const auto holdsLogOpen = [&]
    {
        // The error code keeps a process that has just ended from throwing here: if its fd folder
        // cannot be opened, the loop has no entries and the answer is false. A descriptor closed
        // between the listing and the reading gives an empty path, which matches nothing.
        std::error_code error;
        for (const auto& fd : fs::directory_iterator("/proc/" + std::to_string(pid) + "/fd", error))
            if (fs::read_symlink(fd.path(), error) == logFile)
                return true;
        return false;
    };
    // The limit is 2000 looks 5 ms apart, ten seconds. The assertion after the loop looks once
    // more, so running out of time ends the test with the tool's error text.
    for (int i = 0; i < 2000 && !holdsLogOpen(); ++i)
        usleep(5000);
    ASSERT_TRUE(holdsLogOpen()) << orvo::test::ReadFileBytes(dir / "err");
    // The holder is still stopped while the time is taken, so the lock cannot have come free. Only
    // the signal can have ended the wait, and five seconds leave room for a slow machine.
    const auto start = std::chrono::steady_clock::now();
    kill(pid, SIGTERM);
    EXPECT_EQ(orvo::test::ExitCode(orvo::test::WaitChild(pid)), 128 + SIGTERM)
        << orvo::test::ReadFileBytes(dir / "err");
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    // SIGKILL acts on a stopped process at once, while a SIGTERM would stay pending until it was
    // continued. The wait afterwards reaps the child.
    kill(holder, SIGKILL);
    orvo::test::WaitChild(holder);
}

// The output's name is free when the copy begins and taken when it ends. The file written in
// between stands for another program's work, and the queue has to notice it when it places its
// output, not only when it chooses the name.
TEST(Tool, QueueTakesTheNextNumberWhenAnotherProcessTookTheName)
{
    const fs::path dir = orvo::test::MakeTempDir("media");
    // The tool's output files lie beside the media folder and not in it, so the folder holds
    // nothing but the source and the outputs.
    const pid_t pid = StartTool({"queue", "--json", BigSource(dir).string()}, dir / "../out",
                                dir / "../err");
    ASSERT_TRUE(WaitForTemporary(dir));
    // The write falls between the appearance of the temporary and its placing, which is why the
    // large source and the wait above are needed.
    orvo::test::WriteFileBytes(dir / "big.mp4", "another process's file");
    EXPECT_EQ(orvo::test::ExitCode(orvo::test::WaitChild(pid)), 0)
        << orvo::test::ReadFileBytes(dir / "../err");
    // Numbered like any other name, without the preset's name the preferences did not ask for.
    EXPECT_EQ(orvo::test::ReadFileBytes(dir / "big.mp4"), "another process's file");
    EXPECT_EQ(fs::file_size(dir / "big_1.mp4"), 256u << 20);
    EXPECT_EQ(json::parse(orvo::test::ReadFileBytes(dir / "../out"))["sources"][0]["output"],
              (dir / "big_1.mp4").string());
    // The copy is as large as the source and may take up real space, so it is removed as soon as
    // it has been checked.
    fs::remove(dir / "big_1.mp4");
}

TEST(Tool, QueueRemovesTheTemporaryOfAKilledRunButNotOneInUse)
{
    const fs::path dir = orvo::test::MakeTempDir("media");
    const pid_t pid =
        StartTool({"queue", BigSource(dir).string()}, dir / "../out", dir / "../err");
    ASSERT_TRUE(WaitForTemporary(dir));
    // SIGKILL cannot be caught, so this is the one way of ending the tool that surely gives it no
    // chance to remove its temporary. The later run has to do it.
    kill(pid, SIGKILL);
    // Until it is reaped, a killed child stays in the process table as a zombie and its process id
    // still counts as existing. The wait has to come before the next run, which must find that
    // owner gone.
    orvo::test::WaitChild(pid);
    const std::vector<fs::path> left = Temporaries(dir);
    // The left-over has to be there first; otherwise the check at the end would hold without
    // anything having been removed.
    ASSERT_EQ(left.size(), 1u);
    // One that a live process (this one) owns stays, held or not.
    const fs::path live = dir / (".orvo-encoding-" + std::to_string(getpid()) + "-abcdef");
    orvo::test::WriteFileBytes(live, "in use");
    // The next queue gets a tiny source in the same folder, so its clearing up is tested without a
    // second large copy.
    fs::remove(dir / "big.mov");
    orvo::test::WriteFileBytes(dir / "next.mov", "x");
    ASSERT_EQ(RunTool({"queue", (dir / "next.mov").string()}).status, 0);
    // Exactly one temporary may remain. The killed run's is gone, the new run's has become
    // next.mp4, and the one named after this test's own process id is untouched.
    EXPECT_EQ(Temporaries(dir), std::vector<fs::path>{live});
}

TEST(Tool, DryRunAndNamePredictTheQueueAndTouchNothing)
{
    setenv("LC_ALL", "C", 1); // ASCII typography: "->"
    RunJson({"prefs", "set", "AppendPresetNameToFilename", "bool", "true"});
    const fs::path dir = orvo::test::MakeTempDir("media");
    orvo::test::WriteFileBytes(dir / "clip.mov", Pattern(100, 1));
    orvo::test::WriteFileBytes(dir / "clip.mxf", Pattern(200, 2));
    orvo::test::WriteFileBytes(dir / "clip_Web.mp4", "taken");
    const std::vector<std::string> sources = {(dir / "clip.mov").string(),
                                              (dir / "clip.mxf").string()};
    // Both commands that only predict lie between the two snapshots. The preference was set before
    // the first, since that call does write to the home.
    const auto before = Snapshot(orvo::test::TestHome());
    // clip_Web.mp4 is taken on disk, so the first source gets clip_Web_1.mp4. The second has the
    // same title and must get clip_Web_2.mp4 although no clip_Web_1.mp4 exists yet: the plan has
    // to count the names it has already given out.
    const Result plan = RunTool({"queue", "--dry-run", "--quiet", sources[0], sources[1]});
    const std::string predicted = RunJson({"name", sources[0], "--json"})["path"];
    EXPECT_EQ(Snapshot(orvo::test::TestHome()), before);
    EXPECT_EQ(plan.status, 0) << plan.err;
    EXPECT_EQ(plan.err, "");
    EXPECT_EQ(predicted, (dir / "clip_Web_1.mp4").string());
    // One text serves both the plan and the real run. Should the two ever name different outputs,
    // one of the comparisons fails; only the summary line differs, "to encode" against "encoded".
    const std::string expected = sources[0] + " -> " + (dir / "clip_Web_1.mp4").string() + "\n" +
                                 sources[1] + " -> " + (dir / "clip_Web_2.mp4").string() + "\n";
    EXPECT_EQ(plan.out, expected + "2 files to encode from mov, mxf\n");

    const Result run = RunTool({"queue", "--quiet", sources[0], sources[1]});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, expected + "2 files encoded from mov, mxf\n");
    EXPECT_EQ(run.err, "");
    // clip_Web_2.mp4 holds the bytes of clip.mxf, so the real run not only used the predicted
    // names but paired them with the right sources.
    EXPECT_EQ(orvo::test::ReadFileBytes(dir / "clip_Web_2.mp4"), Pattern(200, 2));
}

// The source's name holds a line end followed by text in the shape of a log record, and a terminal
// sequence that clears the screen. Written as it is, it would add a record for an encoding that
// did not take place.
TEST(Tool, QueueLogsAbsolutePathsWithControlCharactersEscaped)
{
    setenv("LC_ALL", "C", 1);
    const fs::path dir = orvo::test::MakeTempDir("media");
    const std::string forged = "a\n06.01.2024 03:05:00 PM : Encoded fake\x1b[2J.mov";
    orvo::test::WriteFileBytes(dir / forged, "bytes");
    // The path is relative and is found from the folder given as the second argument. The log and
    // the result line must name the absolute path all the same, since a relative one means nothing
    // to a later reader.
    const Result r = RunTool({"queue", "./" + forged}, dir);
    ASSERT_EQ(r.status, 0) << r.err;
    // The line end becomes the two characters \n and the escape byte the four characters \x1b; the
    // rest of the name stays as it is.
    const std::string escaped =
        (dir / "a\\n06.01.2024 03:05:00 PM : Encoded fake\\x1b[2J.mov").string();
    const std::string log = LogText();
    EXPECT_NE(log.find(" : Encoded " + escaped + " to " + dir.string() + "/"), std::string::npos)
        << log;
    // The date can follow a line end only if the raw line end reached the log, so its absence
    // shows that the name stayed within one record.
    EXPECT_EQ(log.find("\n06.01.2024"), std::string::npos);
    EXPECT_EQ(log.find('\x1b'), std::string::npos);
    EXPECT_EQ(r.out.rfind(escaped + " -> " + dir.string() + "/", 0), 0u) << r.out;
}

// The calls in a trace of `strace -f`, each whole (a call that another thread's interrupted is
// joined with its end), in the order they ended, each after its thread's id and a space.
std::vector<std::string> TracedCalls(const std::string& inTrace)
{
    // For example "12 fsync(5 <unfinished ...>" followed later by "12 <... fsync resumed>) = 0"
    // becomes the one entry "12 fsync(5) = 0". It stands where the second part stood, so a call
    // counts from the moment it had finished, and the order checks of the caller depend on that.
    std::vector<std::string> calls;
    std::map<std::string, std::string> started; // thread -> the start of its unfinished call
    std::istringstream lines(inTrace);
    for (std::string line; std::getline(lines, line);)
    {
        const std::size_t space = line.find(' ');
        if (space == std::string::npos)
            continue;
        // strace may pad the thread's id with several blanks. The first one ends the id, and the
        // call starts at the next character that is not a blank.
        const std::string thread = line.substr(0, space);
        std::string call = line.substr(line.find_first_not_of(' ', space));
        if (const std::size_t cut = call.find(" <unfinished ...>"); cut != std::string::npos)
        {
            // A thread has at most one call under way, so one entry per thread is enough, and the
            // next unfinished call simply takes its place. The call is not listed until its end
            // turns up.
            started[thread] = call.substr(0, cut);
            continue;
        }
        // The text " resumed>" is nine characters long, so what follows it is the rest of the
        // arguments and the result. It is joined to the start that was kept for the same thread.
        if (call.rfind("<... ", 0) == 0)
            call = started[thread] + call.substr(call.find(" resumed>") + 9);
        // strace pads a call to a column before its result.
        calls.push_back(thread + " " + std::regex_replace(call, std::regex("\\) +="), ") ="));
    }
    return calls;
}

// What the queue reports as encoded is on disk: each output is flushed before the rename that
// places it, and its folder after it, so that a crash cannot take the rename back; and its log
// record is written only then, though the next source may be under way meanwhile.
TEST(Tool, QueueFlushesTheOutputBeforeItsRenameAndTheFolderAfter)
{
    // strace is optional here: without it the test is skipped, not failed, since nothing else
    // shows the order of the flushes.
    if (std::system("command -v strace >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "strace is not installed";
    const fs::path dir = orvo::test::MakeTempDir("media");
    orvo::test::WriteFileBytes(dir / "a.mov", "a source");
    orvo::test::WriteFileBytes(dir / "b.mov", "another source");
    const fs::path trace = dir / "trace";
    // A tool built with AddressSanitizer cannot look for leaks while it is traced.
    const std::string command =
        "ASAN_OPTIONS=\"${ASAN_OPTIONS:-}:detect_leaks=0\" strace -f -qq -e "
        "trace=openat,fsync,renameat2 -o " +
        Quote(trace.string()) + " " + Quote(kTool) + " queue --no-dialog --quiet " +
        Quote((dir / "a.mov").string()) + " " + Quote((dir / "b.mov").string()) + " >/dev/null 2>" +
        Quote((dir / "err").string());
    // The trace goes to a file of its own, so the tool's messages in err stay readable when the
    // command fails.
    ASSERT_EQ(std::system(command.c_str()), 0) << orvo::test::ReadFileBytes(dir / "err");
    const std::string text = orvo::test::ReadFileBytes(trace);
    const std::vector<std::string> calls = TracedCalls(text);
    // The first call at or after inFrom that holds inWhat (on inThread when given).
    const auto find =
        [&calls](std::size_t inFrom, const std::string& inWhat, const std::string& inThread = {})
    {
        // When nothing is found the number of calls is returned. That value is not below any real
        // position, so each comparison with EXPECT_LT or ASSERT_LT fails for a missing call as
        // well as for one in the wrong place.
        for (std::size_t i = inFrom; i < calls.size(); ++i)
            if (calls[i].find(inWhat) != std::string::npos &&
                (inThread.empty() || calls[i].rfind(inThread + " ", 0) == 0))
                return i;
        return calls.size();
    };
    // Descriptors are numbers that get used again, so a matching fsync is looked for only on the
    // thread that opened the file. This function gives that thread's id, the text before the first
    // blank.
    const auto threadOf = [&calls](std::size_t inAt)
    { return calls[inAt].substr(0, calls[inAt].find(' ')); };
    // The text after the last "= " is the call's result: for an openat ending in ") = 7" it is
    // "7", the descriptor that the fsync must then name.
    const auto result = [&calls](std::size_t inAt)
    { return calls[inAt].substr(calls[inAt].rfind("= ") + 2); };
    std::size_t from = 0;
    for (const char* output : {"a.mp4", "b.mp4"})
    {
        SCOPED_TRACE(output);
        // The first mention of a temporary is taken as the call that opened it; its result is the
        // descriptor whose flush is looked for below.
        const std::size_t temp = find(from, "/.orvo-encoding-");
        ASSERT_LT(temp, calls.size()) << text;
        // RENAME_NOREPLACE makes the rename fail when the name is taken, so a file that appeared
        // meanwhile is not overwritten. The "= 0" lets only a rename that succeeded count.
        const std::size_t rename =
            find(temp, (dir / output).string() + "\", RENAME_NOREPLACE) = 0");
        ASSERT_LT(rename, calls.size()) << text;
        EXPECT_LT(find(temp, "fsync(" + result(temp) + ") = 0", threadOf(temp)), rename)
            << "the file before its rename: " << text;
        // A rename changes the folder, not the file, and it outlasts a crash only once the folder
        // has been flushed. The search therefore begins at the rename: a folder opened and flushed
        // before it would prove nothing.
        const std::size_t opened = find(rename, "openat(AT_FDCWD, \"" + dir.string() +
                                                    "\", O_RDONLY|O_CLOEXEC|O_DIRECTORY) = ");
        ASSERT_LT(opened, calls.size()) << text;
        const std::size_t flushed =
            find(opened, "fsync(" + result(opened) + ") = 0", threadOf(opened));
        ASSERT_LT(flushed, calls.size()) << "the folder after the rename: " << text;
        // Before the folder's flush of the source numbered k, the log holds at most the
        // queue's start and the records of the k sources before it.
        std::size_t logOpens = 0;
        // Opens of the log are counted up to the folder's flush. For a.mp4 one is allowed, the
        // queue's start; for b.mp4 two, the start and the record of a.mov. One more would mean
        // that a source was recorded before its output was secured.
        for (std::size_t i = 0; i < flushed; ++i)
            logOpens += calls[i].find("/OrvoEncodingLog.txt\"") != std::string::npos ? 1 : 0;
        EXPECT_LE(logOpens, output[0] == 'a' ? 1u : 2u) << "a record before its flush: " << text;
        // The search for the second output starts behind the first one's rename, so that the first
        // one's calls are not taken for it.
        from = rename + 1;
    }
}

TEST(Tool, QueueRunsUnderTheProgressDialogAtTheRateAsked)
{
    setenv("LC_ALL", "C.UTF-8", 1); // the dialog's own typography ("\u2192", "\u00b7")
    const fs::path dir = orvo::test::MakeTempDir("media");
    orvo::test::WriteFileBytes(dir / "a.mov", Pattern(300000, 1));
    orvo::test::WriteFileBytes(dir / "b.mov", Pattern(100, 2));
    // A steady clock is not moved by changes of the system time, so the duration measured here
    // cannot come out short or negative because of one.
    const auto start = std::chrono::steady_clock::now();
    const Result r = RunTool(
        {"queue", (dir / "a.mov").string(), (dir / "b.mov").string(), "--rate", "1000000"});
    const auto took = std::chrono::steady_clock::now() - start;
    ASSERT_EQ(r.status, 0) << r.err;
    // Its results on standard output with the same arrow as the dialog's.
    EXPECT_EQ(r.out, (dir / "a.mov").string() + " \u2192 " + (dir / "a.mp4").string() + "\n" +
                         (dir / "b.mov").string() + " \u2192 " + (dir / "b.mp4").string() +
                         "\n2 files encoded from mov(2)\n");
    EXPECT_EQ(orvo::test::ReadFileBytes(dir / "a.mp4"), Pattern(300000, 1));
    // Standard error is no terminal: the dialog writes its title and its lines. It samples the
    // dialog at most 20 times a second, so the first source's last percentage may be passed over
    // when the second starts in between; the last state is always written.
    EXPECT_EQ(r.err.rfind("Encoding 2 sources\n", 0), 0u) << r.err;
    EXPECT_NE(r.err.find("Encoding a.mov \u2192 a.mp4 "), std::string::npos) << r.err;
    // Of the lines drawn meanwhile only this last one is certain, so it is the one compared in
    // full: the second file at 100 % and the whole queue at 100 %.
    EXPECT_NE(r.err.find("Encoding b.mov \u2192 b.mp4 100% \u00b7 File 2 of 2 \u00b7 100 % of the "
                         "queue\n"),
              std::string::npos)
        << r.err;
    // 300 kB at 1 MB/s: the first source alone takes almost a third of a second.
    EXPECT_GE(took, std::chrono::milliseconds(280));

    // A rate of 0 is a mistake in the command line, hence status 2, where a source that fails
    // gives 1. Its source is the valid one from above, so nothing but the rate can be refused.
    const Result bad = RunTool({"queue", (dir / "a.mov").string(), "--rate", "0"});
    EXPECT_EQ(bad.status, 2);
    EXPECT_NE(bad.err.find("--rate needs a whole number of bytes per second above 0, not '0'"),
              std::string::npos)
        << bad.err;
}

TEST(Tool, QueueRefusesANameTooLongBeforeItCopies)
{
    RunJson({"prefs", "set", "AppendPresetNameToFilename", "bool", "true"});
    const fs::path dir = orvo::test::MakeTempDir("media");
    // 250 bytes of title fit as a source name; with "_Web.mp4" the output's do not.
    const fs::path source = dir / (std::string(250, 't') + ".mov");
    // The source's name is 250 + 4 = 254 bytes and can be created. The output's would be 250 + 8 =
    // 258, over the 255 that the message names.
    orvo::test::WriteFileBytes(source, "bytes");
    const Result r = RunTool({"queue", source.string()});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("the output name is too long for its file system (258 bytes, at most "
                         "255)"),
              std::string::npos)
        << r.err;
    EXPECT_EQ(r.err.find("encoding "), std::string::npos) << "no copy was started: " << r.err;
    // The folder holds one entry, the source. Neither an output nor a temporary was made, so the
    // length was checked before the copy was begun.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);
}

TEST(Tool, QueueWarnsAboutAPreferredFolderThatCannotServeWell)
{
    // The preferred folder counts only while this switch is on; the loop below then changes
    // nothing but the folder itself.
    RunJson({"prefs", "set", "UseOutputFilePath", "bool", "true"});
    const fs::path dir = orvo::test::MakeTempDir("media");
    orvo::test::WriteFileBytes(dir / "clip.mov", "bytes");
    // A regular file that stands where a folder would be needed. The second case puts a folder
    // below it, which cannot be made.
    orvo::test::WriteFileBytes(dir / "file", "not a folder");
    struct Case
    {
        std::string folder;
        std::string warning;
    };
    // Three ways to be unusable: "~/out" is not absolute, since expanding the tilde is a shell's
    // work and here it is taken as written; file/out has a regular file for its parent; gone/out
    // lacks its parent as well.
    const std::vector<Case> kCases = {
        {"~/out", "the preferred output folder '~/out' is not an absolute path"},
        {(dir / "file/out").string(), "cannot be made (" + (dir / "file").string() +
                                          " is not a folder): the outputs go next to their "
                                          "sources"},
        {(dir / "gone/out").string(), "is missing and so is its parent " +
                                          (dir / "gone").string()},
    };
    for (const auto& c : kCases)
    {
        RunJson({"prefs", "set", "OutputFilePath", "string", c.folder});
        const Result r = RunTool({"queue", "--dry-run", (dir / "clip.mov").string()});
        // A poor folder is a warning and not a failure, so the plan still ends with 0.
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_NE(r.err.find(c.warning), std::string::npos) << r.err;
    }
    // Looking at a missing folder, even three times over, must not make it; the plan is a dry run.
    EXPECT_FALSE(fs::exists(dir / "gone"));
}

TEST(Tool, CommandLineConventions)
{
    const std::string tool = "orvo-foundation";
    struct Case
    {
        std::vector<std::string> args;
        int status;
        std::string outStart; // what standard output begins with
        std::string errPart;  // what standard error holds ("" for nothing at all)
    };
    // A bare command group prints its help with status 0, while an unknown word gives 2 and, where
    // a similar name exists, a suggestion. zzzzzzzz resembles nothing, so its message goes
    // straight on to where help is found.
    const std::vector<Case> kCases = {
        {{"--version"}, 0, "orvo-foundation (Orvo Encoder) 15.0.0\n", ""},
        {{}, 0, "orvo-foundation: the foundation library", ""},
        {{"prefs"}, 0, "The current user's preferences\n\nUsage: orvo-foundation prefs ", ""},
        {{"log"}, 0, "The encoding log files\n\nUsage: orvo-foundation log ", ""},
        {{"help"}, 0, "orvo-foundation: the foundation library", ""},
        {{"help", "prefs", "set"}, 0, "Change one preference and save the file\n", ""},
        {{"prefs", "set", "--help"}, 0, "Change one preference and save the file\n", ""},
        {{"quue"}, 2, "", "'quue' is not a command of 'orvo-foundation' (did you mean 'queue'?)"},
        {{"prefs", "sett"}, 2, "", "'sett' is not a command of 'orvo-foundation prefs' (did you "
                                   "mean 'set'?)"},
        {{"help", "lgo"}, 2, "", "(did you mean 'log'?)"},
        {{"version", "--jsn"}, 2, "", "'--jsn' is not an argument of 'orvo-foundation version' "
                                      "(did you mean '--json'?)"},
        {{"zzzzzzzz"}, 2, "", "'zzzzzzzz' is not a command of 'orvo-foundation'; see"},
    };
    for (const auto& c : kCases)
    {
        const Result r = RunTool(c.args);
        // back() on an empty vector is undefined, and one case runs the tool without any argument,
        // so that case gets a name of its own.
        const std::string shown = c.args.empty() ? "(none)" : c.args.back();
        EXPECT_EQ(r.status, c.status) << shown << ": " << r.err;
        // A search from position 0 tests the beginning. The cases that fail have an empty
        // outStart, which matches whatever was printed, so they are judged by status and error
        // text alone.
        EXPECT_EQ(r.out.rfind(c.outStart, 0), 0u) << shown << ": " << r.out;
        // An empty errPart is stricter than an empty outStart: it demands that nothing at all was
        // written on standard error.
        if (c.errPart.empty())
            EXPECT_EQ(r.err, "") << shown;
        else
            EXPECT_NE(r.err.find(c.errPart), std::string::npos) << shown << ": " << r.err;
    }
    // Each help ends with examples of use.
    for (const auto& args : std::vector<std::vector<std::string>>{
             {"--help"}, {"queue", "--help"}, {"help", "log", "write"}, {"help", "user", "set"}})
        EXPECT_NE(RunTool(args).out.find("\nExamples:\n  orvo-foundation "), std::string::npos)
            << args[0];
    // The two ways of asking for a command's help must give the same text, so that neither can go
    // its own way.
    EXPECT_EQ(RunTool({"help", "prefs", "set"}).out, RunTool({"prefs", "set", "--help"}).out);
    // None of these looked at the library's files, let alone made them.
    EXPECT_FALSE(fs::exists(orvo::test::TestHome() / "Documents"));
}

TEST(Tool, JsonBeforeOrAfterTheCommandAndErrorsAsJson)
{
    // The option is taken on either side of the command with the same result. @0 stands for the
    // number, so a count of 2 picks the second text and gives "2 files".
    const Result before = RunTool({"--json", "count", "2", "@0 file", "@0 files"});
    const Result after = RunTool({"count", "2", "@0 file", "@0 files", "--json"});
    EXPECT_EQ(before.status, 0);
    EXPECT_EQ(before.out, after.out);
    EXPECT_EQ(json::parse(before.out)["text"], "2 files");

    struct Case
    {
        std::vector<std::string> args;
        int status;
        std::string message;
    };
    // Status 2 marks a command line that cannot be understood, and status 1 a request that was
    // understood but could not be met, such as a key that does not exist. The last message also
    // tells that there is no preference file yet.
    const std::vector<Case> kCases = {
        {{"--json", "count", "x", "a", "b"}, 2,
         "N must be a count from 0 to 4294967295 in decimal digits, not 'x'"},
        {{"count", "--json"}, 2, "N is required; see 'orvo-foundation count --help'"},
        {{"--json", "nope"}, 2, "'nope' is not a command of 'orvo-foundation'; see "
                                "'orvo-foundation --help'"},
        {{"prefs", "get", "NoSuchKey", "--json"}, 1,
         "no preference 'NoSuchKey' in " + (PrefsFolder() / "OrvoPrefs.xml").string() +
             " (there is no preference file yet)"},
    };
    for (const auto& c : kCases)
    {
        const Result r = RunTool(c.args);
        EXPECT_EQ(r.status, c.status) << r.err;
        EXPECT_EQ(r.out, "");
        // Exactly one line end, so that a script can read the error as one JSON object. It is an
        // ASSERT because the parse after it would only add confusion to output of another shape.
        ASSERT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
        EXPECT_EQ(json::parse(r.err), (json{{"error", c.message}, {"exitStatus", c.status}}));
    }
}

TEST(Tool, VersionAndPathsAsJson)
{
    // The full version has three parts, while internalVersion has two; the window's title and the
    // preferences folder's path use the two-part form.
    const json version = RunJson({"version", "--json"});
    EXPECT_EQ(version["application"], "Orvo Encoder");
    EXPECT_EQ(version["version"], "15.0.0");
    EXPECT_EQ(version["internalVersion"], "15.0");
    EXPECT_EQ(version["major"], 15);
    EXPECT_EQ(version["minor"], 0);
    EXPECT_EQ(version["mainWindowTitle"], "Orvo Encoder 15.0");
    EXPECT_EQ(version["preferencesFolder"], PrefsFolder().string());
    // ORVO_TEST_BINARY_DIR is a string literal, which the compiler joins with the literal next to
    // it. The path is that of the build tree; an installed tool must answer with its own, which
    // another test checks.
    EXPECT_EQ(version["resourceFolder"], ORVO_TEST_BINARY_DIR "/share/OrvoAppFoundation");
    EXPECT_EQ(version["resourcesFound"], true);

    const json paths = RunJson({"prefs", "path", "--json"});
    EXPECT_EQ(paths["preferencesFile"], (PrefsFolder() / "OrvoPrefs.xml").string());
    const json logs = RunJson({"log", "path", "--json"});
    EXPECT_EQ(logs["log"], (PrefsFolder() / "OrvoEncodingLog.txt").string());
    EXPECT_EQ(logs["errorLog"], (PrefsFolder() / "OrvoEncodingErrorLog.txt").string());
}

// The secure store's libraries (libsecret and the GLib libraries under it) are opened by the
// first credential call, not by every start of the tool.
TEST(Tool, StartsWithoutTheSecureStoresLibraries)
{
    // The dynamic loader names every file it loads on standard error.
    setenv("LD_DEBUG", "files", 1);
    // The tool inherits LD_DEBUG from this process. Taking it away straight after the run, before
    // any assertion can leave the test, keeps loader messages out of the error text of programs
    // started later.
    const Result r = RunTool({"version"});
    unsetenv("LD_DEBUG");
    ASSERT_EQ(r.status, 0) << r.err;
    // The trace must name the foundation library first. Without this check an empty trace would
    // let the loop below pass although nothing had been watched.
    ASSERT_NE(r.err.find("file=libOrvoAppFoundation"), std::string::npos) << r.err;
    for (const char* library : {"libsecret", "libgio", "libglib", "libgobject"})
        EXPECT_EQ(r.err.find(library), std::string::npos) << library << " was loaded";
}

TEST(Tool, PreferencesAndUserCommandsAsJson)
{
    // Asked for before anything was set, the key answers with its default and says so in source.
    EXPECT_EQ(RunJson({"prefs", "get", "IncrementOutputFilePath", "--json"}),
              (json{{"key", "IncrementOutputFilePath"},
                    {"type", "bool"},
                    {"value", true},
                    {"source", "default"}}));
    RunJson({"prefs", "set", "OutputFilePath", "string", "/media/out \xc3\xa9", "--json"});
    // 4294967295 is the largest 32-bit unsigned number. It has to come back unchanged, neither as
    // -1 nor as a fraction.
    RunJson({"prefs", "set", "XMPExportOptions", "uint", "4294967295"});
    RunJson({"prefs", "set", "IdleTime", "double", "7.5"});
    const json list = RunJson({"prefs", "list", "--json"});
    EXPECT_EQ(list["preferences"]["OutputFilePath"],
              (json{{"type", "string"}, {"value", "/media/out \xc3\xa9"}, {"source", "set"}}));
    EXPECT_EQ(list["preferences"]["XMPExportOptions"],
              (json{{"type", "uint"}, {"value", 4294967295u}, {"source", "set"}}));
    EXPECT_EQ(list["preferences"]["IdleTime"],
              (json{{"type", "double"}, {"value", 7.5}, {"source", "set"}}));
    // A save writes the defaults the store filled in; they still count as defaults.
    EXPECT_EQ(list["preferences"]["WarnOnRemove"],
              (json{{"type", "bool"}, {"value", true}, {"source", "default"}}));

    // No current user is reported as two empty strings and not as null or an error.
    EXPECT_EQ(RunJson({"user", "get", "--json"}), (json{{"user", ""}, {"lastLogin", ""}}));
    RunJson({"user", "set", "alice", "2026-12-30"});
    EXPECT_EQ(RunJson({"user", "get", "--json"}),
              (json{{"user", "alice"}, {"lastLogin", "2026-12-30"}}));
    // Once a user is set, the preference file is the one in a folder with that user's name. The
    // values set above went to the file outside it.
    EXPECT_EQ(RunJson({"prefs", "path", "--json"})["preferencesFile"],
              (PrefsFolder() / "alice/OrvoPrefs.xml").string());
}

TEST(Tool, LogCommandsWriteExactRecords)
{
    // The log is emptied first, so that the exact comparison of the whole text below sees only
    // what this test wrote.
    RunJson({"log", "clear"});
    // The number lies 54,300 seconds after a midnight in UTC: 15 times 3,600 plus 5 times 60, so
    // 15:05:00. The log writes that as 03:05:00 PM, while isoTime keeps the 24-hour form.
    RunJson({"log", "write", "Queue started", "--time", "1717254300", "--where", "log,error"});
    RunJson({"log", "separator"});
    RunJson({"log", "write", "plain"});
    // Numbers are decimal even with a leading zero.
    RunJson({"log", "write", "again", "--time", "01717254300", "--where", "log"});
    // A separator comes out as two empty records, each a lone line end here; with the line end
    // that starts the next record this makes the three in a row before "plain". An entry written
    // without --time has no time at all, not the current one.
    EXPECT_EQ(LogText(), "\n06/01/2024 03:05:00 PM : Queue started\n\n\nplain"
                         "\n06/01/2024 03:05:00 PM : again");
    const std::string errorText = LogText(true);
    EXPECT_NE(errorText.find("\n06/01/2024 03:05:00 PM : Queue started"), std::string::npos);
    // "plain" was written without --where and must not be in the error log, while the entry sent
    // to "log,error" is in both.
    EXPECT_EQ(errorText.find("plain"), std::string::npos);
    const json records = RunJson({"log", "show", "--json"})["records"];
    // Five records come from four commands: the timed entry, two empty ones from the separator,
    // "plain" and "again". That is why "plain" is at index 3.
    ASSERT_EQ(records.size(), 5u);
    EXPECT_EQ(records[0], (json{{"time", "06/01/2024 03:05:00 PM"},
                                {"isoTime", "2024-06-01T15:05:00"},
                                {"text", "Queue started"}}));
    EXPECT_EQ(records[1], (json{{"time", nullptr}, {"isoTime", nullptr}, {"text", ""}}));
    EXPECT_EQ(records[3], (json{{"time", nullptr}, {"isoTime", nullptr}, {"text", "plain"}}));
}

TEST(Tool, LogShowTakesTheLastLinesAndFollowsTheLog)
{
    RunJson({"log", "clear"});
    for (const char* entry : {"one", "two", "three"})
        RunJson({"log", "write", entry});
    struct Case
    {
        std::vector<std::string> args;
        int status;
        std::string out;
    };
    // A tail of 0 is valid and shows nothing. A negative number and a hexadecimal one are usage
    // errors, which write nothing on standard output either.
    const Case kCases[] = {
        {{"log", "show", "--tail", "2"}, 0, "two\nthree\n"},
        {{"log", "show", "--tail", "0"}, 0, ""},
        {{"log", "show", "--tail", "-1"}, 2, ""},
        {{"log", "show", "--tail", "0x2"}, 2, ""},
    };
    for (const auto& c : kCases)
    {
        const Result r = RunTool(c.args);
        EXPECT_EQ(r.status, c.status) << c.args.back() << ": " << r.err;
        EXPECT_EQ(r.out, c.out) << c.args.back();
    }

    // Followed: the last line at once, then each new line as it is written, one JSON object a
    // line, until a signal.
    const fs::path dir = orvo::test::MakeTempDir("follow");
    // The tool runs on its own here, since a followed log has no end: the test reads its output
    // file while it grows and stops it with a signal.
    const pid_t pid = StartTool({"log", "show", "--follow", "--tail", "1", "--json"}, dir / "out",
                                dir / "err");
    // The lines that follow appear as they are written.
    const auto waitFor = [&](const std::string& inText)
    {
        // 200 looks 50 ms apart make ten seconds. Whatever was read last is returned, even if the
        // text did not come, so the caller's comparison can show what was there.
        std::string out;
        for (int i = 0; i < 200 && out.find(inText) == std::string::npos; ++i)
        {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            out = orvo::test::ReadFileBytes(dir / "out");
        }
        return out;
    };
    // The wait makes sure that the last old line is out before a new one is written. "four" can
    // then reach the output only by being followed.
    waitFor("three");
    RunJson({"log", "write", "four", "--time", "1717254300"});
    const std::string out = waitFor("four");
    kill(pid, SIGTERM);
    EXPECT_EQ(orvo::test::ExitCode(orvo::test::WaitChild(pid)), 128 + SIGTERM);
    // "one" and "two" are missing because of the tail of 1. A followed log prints one object a
    // line and no enclosing list, so a reader can use each line as it comes; the keys stand in
    // alphabetical order, and a missing time is null.
    EXPECT_EQ(out, "{\"isoTime\":null,\"text\":\"three\",\"time\":null}\n"
                   "{\"isoTime\":\"2024-06-01T15:05:00\",\"text\":\"four\","
                   "\"time\":\"06/01/2024 03:05:00 PM\"}\n");
}

TEST(Tool, HelpIsWrappedAndNamesWhatEachArgumentTakes)
{
    // Not a terminal: 80 columns.
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"--help"}, {"help", "queue"}, {"help", "window", "set"},
          {"help", "prefs", "set"}, {"help", "log", "write"}})
    {
        const Result r = RunTool(args);
        EXPECT_EQ(r.status, 0);
        std::istringstream lines(r.out);
        for (std::string line; std::getline(lines, line);)
        {
            // A UTF-8 character counts once, by its first byte: continuation bytes have 10 as
            // their top bits, so (c & 0xC0) is 0x80 and adds nothing. An arrow of three bytes is
            // thus one column, where line.size() would count three and refuse lines that fit.
            std::size_t columns = 0;
            for (const char c : line)
                columns += (static_cast<unsigned char>(c) & 0xC0) != 0x80 ? 1 : 0;
            EXPECT_LE(columns, 80u) << args.back() << ": " << line;
        }
        // The command line library's own words stay out of it: an option names what it takes.
        for (const char* word : {"(2x)", "(4x)", "REQUIRED", "UINT", " x 4"})
            EXPECT_EQ(r.out.find(word), std::string::npos) << args.back() << ": " << word;
        // The pattern looks for a long option followed by a bare type name; options are to name
        // what they take, such as BYTES_PER_S or FOLDER, as checked below. The word boundary lets
        // a longer name that merely begins with TEXT or INT pass.
        EXPECT_FALSE(std::regex_search(r.out, std::regex("--[a-z-]+ (TEXT|INT|FLOAT)\\b")))
            << r.out;
    }
    const std::string queue = RunTool({"help", "queue"}).out;
    EXPECT_NE(queue.find("Usage: orvo-foundation queue [OPTIONS] [SOURCE...]\n"),
              std::string::npos)
        << queue;
    EXPECT_NE(queue.find("  --rate BYTES_PER_S  "), std::string::npos) << queue;
    EXPECT_NE(queue.find("  --folder FOLDER  "), std::string::npos) << queue;
    EXPECT_NE(queue.find("(default: mp4)"), std::string::npos) << queue;

    struct Case
    {
        std::vector<std::string> args;
        std::string err;
    };
    // The messages are compared whole. They name the arguments as the help does and count the
    // words given: "1 2" after the window's name are two of four, and IdleTime alone is one of the
    // two that KEY and VALUE need.
    const Case kErrors[] = {
        {{"window", "set", "main", "1", "2"},
         "orvo-foundation: LEFT TOP RIGHT BOTTOM takes at least 4 words; 2 given; see "
         "'orvo-foundation window set --help'\n"},
        {{"prefs", "set", "IdleTime"},
         "orvo-foundation: KEY [TYPE] VALUE takes at least 2 words; 1 given; see "
         "'orvo-foundation prefs set --help'\n"},
        {{"queue", "--rate"},
         "orvo-foundation: --rate needs its BYTES_PER_S; see 'orvo-foundation queue --help'\n"},
    };
    for (const auto& c : kErrors)
    {
        const Result r = RunTool(c.args);
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.err, c.err);
    }

    // Help and version that cannot be written fail like any other output.
    for (const char* option : {"--help", "--version"})
        EXPECT_EQ(WEXITSTATUS(std::system(
                      (Quote(kTool) + " " + option + " >/dev/full 2>/dev/null").c_str())),
                  1)
            << option;
}

TEST(Tool, NamingAndStringCommandsAsJson)
{
    const fs::path dir = orvo::test::MakeTempDir("media");
    // One output name is taken from the start, so the plain name is not a possible answer for the
    // two calls that follow.
    orvo::test::WriteFileBytes(dir / "clip.mp4", "x");
    const std::string source = (dir / "clip.mov").string();
    EXPECT_EQ(RunJson({"name", source, "--ext", "mp4", "--json"})["path"],
              (dir / "clip_1.mp4").string());
    // The reserved name is written in capitals and exists nowhere on disk, yet clip_1.mp4 counts
    // as taken and clip_2.mp4 is the answer. Reserved names are thus expected to be compared
    // without regard to case.
    EXPECT_EQ(RunJson({"name", source, "--ext", "mp4", "--reserve", (dir / "CLIP_1.mp4").string(),
                       "--json"})["path"],
              (dir / "clip_2.mp4").string());
    // With the preference at its default the name comes back unchanged, so the same call after the
    // switch shows the difference. The --ingest call then shows that the name is left alone even
    // with the switch on.
    EXPECT_EQ(RunJson({"preset-name", "/out/clip.mp4", "--preset", "Web", "--json"})["path"],
              "/out/clip.mp4");
    RunJson({"prefs", "set", "AppendPresetNameToFilename", "bool", "true"});
    EXPECT_EQ(RunJson({"preset-name", "/out/clip.mp4", "--preset", "Web", "--json"})["path"],
              "/out/clip_Web.mp4");
    EXPECT_EQ(
        RunJson({"preset-name", "/out/clip.mp4", "--preset", "Web", "--ingest", "--json"})["path"],
        "/out/clip.mp4");
    // The preset's name and the extension are cut from the file's name only; the folder a_Web,
    // which ends in the same letters, stays as it is.
    EXPECT_EQ(
        RunJson({"base-name", "/out/a_Web/clip_Web.mp4", "--preset", "Web", "--json"})["path"],
        "/out/a_Web/clip");
    EXPECT_EQ(RunJson({"count", "3", "@0 file", "@0 files", "--json"})["text"], "3 files");
    // For a count of 1 the first text is returned as it stands, with its @0 not replaced. Texts
    // for one thing are therefore to be written without the placeholder or with the number spelled
    // out.
    EXPECT_EQ(RunJson({"count", "1", "@0 file", "@0 files", "--json"})["text"], "@0 file");
    // A leading zero does not make the number octal: 010 is ten, not eight.
    EXPECT_EQ(RunJson({"count", "010", "@0 file", "@0 files", "--json"})["text"], "10 files");
    // Equal names are counted in brackets and keep the place of their first appearance; a single
    // one carries no count.
    EXPECT_EQ(RunJson({"summary", "H.264", "HEVC", "H.264", "--json"})["text"], "H.264(2), HEVC");
}

TEST(Tool, UsageErrorsTouchNothingAndExitTwo)
{
    // The table mixes missing and unknown words, numbers just outside their range (4294967296 is
    // one more than 32 bits hold, and -1 is below 0), texts that are not UTF-8, and user names
    // that cannot serve as one plain folder. "Presets" is refused as a user because the
    // preferences folder has a folder of that name.
    const std::vector<std::vector<std::string>> kCases = {
        {"no-such-command"},
        {"prefs", "get"},
        {"prefs", "set", "IdleTime", "float", "1"},
        {"prefs", "set", "XMPExportOptions", "uint", "-1"},
        {"prefs", "set", "XMPExportOptions", "uint", "4294967296"},
        {"prefs", "set", "WarnOnRemove", "bool", "maybe"},
        {"prefs", "set", "IdleTime", "double", "nan"},
        {"prefs", "set", "", "bool", "true"},
        {"user", "set", ".."},
        {"user", "set", "a/b"},
        {"user", "set", "x\x01"},
        {"user", "set", "Presets"},
        {"log", "write", "x", "--where", "log,disk"},
        {"log", "write", "x", "--time", "soon"},
        {"count", "-1", "a", "b"},
        {"count", "4294967296", "a", "b"},
        {"count", "0x10", "a", "b"},
        {"log", "write", "x", "--time", "0x10"},
        {"queue", "--ext", "mp4/x"},
        {"queue", "--ext", ".."},
        {"queue", "--dry-run"},
        {"name", "/media/clip.mov", "--title", "  "},
        {"queue", "--folder", (orvo::test::TestHome() / "out\xff").string()},
        {"summary", "\xff"},
        {"name", "/media/clip\xff.mov"},
        {"prefs", "set", "IdleTme", "3"},
        {"prefs", "set", "IdleTime", "string", "3"},
        {"prefs", "set", "  ", "string", "x"},
        {"prefs", "get", ""},
        {"preset-name", "/out/clip.mp4", "--preset", "W\xff"},
        {"count", "2", "a", "@0 \xff"},
    };
    // Each case must end with status 2 and a single line that starts with the tool's name. No case
    // may make the Documents folder, so the command line has to be judged before the library's
    // files are opened; checking inside the loop names the case that did.
    for (const auto& args : kCases)
    {
        const Result r = RunTool(args);
        EXPECT_EQ(r.status, 2) << args[0] << " " << (args.size() > 1 ? args[1] : "");
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
        EXPECT_EQ(r.err.rfind("orvo-foundation: ", 0), 0u) << r.err;
        EXPECT_FALSE(fs::exists(orvo::test::TestHome() / "Documents")) << args[0];
    }
    // The folder named with --folder in one of the cases must not have been made either.
    EXPECT_FALSE(fs::exists(orvo::test::TestHome() / "out\xff"));
}

TEST(Tool, FailuresExitOneAndChangeNothing)
{
    // A preference is written first, so that there is a file whose bytes could be harmed.
    RunJson({"prefs", "set", "IdleTime", "double", "3"});
    const auto before = Snapshot(PrefsFolder());
    // Unlike the usage errors, these command lines are well formed; what fails is the request
    // itself, so the status is 1. The control character is a valid argument but cannot be stored,
    // and for the user command both values must stay as they were, not only the refused one.
    const std::vector<std::vector<std::string>> kCases = {
        {"prefs", "get", "NoSuchKey"},
        {"prefs", "set", "OutputFilePath", "string",
         std::string("a\x01"
                     "b")},
        // Texts the settings file cannot carry: neither the user nor the last login changes.
        {"user", "set", "bob", "x\x01"},
    };
    for (const auto& args : kCases)
    {
        const Result r = RunTool(args);
        EXPECT_EQ(r.status, 1) << args[1] << ": " << r.err;
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
        // The snapshot is compared after each case, so a half-done change is laid to the command
        // that made it.
        EXPECT_EQ(Snapshot(PrefsFolder()), before) << args[1];
    }

    // A preference file that cannot be replaced: the failure is reported, the old file stays.
    const fs::path file = PrefsFolder() / "OrvoPrefs.xml";
    const std::string old = orvo::test::ReadFileBytes(file);
    // The file is replaced by a folder of the same name. A file cannot be renamed onto a folder,
    // and the entry inside keeps the folder from being removed as an empty one, so the save has to
    // fail.
    fs::remove(file);
    fs::create_directories(file / "blocker");
    const Result r = RunTool({"prefs", "set", "IdleTime", "double", "9"});
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_NE(r.err.find("the new value of 'IdleTime' did not reach " + file.string() +
                         ": Is a directory"),
              std::string::npos)
        << r.err;
    // The folder and its entry are still there: the failed save did not clear its way by deleting
    // them.
    EXPECT_TRUE(fs::is_directory(file / "blocker"));
}

TEST(Tool, ResetWithConfirmationDeletesThePreferencesFolder)
{
    RunJson({"prefs", "set", "IdleTime", "double", "3"});
    ASSERT_TRUE(fs::exists(PrefsFolder() / "OrvoPrefs.xml"));
    // --yes stands for the confirmation. The answer names the folder that was deleted, which the
    // next two checks compare with the disk: it is gone, while the folders above it remain.
    EXPECT_EQ(RunJson({"prefs", "reset", "--yes", "--json"})["deleted"], PrefsFolder().string());
    EXPECT_FALSE(fs::exists(PrefsFolder()));
    EXPECT_TRUE(fs::exists(orvo::test::TestHome() / "Documents/Corvane"));
}

TEST(Tool, LookingLeavesTheHomeAsItFoundIt)
{
    // Commands that only look. The table is run twice, first in a home without any of the tool's
    // folders and then in one that is in use; a command added here has to leave both as they were
    // and end with 0.
    const std::vector<std::vector<std::string>> kLooks = {
        {"version"},
        {"prefs", "path"},
        {"prefs", "list"},
        {"prefs", "list", "--file"},
        {"prefs", "get", "IdleTime"},
        {"user", "get"},
        {"log", "path"},
        {"name", "/media/clip.mov"},
        {"window", "get", "main"},
        {"window", "state"},
        {"captions", "get"},
        {"xmp-export"},
    };
    // A home the application never ran in stays without its folders.
    for (const auto& args : kLooks)
    {
        const Result r = RunTool(args);
        EXPECT_EQ(r.status, 0) << args[0] << ": " << r.err;
        EXPECT_FALSE(fs::exists(orvo::test::TestHome() / "Documents")) << args[0];
    }
    // No log yet is an empty log, said on standard error.
    const Result noLog = RunTool({"log", "show"});
    // A missing log is not a failure: status 0 and an empty standard output, so that a script
    // reads an empty log, with the remark kept to standard error.
    EXPECT_EQ(noLog.status, 0);
    EXPECT_EQ(noLog.out, "");
    EXPECT_NE(noLog.err.find("no log file yet at "), std::string::npos) << noLog.err;
    EXPECT_FALSE(fs::exists(orvo::test::TestHome() / "Documents"));

    // A home in use is left byte for byte, with every file's identity and time.
    RunJson({"prefs", "set", "IdleTime", "3"});
    // The preference is set once before the user and once after, so both the common file and the
    // user's own exist, and the log entry adds the log. The looks that follow then have real files
    // to open.
    RunJson({"user", "set", "alice"});
    RunJson({"prefs", "set", "IdleTime", "4"});
    RunJson({"log", "write", "entry"});
    // TreeState and not Snapshot is used here, because a look that saved the same bytes again
    // would leave the contents equal but change an inode or a time.
    const auto before = TreeState(orvo::test::TestHome());
    for (auto args : kLooks)
        EXPECT_EQ(RunTool(args).status, 0) << args[0];
    EXPECT_EQ(RunTool({"log", "show", "--error"}).status, 0);
    EXPECT_EQ(TreeState(orvo::test::TestHome()), before);
}

TEST(Tool, PreferencesAreShownAsTheApplicationSeesThem)
{
    const fs::path file = PrefsFolder() / "OrvoPrefs.xml";
    fs::create_directories(PrefsFolder());
    // The file is written by hand to hold what the tool itself would not store: text where a
    // number belongs, for two keys, a key the application does not know, and one proper value. All
    // four are well-formed, so the file as a whole is not damaged.
    orvo::test::WriteFileBytes(
        file, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
              "<key>Orvo</key><dict><key>XMPExportOptions</key><string>many</string>"
              "<key>Custom</key><integer>5</integer><key>IdleTime</key><string>soon</string>"
              "<key>StartWhenIdle</key><true/></dict></dict></plist>\n");
    const json list = RunJson({"prefs", "list"})["preferences"];
    // A value of the wrong type is not used. The default, here 10, takes its place, source says
    // "ignored", and the text from the file is passed on with the reason, so the user can see why
    // the setting has no effect.
    EXPECT_EQ(list["XMPExportOptions"],
              (json{{"type", "uint"},
                    {"value", 10},
                    {"source", "ignored"},
                    {"reason", "the file holds a string, and 'XMPExportOptions' holds a uint"},
                    {"ignoredFileValue", {{"type", "string"}, {"value", "many"}}}}));
    // The idle time goes with its switch: with the switch in the file, the file's text stays,
    // and no double is read from it.
    EXPECT_EQ(list["IdleTime"],
              (json{{"type", "double"},
                    {"value", 2.0},
                    {"source", "ignored"},
                    {"reason", "the file holds a string, and 'IdleTime' holds a double"},
                    {"ignoredFileValue", {{"type", "string"}, {"value", "soon"}}}}));
    // An unknown key is kept and shown by the type found in the file: a whole number counts as a
    // uint.
    EXPECT_EQ(list["Custom"], (json{{"type", "uint"}, {"value", 5}, {"source", "set"}}));
    EXPECT_EQ(list["StartWhenIdle"], (json{{"type", "bool"}, {"value", true}, {"source", "set"}}));
    EXPECT_EQ(list["WarnOnRemove"], (json{{"type", "bool"}, {"value", true}, {"source", "default"}}));
    // --file lists only what the file holds, the four keys written above, and leaves out the
    // defaults that the plain list fills in. The two ignored ones count.
    EXPECT_EQ(RunJson({"prefs", "list", "--file"})["preferences"].size(), 4u);
    // The text form has to say in one line what the JSON spreads over several fields: the value in
    // use first, then what was set aside and why.
    EXPECT_EQ(RunTool({"prefs", "get", "XMPExportOptions"}).out,
              "10 (ignored: the file's many is not used, the file holds a string, and "
              "'XMPExportOptions' holds a uint)\n");

    // A known key takes its own type; a key of its own is removed with unset.
    RunJson({"prefs", "set", "IdleTime", "7.5"});
    EXPECT_EQ(RunJson({"prefs", "get", "IdleTime"}),
              (json{{"key", "IdleTime"}, {"type", "double"}, {"value", 7.5}, {"source", "set"}}));
    EXPECT_EQ(RunJson({"prefs", "unset", "Custom"})["key"], "Custom");
    EXPECT_FALSE(RunJson({"prefs", "list", "--file"})["preferences"].contains("Custom"));
    // A second unset fails, since the key is no longer there. Removing what does not exist is thus
    // status 1 and not a silent success.
    const Result missing = RunTool({"prefs", "unset", "Custom"});
    EXPECT_EQ(missing.status, 1);
    EXPECT_NE(missing.err.find("holds no 'Custom'"), std::string::npos) << missing.err;
    // Setting what the file holds already is a success, though nothing needs writing.
    RunJson({"prefs", "set", "IdleTime", "7.5"});
    RunJson({"user", "set", "", ""});

    // A damaged file is said, with where its bytes will be kept.
    orvo::test::WriteFileBytes(file, "<plist><dict><key>Orvo</key>");
    const Result damaged = RunTool({"prefs", "list"});
    // A damaged file does not stop a look: the list is given, and the warning names the copy that
    // the next save will make. Nothing is moved yet.
    EXPECT_EQ(damaged.status, 0);
    EXPECT_NE(damaged.err.find("the preference file " + file.string() + " is damaged"),
              std::string::npos)
        << damaged.err;
    EXPECT_NE(damaged.err.find(file.string() + ".bad when it next saves"), std::string::npos);
}

TEST(Tool, AnUnusableDocumentsFolderIsOneMessage)
{
    // A file in the place of Documents makes each attempt to create a folder below it fail with
    // "Not a directory", whatever rights the test runs with.
    orvo::test::WriteFileBytes(orvo::test::TestHome() / "Documents", "a file, not a folder");
    const fs::path source = orvo::test::MakeTempDir("media") / "clip.mov";
    orvo::test::WriteFileBytes(source, "bytes");
    const std::vector<std::vector<std::string>> kActs = {
        {"prefs", "set", "IdleTime", "3"}, {"user", "set", "bob"}, {"log", "write", "x"},
        {"queue", source.string(), "--folder", (source.parent_path() / "out").string()},
    };
    // One text for four quite different commands: the error has to come from the common opening of
    // the preferences folder, be reported once, and not be followed by errors that result from it.
    const std::string expected = "orvo-foundation: cannot make the preferences folder " +
                                 PrefsFolder().string() + ": cannot create " +
                                 (orvo::test::TestHome() / "Documents/Corvane").string() +
                                 ": Not a directory\n";
    for (const auto& args : kActs)
    {
        const Result r = RunTool(args);
        EXPECT_EQ(r.status, 1) << args[0];
        EXPECT_EQ(r.err, expected) << args[0];
        EXPECT_EQ(r.out, "") << args[0];
    }
    // The queue gives up before it makes its output folder, although that folder lies elsewhere
    // and could have been made.
    EXPECT_FALSE(fs::exists(source.parent_path() / "out"));
}

TEST(Tool, InstalledToolFindsTheLibraryAndItsResources)
{
    const fs::path prefix = orvo::test::MakeTempDir("install") / "prefix";
    // The tool is installed under a prefix that the build knows nothing of, which shows whether it
    // finds its library and resources from where it stands.
    const std::string install = "cmake --install " + Quote(ORVO_TEST_BINARY_DIR) + " --prefix " +
                                Quote(prefix.string()) + " >/dev/null 2>&1";
    ASSERT_EQ(std::system(install.c_str()), 0);
    const fs::path out = prefix.parent_path() / "version.json";
    // The installed program is run by its path and not through RunTool, which starts the built
    // one.
    const std::string run = Quote((prefix / "bin/orvo-foundation").string()) + " version --json >" +
                            Quote(out.string());
    ASSERT_EQ(std::system(run.c_str()), 0);
    const json version = json::parse(orvo::test::ReadFileBytes(out));
    // The answer has to lie under the new prefix. A path into the build tree would still find
    // resources on this machine but on no other.
    EXPECT_EQ(version["resourceFolder"], (prefix / "share/OrvoAppFoundation").string());
    EXPECT_EQ(version["resourcesFound"], true);

    // The manual page and the bash completion come with the tool, each naming every command.
    const std::string manual = orvo::test::ReadFileBytes(prefix / "share/man/man1/orvo-foundation.1");
    EXPECT_EQ(manual.rfind(".TH ORVO-FOUNDATION 1 ", 0), 0u);
    const fs::path completion = prefix / "share/bash-completion/completions/orvo-foundation";
    // Plays the part of bash: the script is sourced, COMP_WORDS and COMP_CWORD are set as bash
    // sets them before it calls a completion function, and the candidates in COMPREPLY are printed
    // one a line. inWords is split by the shell, so it must hold no blanks within a word;
    // inCurrent counts from the program's name as 0.
    const auto complete = [&](const std::string& inWords, int inCurrent)
    {
        const fs::path result = prefix.parent_path() / "completed";
        const std::string script = "source " + Quote(completion.string()) +
                                   "; COMP_WORDS=(" + inWords + "); COMP_CWORD=" +
                                   std::to_string(inCurrent) +
                                   "; _orvo_foundation; printf '%s\\n' \"${COMPREPLY[@]}\"";
        EXPECT_EQ(std::system(("bash -c " + Quote(script) + " >" + Quote(result.string())).c_str()),
                  0);
        return orvo::test::ReadFileBytes(result);
    };
    EXPECT_EQ(complete("orvo-foundation pr", 1), "prefs\npreset-name\nproject\n");
    // With --json in front the word to complete is number 3. The completion has to skip the option
    // to see that it is within prefs.
    EXPECT_EQ(complete("orvo-foundation --json prefs s", 3), "set\n");
    EXPECT_EQ(complete("orvo-foundation queue --dr", 2), "--dry-run\n");
    const std::string help = RunTool({"--help"}).out;
    // The heading with its two line ends is 11 characters long, so start is the first character of
    // the first command's line. The list ends before the next blank line.
    const std::size_t start = help.find("\nCommands:\n") + 11;
    std::istringstream lines(help.substr(start, help.find("\n\n", start) - start));
    std::size_t commands = 0;
    for (std::string line; std::getline(lines, line);)
    {
        // A command's name begins at column 2, after two blanks. A line with a third blank goes on
        // with a description, and the size is tested first so that line[2] exists.
        if (line.size() < 3 || line[2] == ' ')
            continue; // a description's further line
        // The name runs from column 2 to the next blank. When there is none, find gives npos, and
        // substr cuts the overlong count to the end of the line.
        const std::string name = line.substr(2, line.find(' ', 2) - 2);
        std::string roffName;
        // A manual page writes a plain hyphen as \-, so preset-name has to be looked for as
        // preset\-name.
        for (const char c : name)
            roffName += c == '-' ? std::string("\\-") : std::string(1, c);
        ++commands;
        EXPECT_NE(manual.find(".SS \"orvo\\-foundation " + roffName + "\"\n"), std::string::npos)
            << name;
        EXPECT_NE(complete("orvo-foundation " + name, 1).find(name + "\n"), std::string::npos)
            << name;
    }
    // The loop would pass without checking anything if the help's layout changed and no command
    // was found. This lower limit prevents that.
    EXPECT_GT(commands, 10u);
}

TEST(Tool, CompletionOffersWhatEachPlaceTakesOnce)
{
    // A folder with two sources (one name with a blank) and a sub-folder.
    const fs::path dir = orvo::test::MakeTempDir("completion");
    orvo::test::WriteFileBytes(dir / "a.mov", "a");
    orvo::test::WriteFileBytes(dir / "b c.mov", "b");
    fs::create_directory(dir / "sub");
    // The script from the build tree, so this test needs no installation.
    const std::string completion = ORVO_TEST_BINARY_DIR "/share/orvo-foundation/orvo-foundation.bash";
    // The candidates for the last of inWords, sorted, one a line.
    const auto complete = [&](const std::vector<std::string>& inWords)
    {
        // Each word is quoted, so an empty last word, meaning that nothing has been typed yet, and
        // a name with a blank each remain one element of COMP_WORDS.
        std::string words;
        for (const auto& word : inWords)
            words += " " + Quote(word);
        // The words come after the program's name, so the number of words given is also the index
        // of the last one. The candidates are sorted because their order is not part of what is
        // tested, and the joins with && let the status show a script that cannot be sourced.
        const std::string script = "cd " + Quote(dir.string()) + " && source " +
                                   Quote(completion) + " && COMP_WORDS=(orvo-foundation" + words +
                                   ") && COMP_CWORD=" + std::to_string(inWords.size()) +
                                   " && _orvo_foundation && for w in \"${COMPREPLY[@]}\"; do echo \"$w\"; done | sort";
        const fs::path result = dir.parent_path() / "completed";
        EXPECT_EQ(std::system(("bash -c " + Quote(script) + " >" + Quote(result.string())).c_str()),
                  0);
        return orvo::test::ReadFileBytes(result);
    };
    struct Case
    {
        std::vector<std::string> words;
        std::string offered; // sorted; "*" at its end: these come first, more follow
    };
    // Each row gives the words typed and the whole answer, so a candidate offered twice fails. The
    // row with a separate "=" is how bash hands over --folder=, since it breaks words at that
    // sign. In "log,e" only the part after the comma is completed, and the part before it has to
    // be kept in the candidate.
    const Case kCases[] = {
        {{"queue", ""}, "a.mov\nb c.mov\nsub\n"},                       // files, before any letter
        {{"queue", "a.mov", ""}, "a.mov\nb c.mov\nsub\n"},              // and after the first
        {{"queue", "--folder", ""}, "sub\n"},                            // folders only
        {{"queue", "--folder", "=", ""}, "sub\n"},
        {{"queue", "--ext", ""}, ""},                                     // nothing to offer
        {{"--json", "prefs", "get", "Idle"}, "IdleTime\n"},
        {{"prefs", "get", "Ingest"}, "Ingest Preset Preference\n"},
        {{"prefs", "set", "IdleTime", "d"}, "double\n"},
        {{"window", "set", ""}, "main\nmetadata\nsettings\n"},
        {{"captions", "set", ""}, "false\ntrue\n"},
        {{"log", "write", "x", "--where", "log,e"}, "log,error\n"},
        {{"help", "pr"}, "prefs\npreset-name\nproject\n"},
        {{"help", "prefs", "s"}, "set\n"},
        {{"completion", "--shell", ""}, "bash\nzsh\n"},
        {{"queue", "--he"}, "--help\n"},                                 // once, not per level
    };
    for (const auto& c : kCases)
    {
        std::string shown;
        for (const auto& word : c.words)
            shown += word + " ";
        // The comparison is exact, with a line end after each candidate; an empty text means that
        // nothing at all may be offered.
        EXPECT_EQ(complete(c.words), c.offered) << shown;
    }
}

// The zsh completion is the bash one under zsh's bash emulation (bashcompinit): its function,
// called there as zsh calls it, offers the same candidates, which zsh then narrows to what was
// typed (as its compadd does; here the test narrows them).
TEST(Tool, ZshCompletionOffersWhatEachPlaceTakesThroughItsBashEmulation)
{
    // zsh is required for this test: its absence is a failure here, not a reason to skip.
    ASSERT_EQ(std::system("command -v zsh >/dev/null"), 0) << "zsh is not installed";
    const fs::path dir = orvo::test::MakeTempDir("completion");
    orvo::test::WriteFileBytes(dir / "a.mov", "a");
    orvo::test::WriteFileBytes(dir / "b c.mov", "b");
    fs::create_directory(dir / "sub");
    const std::string completion = ORVO_TEST_BINARY_DIR "/share/orvo-foundation/_orvo-foundation";
    const auto complete = [&](const std::vector<std::string>& inWords)
    {
        std::string words = "orvo-foundation";
        for (const auto& word : inWords)
            words += " " + Quote(word);
        // -f keeps the user's own start files out, and -D keeps compinit from writing its dump
        // file. words and CURRENT are what zsh's own completion fills in, COMP_WORDS and
        // COMP_CWORD what the bash function reads. zsh counts from 1, so CURRENT is the number of
        // words including the program's name, one more than COMP_CWORD.
        const std::string script =
            "autoload -U +X compinit && compinit -u -D && source " + Quote(completion) +
            " 2>/dev/null; local -a words COMP_WORDS; words=(" + words + "); COMP_WORDS=(" + words +
            "); COMP_CWORD=" + std::to_string(inWords.size()) + "; CURRENT=$#words; compgen -F " +
            "_orvo_foundation -- \"${words[-1]}\" | awk -v typed=\"${words[-1]}\" " +
            "'index($0, typed) == 1' | sort";
        const fs::path result = dir.parent_path() / "completed";
        EXPECT_EQ(std::system(("cd " + Quote(dir.string()) + " && zsh -f -c " + Quote(script) +
                               " >" + Quote(result.string()))
                                  .c_str()),
                  0);
        return orvo::test::ReadFileBytes(result);
    };
    struct Case
    {
        std::vector<std::string> words;
        std::string offered; // sorted
    };
    const Case kCases[] = {
        {{"queue", ""}, "a.mov\nb c.mov\nsub\n"},
        {{"queue", "--folder", ""}, "sub\n"},
        {{"prefs", "get", "Idle"}, "IdleTime\n"},
        {{"help", "pr"}, "prefs\npreset-name\nproject\n"},
        {{"window", "set", ""}, "main\nmetadata\nsettings\n"},
    };
    for (const auto& c : kCases)
        EXPECT_EQ(complete(c.words), c.offered) << ::testing::PrintToString(c.words);
}

// ---- Window placement, host-linked preferences, folders and the usage log

TEST(Tool, WindowRectanglesHaveTheirDefaultsAndSurviveARestart)
{
    struct Case
    {
        const char* window;
        std::vector<int> before; // empty: none stored and no default
        std::vector<std::string> set;
    };
    // The three windows differ in what they have before anything is stored: two have default
    // rectangles and the third has none. The values set include negative coordinates, as on a
    // screen to the left of the main one, and the lowest and highest 32-bit integers.
    const Case kCases[] = {
        {"main", {100, 100, 909, 735}, {"-1920", "-40", "-1100", "600"}},
        {"settings", {0, 0, 1151, 686}, {"100", "90", "500", "400"}},
        {"metadata", {}, {"-2147483648", "-1", "2147483647", "0"}},
    };
    for (const Case& c : kCases)
    {
        SCOPED_TRACE(c.window);
        // RunTool is used and not RunJson, since for the window without a default the command is
        // expected to fail with status 1.
        const Result fresh = RunTool({"window", "get", c.window, "--json"});
        if (c.before.empty())
        {
            EXPECT_EQ(fresh.status, 1);
            EXPECT_NE(fresh.err.find("no rectangle of the metadata window is stored"),
                      std::string::npos)
                << fresh.err;
        }
        else
        {
            ASSERT_EQ(fresh.status, 0) << fresh.err;
            const json rect = json::parse(fresh.out);
            // A default is given out like a stored rectangle, and only this flag tells them apart.
            EXPECT_EQ(rect["stored"], false);
            EXPECT_EQ((std::vector<int>{rect["left"], rect["top"], rect["right"], rect["bottom"]}),
                      c.before);
        }
        std::vector<std::string> set = {"window", "set", c.window};
        set.insert(set.end(), c.set.begin(), c.set.end());
        RunJson(set);
        // The value is read back by a new process, so it must have gone through the file and not
        // merely through memory.
        const json after = RunJson({"window", "get", c.window});
        EXPECT_EQ(after["stored"], true);
        EXPECT_EQ((std::vector<std::string>{std::to_string(after["left"].get<int>()),
                                            std::to_string(after["top"].get<int>()),
                                            std::to_string(after["right"].get<int>()),
                                            std::to_string(after["bottom"].get<int>())}),
                  c.set);
    }
    EXPECT_EQ(RunTool({"window", "get", "main"}).out, "-1920 -40 -1100 600\n");
}

TEST(Tool, WindowUsageErrorsTouchNothing)
{
    // A rectangle is stored first, so that the refused commands have something they could spoil;
    // the snapshot then covers a home in use.
    RunJson({"window", "set", "main", "1", "2", "3", "4"});
    const auto before = Snapshot(orvo::test::TestHome());
    // Each case has one thing wrong: an unknown window, three numbers for four, a number one above
    // the 32-bit limit, a fraction, a word that is not a truth value, and an import without its
    // source.
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"window", "get", "toolbar"},
          {"window", "set", "main", "1", "2", "3"},
          {"window", "set", "main", "1", "2", "3", "2147483648"},
          {"window", "set", "main", "1", "2", "3", "4.5"},
          {"captions", "set", "maybe"},
          {"import-project", "doc-1"}})
    {
        const Result r = RunTool(args);
        EXPECT_EQ(r.status, 2) << args.back() << ": " << r.err;
    }
    EXPECT_EQ(Snapshot(orvo::test::TestHome()), before);
}

TEST(Tool, WindowStateSaysWhetherAMainWindowLayoutIsStored)
{
    EXPECT_EQ(RunJson({"window", "state"}), (json{{"stored", false}, {"usable", false}}));

    fs::create_directories(PrefsFolder());
    // A layout with one panel, written by hand because the commands used in this test only read
    // it. The folder is made first, as writing a file does not create its parents.
    orvo::test::WriteFileBytes(
        PrefsFolder() / "OrvoPrefs.xml",
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict><key>Orvo</key>"
        "<dict><key>MainWindowState</key><dict><key>Version</key><integer>1</integer>"
        "<key>Maximized</key><true/><key>PanelCount</key><integer>1</integer>"
        "<key>Panel 0</key><dict><key>Name</key><string>Queue</string><key>Size</key>"
        "<integer>420</integer><key>Shown</key><false/></dict></dict></dict></dict></plist>\n");
    // The whole answer is compared. Each panel keeps its name, size and visibility, and a hidden
    // panel is still listed, with shown as false.
    EXPECT_EQ(
        RunJson({"window", "state"}),
        (json{{"stored", true},
              {"usable", true},
              {"maximized", true},
              {"panels", json::array({{{"name", "Queue"}, {"size", 420}, {"shown", false}}})}}));
}

TEST(Tool, CaptionsAndMetadataExport)
{
    EXPECT_EQ(RunJson({"captions", "get"}),
              (json{{"includeCaptionsOnImport", true}, {"source", "default"}, {"backEnd", true}}));
    // Setting the value must also reach the back end: backEnd answers with the new state in the
    // same run, not only after a restart.
    EXPECT_EQ(RunJson({"captions", "set", "false"})["backEnd"], false);
    EXPECT_EQ(RunTool({"captions", "get"}).out, "false\n");

    struct Case
    {
        std::string inFile; // the value's element in the preference file; "": none
        bool disabled;
        std::uint32_t options;
    };
    // disabled is worked out from the options and is not stored: among these values it is true for
    // 8 and 0 and false for 3 and for the default 10. A text, a negative number or no value at all
    // gives way to the default, and then the export is not disabled.
    const Case kCases[] = {
        {"", false, 10},
        {"<integer>8</integer>", true, 8},
        {"<integer>0</integer>", true, 0},
        {"<integer>3</integer>", false, 3},
        {"<string>off</string>", false, 10}, // a mistyped value gives way to the default
        {"<integer>-2</integer>", false, 10},
    };
    fs::create_directories(PrefsFolder());
    for (const Case& c : kCases)
    {
        // The file is written anew for each case, so no value carries over from the one before.
        orvo::test::WriteFileBytes(
            PrefsFolder() / "OrvoPrefs.xml",
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
            "<key>Orvo</key><dict>" +
                (c.inFile.empty() ? "" : "<key>XMPExportOptions</key>" + c.inFile) +
                "</dict></dict></plist>\n");
        const json answer = RunJson({"xmp-export"});
        EXPECT_EQ(answer["disabled"], c.disabled) << c.inFile;
        EXPECT_EQ(answer["xmpExportOptions"], c.options) << c.inFile;
        // The expected source is derived from the number: 10 stands for the default. This holds as
        // long as no case stores 10 in the file itself; such a case would need a field for its
        // source.
        EXPECT_EQ(answer["source"], c.options == 10 ? "default" : "file") << c.inFile;
    }
}

TEST(Tool, ProjectPathReachesTheBackEnd)
{
    // The path holds a blank and a letter outside ASCII, and both have to come back unchanged.
    EXPECT_EQ(RunJson({"project", "open", "/media/Proj\u00e8t 1.prproj"})["currentProjectPath"],
              "/media/Proj\u00e8t 1.prproj");
    EXPECT_EQ(RunTool({"project", "open", "/media/\xff.prproj"}).status, 2);
    EXPECT_FALSE(fs::exists(PrefsFolder())) << "the preferences were involved";
}

TEST(Tool, FoldersAreMadeOnDemandAndTheUsersOwnIsFoundFirst)
{
    const json made = RunJson({"folders"});
    // The first call both names the three folders and makes them; the loop after it checks the
    // disk, since an answer alone would not show that.
    EXPECT_EQ(made, (json{{"presets", (PrefsFolder() / "Presets").string()},
                          {"exportTemplates", (PrefsFolder() / "Export Templates").string()},
                          {"preservationRules", (PrefsFolder() / "Preservation Rules").string()}}));
    for (const char* folder : {"Presets", "Export Templates", "Preservation Rules"})
        EXPECT_TRUE(fs::is_directory(PrefsFolder() / folder)) << folder;

    RunJson({"user", "set", "ann"});
    // Only the presets folder is made below the user's own. Once it exists it is preferred to the
    // common one, and --skip-user asks for the common one all the same.
    fs::create_directories(PrefsFolder() / "ann" / "Presets");
    EXPECT_EQ(RunJson({"folders"})["presets"], (PrefsFolder() / "ann" / "Presets").string());
    EXPECT_EQ(RunJson({"folders", "--skip-user"})["presets"], (PrefsFolder() / "Presets").string());

    fs::remove_all(PrefsFolder() / "Presets");
    // A file now stands where the common folder has to be, so it can be neither found nor made.
    // The command must report that and not name a path that is no folder.
    orvo::test::WriteFileBytes(PrefsFolder() / "Presets", "a file");
    const Result blocked = RunTool({"folders", "--skip-user", "--json"});
    EXPECT_EQ(blocked.status, 1);
    EXPECT_NE(
        json::parse(blocked.err)["error"].get<std::string>().find("cannot make the presets folder"),
        std::string::npos)
        << blocked.err;
}

TEST(Tool, ImportedProjectsGoToTheUsageLogNamedOnTheCommandLine)
{
    const fs::path log = orvo::test::TestHome() / "usage.jsonl";
    // Without a log to write to there is nowhere to record the import, so the command fails and
    // its message names the option that was left out.
    const Result none = RunTool({"import-project", "doc-1", "--source", "Media Browser"});
    EXPECT_EQ(none.status, 1);
    EXPECT_NE(none.err.find("--usage-log"), std::string::npos) << none.err;

    // The option is given once before the command and once after it. The second run has to add to
    // the log and not replace it, so the text below holds both events, one JSON object a line,
    // with the quotes in the second name escaped.
    RunJson({"--usage-log", log.string(), "import-project", "doc-1", "--source", "Media Browser"});
    RunJson({"import-project", "doc \"2\"", "--source", "Pantry", "--usage-log", log.string()});
    EXPECT_EQ(orvo::test::ReadFileBytes(log),
              "{\"component\":\"VYR\",\"event\":\"add_source\",\"value\":\"doc-1\","
              "\"fields\":{\"source\":\"Media Browser\"}}\n"
              "{\"component\":\"VYR\",\"event\":\"add_source\",\"value\":\"doc \\\"2\\\"\","
              "\"fields\":{\"source\":\"Pantry\"}}\n");

    // Any command takes the option; one that records nothing leaves the log as it was.
    RunJson({"window", "get", "main", "--usage-log", log.string()});
    // Two line ends as before: the log was opened for a command that records nothing, and no line
    // came of it.
    EXPECT_EQ(orvo::test::Occurrences(orvo::test::ReadFileBytes(log), "\n"), 2u);
    // The parent folder does not exist. Even a command with nothing to record fails when the log
    // it was given cannot be opened, and the folder must not be made for it.
    const fs::path unusable = orvo::test::TestHome() / "missing" / "usage.jsonl";
    const Result bad = RunTool({"--usage-log", unusable.string(), "window", "get", "main"});
    EXPECT_EQ(bad.status, 1);
    EXPECT_NE(bad.err.find("cannot open the usage log"), std::string::npos) << bad.err;
    EXPECT_FALSE(fs::exists(unusable.parent_path()));
    const fs::path afterUsageError = orvo::test::TestHome() / "never.jsonl";
    // The import lacks its source, which is found before the usage log is opened, so no empty log
    // file is left by a mistyped command.
    EXPECT_EQ(RunTool({"--usage-log", afterUsageError.string(), "import-project", "x"}).status, 2);
    EXPECT_FALSE(fs::exists(afterUsageError));
}

// ---- The user's files stay the user's: what the tool says, and how outside text is shown

TEST(Tool, TheSharedDocumentsFolderIsNamedAndTracedOnce)
{
    // The fallback lies at /home/Shared: a /home of the test's own (a user and mount namespace)
    // keeps the machine's folder out of it.
    if (std::system("unshare -rm true >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "no user and mount namespaces here (unshare -rm)";
    const fs::path dir = orvo::test::MakeTempDir("shared");
    // One command that only reads and one that saves, because each could find the fallback and
    // report it by a different way; either must report it once.
    for (const std::string act : {"prefs list", "prefs set IdleTime 3"})
    {
        // unshare gives the shell namespaces of its own in which it counts as root, so it may
        // mount an empty file system on /home that nobody else sees. The tool's path is handed in
        // as $0, which saves quoting it within the quoted script. act is put in without quotes, so
        // the shell splits it into separate arguments.
        const std::string command =
            "unshare -rm sh -c 'mount -t tmpfs tmpfs /home && exec env -u HOME \"$0\" " + act +
            "' " + Quote(kTool) + " >" + Quote((dir / "out").string()) + " 2>" +
            Quote((dir / "err").string());
        ASSERT_EQ(std::system(command.c_str()), 0) << act;
        const std::string err = orvo::test::ReadFileBytes(dir / "err");
        // One line comes from the library and one from the tool, and they are counted apart:
        // repeated lookups within a run must not repeat either of them.
        EXPECT_EQ(orvo::test::Occurrences(err, "Could not retrieve the the user documents folder"),
                  1u)
            << act << ":\n" << err;
        EXPECT_EQ(orvo::test::Occurrences(
                      err, "orvo-foundation: HOME names no folder of yours, so the preferences are "
                           "kept in the shared documents folder /home/Shared, at "
                           "/home/Shared/Corvane/Orvo Encoder/15.0\n"),
                  1u)
            << act << ":\n" << err;
    }
}

TEST(Tool, ADamagedFileThatNamesACredentialIsSaidToMayHoldIt)
{
    // The beginning that both files share. It is well formed up to the unknown element which each
    // case adds, so the damage lies behind the first preference and before the key in question.
    const std::string start = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">"
                              "<dict><key>Orvo</key><dict><key>IdleTime</key><real>3</real>";
    struct Case
    {
        const char* what;
        std::string bytes;
        bool mayHold;
    };
    // The second key is the credential's name with one letter more. It must not raise the warning,
    // so the name has to be matched as a whole and not as the beginning of a longer one.
    const Case kCases[] = {
        // Only the bytes can tell: the list is read no further than the damage.
        {"a credential after the damage",
         start + "<oops><key>ApiToken</key><string>s3cret</string>", true},
        {"no credential's key", start + "<oops><key>ApiTokens</key><string>x</string>", false},
    };
    const std::string said = "may hold the credential ApiToken in the clear, and so may its copy " +
                             (PrefsFolder() / "OrvoPrefs.xml.bad").string();
    const fs::path file = PrefsFolder() / "OrvoPrefs.xml";
    for (const Case& c : kCases)
    {
        fs::create_directories(PrefsFolder());
        // The copy of the round before is removed, so that the one compared below must come from
        // this round.
        fs::remove(PrefsFolder() / "OrvoPrefs.xml.bad");
        orvo::test::WriteFileBytes(file, c.bytes);
        // The damaged file is made readable to others on purpose. The 0600 expected of the copy
        // then cannot simply have been taken over from it.
        fs::permissions(file, fs::perms(0644));
        // A look only warns. The command after it saves, which sets the damaged file aside as the
        // copy, and it has to give the same warning exactly once.
        const Result look = RunTool({"--credential-name", "ApiToken", "prefs", "list"});
        EXPECT_EQ(look.status, 0) << c.what << look.err;
        EXPECT_EQ(orvo::test::Occurrences(look.err, said), c.mayHold ? 1u : 0u)
            << c.what << ":\n" << look.err;

        const Result set =
            RunTool({"--credential-name", "ApiToken", "prefs", "set", "IdleTime", "5"});
        EXPECT_EQ(set.status, 0) << c.what << set.err;
        EXPECT_EQ(orvo::test::Occurrences(set.err, said), c.mayHold ? 1u : 0u)
            << c.what << ":\n" << set.err;
        const fs::path copy = PrefsFolder() / "OrvoPrefs.xml.bad";
        // The damaged bytes are kept as they were, so that the user can still rescue what the save
        // could not read.
        EXPECT_EQ(orvo::test::ReadFileBytes(copy), c.bytes) << c.what;
        struct stat info;
        ASSERT_EQ(lstat(copy.c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 07777, 0600u) << c.what << ": the copy is the user's alone";
    }
}

TEST(Tool, ARefusedUserNameSaysWhoseFileIsLeftUnread)
{
    struct Case
    {
        std::string stored;
        std::string shown;
    };
    const Case kCases[] = {
        {"Presets", "Presets"},
        // The name is outside text: it reaches the terminal escaped.
        {"eve\xE2\x80\xAEtxt.exe", "eve\\u202etxt.exe"},
    };
    for (const Case& c : kCases)
    {
        fs::create_directories(PrefsFolder());
        // The file that names the current user is written by hand, because the command for setting
        // a user refuses such a name.
        orvo::test::WriteFileBytes(
            PrefsFolder() / "OrvoNuvoprefs",
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
            "<key>NuvoDataListKey</key><dict><key>CurrentNuvoUserKey</key><string>" +
                c.stored + "</string></dict></dict></plist>\n");
        const std::string said = "orvo-foundation: the current user's name \"" + c.shown +
                                 "\" is not one plain folder name: that user's preference file "
                                 "is left unread, and the preference file of no user is used\n";
        const Result get = RunTool({"user", "get"});
        // The refused name is treated as no user at all, and the standard output says so; the
        // reason is given on standard error.
        EXPECT_EQ(get.out, "no current user\n");
        EXPECT_EQ(get.err, said);
        // Saving still works without a user. The answer has to name the common preference file,
        // which shows that no folder was made from the refused name.
        const Result set = RunTool({"prefs", "set", "IdleTime", "3"});
        EXPECT_EQ(set.status, 0) << set.err;
        EXPECT_EQ(orvo::test::Occurrences(set.err, said), 1u) << set.err;
        EXPECT_NE(set.out.find((PrefsFolder() / "OrvoPrefs.xml").string()), std::string::npos)
            << set.out;
        EXPECT_EQ(RunTool({"user", "get", "--json"}).err, "") << "a script gets the result alone";
    }
}

TEST(Tool, OutsideTextReachesTheTerminalEscapedAndJsonExact)
{
    // A terminal title (OSC), a colour (SGR) and a right-to-left override.
    const std::string hostile = "a\x1b]0;owned\x07" "b\x1b[31m\xE2\x80\xAE" "c";
    const std::string shown = "a\\x1b]0;owned\\x07b\\x1b[31m\\u202ec";
    const fs::path usage = orvo::test::TestHome() / "usage.jsonl";
    struct Case
    {
        std::vector<std::string> args;
        int status;
        std::string out, err; // what each must hold
    };
    // The same text is sent through each way in which an argument can come back: results, refusals
    // that quote it, and the name of an unknown command. A new message that quotes its argument
    // belongs in this table.
    const Case kCases[] = {
        {{"project", "open", "/media/" + hostile}, 0, "project: /media/" + shown + "\n", ""},
        {{"--usage-log", usage.string(), "import-project", hostile, "--source", hostile},
         0, "recorded the import of " + shown + " from " + shown + "\n", ""},
        {{"prefs", "get", hostile}, 1, "", "no preference '" + shown + "'"},
        {{"prefs", "set", "IdleTime", hostile}, 2, "", "'" + shown + "' is not a finite number"},
        {{"log", "show", "--tail", hostile}, 2, "", shown},
        {{hostile}, 2, "", "'" + shown + "' is not a command"},
    };
    for (const Case& c : kCases)
    {
        const Result r = RunTool(c.args);
        EXPECT_EQ(r.status, c.status) << c.args[0] << r.err;
        // Both streams are searched for the raw escape byte, whichever of them the case expects
        // its text on. The searches below pass for an empty expectation, so only the stream that
        // should hold the text is judged by it.
        EXPECT_EQ(r.out.find('\x1b'), std::string::npos) << c.args[0];
        EXPECT_EQ(r.err.find('\x1b'), std::string::npos) << c.args[0];
        EXPECT_NE(r.out.find(c.out), std::string::npos) << r.out;
        EXPECT_NE(r.err.find(c.err), std::string::npos) << r.err;
    }
    // JSON has its own escapes for control characters, so there the text is passed on exactly. A
    // second escaping for the terminal would give a script a path that does not exist.
    EXPECT_EQ(RunJson({"project", "open", "/media/" + hostile})["currentProjectPath"],
              "/media/" + hostile);
    const Result jsonError = RunTool({"prefs", "get", hostile, "--json"});
    EXPECT_NE(json::parse(jsonError.err)["error"].get<std::string>().find("'" + hostile + "'"),
              std::string::npos);

    // A log entry keeps its line ends on the terminal (entries span lines by design).
    RunJson({"log", "clear"});
    RunJson({"log", "write", hostile + "\nsecond line"});
    // On the terminal the line end within the entry stays a line end while the other control
    // characters are escaped. The JSON form, read through LogText, gives the entry back exactly as
    // it was written.
    EXPECT_EQ(RunTool({"log", "show"}).out, shown + "\nsecond line\n");
    EXPECT_EQ(LogText(), "\n" + hostile + "\nsecond line");

    // Panel names come from the file: the window takes no C0 control, but a C1 one (the one-byte
    // CSI) and an override.
    orvo::test::WriteFileBytes(
        PrefsFolder() / "OrvoPrefs.xml",
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict><key>Orvo</key>"
        "<dict><key>MainWindowState</key><dict><key>Version</key><integer>1</integer>"
        "<key>Maximized</key><false/><key>PanelCount</key><integer>1</integer>"
        "<key>Panel 0</key><dict><key>Name</key><string>Queue\xC2\x9B" "2J\xE2\x80\xAE</string><key>Size</key><integer>420</integer>"
        "<key>Shown</key><true/></dict></dict></dict></dict></plist>\n");
    EXPECT_EQ(RunTool({"window", "state"}).out,
              "a main-window state is stored\n  Queue\\u009b2J\\u202e 420\n");

    // The progress dialog draws the sources' names (the first slowed down so that the dialog,
    // which samples its texts, draws its line).
    const fs::path media = orvo::test::MakeTempDir("media");
    // 300,000 bytes at 1,000,000 a second take about 0.3 s, while the dialog draws up to 20 times
    // a second, so the line with this name is drawn several times before the second source begins.
    orvo::test::WriteFileBytes(media / (hostile + ".mov"), Pattern(300000, 1));
    orvo::test::WriteFileBytes(media / "b.mov", "bytes");
    const Result queue = RunTool({"queue", (media / (hostile + ".mov")).string(),
                                  (media / "b.mov").string(), "--rate", "1000000"});
    EXPECT_EQ(queue.status, 0) << queue.err;
    // The dialog writes to standard error here, and not one raw escape byte may come from it,
    // whether from the name or from its own drawing.
    EXPECT_EQ(queue.err.find('\x1b'), std::string::npos);
    EXPECT_NE(queue.err.find("Encoding " + shown + ".mov "), std::string::npos) << queue.err;
}
