// orvo-foundation credential and --credential-name, run as a user runs them, against a real
// Secret Service (a private gnome-keyring-daemon for each test process,
// tests/support/with-keyring.sh). The tool inherits the test's HOME and bus.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ptrace.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include "ChildProcess.h"
#include "KeyringSupport.h"
#include "PrefsSupport.h"
#include "ToolSupport.h"
#include "vyrcore/securestore.h"

using nlohmann::json;
using orvo::test::PrefsFile;
using orvo::test::RunTool;
using orvo::test::ToolResult;
namespace securestore = vyrcore::securestore;

namespace
{
// Every test starts the built tool as a child process and judges it from outside: by its exit
// status, by what it prints, and by the state it leaves. That state lives in two places which the
// tests read without the tool: the secure store, through Stored, and the preference file, through
// FileHolds. The child inherits HOME and the bus, so both sides see the same store and file. Steps
// within a test build on that state, so their order matters. ExpectNotShown then searches both
// output streams for the secret.
const std::string kToken = "CloudToken";

// A fatal failure in SetUp makes GoogleTest leave out the test body, so when InPrivateKeyring
// answers false no test here stores or deletes a credential.
class ToolCredential : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(orvo::test::InPrivateKeyring()); }
};

// What the secure store holds for no user and inName, in UTF-8; "<none>" when nothing.
std::string Stored(const std::string& inName)
{
    std::u16string value;
    if (securestore::GetSecureStore().Lookup(
            {Orvo::foundation::kCredentialServiceName, u"", inName}, value) !=
        securestore::Answer::kDone)
        return "<none>";
    return orvo::test::U8(value);
}

// A preference file of an earlier version with inValue under inName.
void WriteOlderPrefsFile(const std::string& inName, const std::string& inValue)
{
    // Name and value go into the XML unescaped, so callers must pass text without markup
    // characters such as '<' and '&'.
    orvo::test::WriteFile(PrefsFile(), orvo::test::OrvoFile("<key>" + inName + "</key><string>" +
                                                            inValue + "</string>"));
}

// Reports presence alone: the value read is dropped, so a test that cares about the content must
// look at it another way.
bool FileHolds(const std::string& inName)
{
    std::u16string value;
    return orvo::test::ReadOrvo(PrefsFile()).GetValue(inName, value);
}

// inSecret must not be empty: find reports an empty string at position 0 of any text, and the
// check would then fail for every result.
void ExpectNotShown(const ToolResult& inResult, const std::string& inSecret)
{
    EXPECT_EQ(inResult.out.find(inSecret), std::string::npos) << inResult.out;
    EXPECT_EQ(inResult.err.find(inSecret), std::string::npos) << inResult.err;
}
} // namespace

TEST_F(ToolCredential, SetStoresStandardInputAndCheckSaysSoWithoutTheValue)
{
    struct Case
    {
        const char* input;
        const char* stored;
    };
    // One line end at most is dropped, and only at the very end: "two\nlines\n" keeps its inner
    // break, while "crlf\r\n" loses two bytes because CR LF counts as one break.
    const Case kCases[] = {
        {"s3cret-v\xC3\xA4lue\n", "s3cret-v\xC3\xA4lue"}, // one final line break is dropped
        {"no-line-break", "no-line-break"},
        {"crlf\r\n", "crlf"},
        {"two\nlines\n", "two\nlines"},
    };
    // The rows all use the same name, so from the second on each also shows that set replaces a
    // value already stored.
    for (const auto& c : kCases)
    {
        SCOPED_TRACE(c.input);
        const ToolResult set = RunTool({"credential", "set", kToken, "--json"}, {}, c.input);
        ASSERT_EQ(set.status, 0) << set.err;
        // Comparing parsed JSON leaves spacing and member order free, yet an additional member,
        // for example one carrying the value, would fail the test.
        EXPECT_EQ(json::parse(set.out), (json{{"name", kToken}, {"user", ""}, {"stored", true}}));
        EXPECT_EQ(Stored(kToken), c.stored);
        ExpectNotShown(set, c.stored);

        const ToolResult check = RunTool({"credential", "check", kToken});
        ASSERT_EQ(check.status, 0) << check.err;
        EXPECT_EQ(check.out, "CloudToken: stored for no user\n");
        ExpectNotShown(check, c.stored);
    }
    // Not stored: exit 1, as a lookup in a secret store does.
    const ToolResult other = RunTool({"credential", "check", "Other", "--json"});
    ASSERT_EQ(other.status, 1) << other.err;
    EXPECT_EQ(json::parse(other.out), (json{{"name", "Other"}, {"user", ""}, {"stored", false}}));
}

TEST_F(ToolCredential, ListNamesEveryUsersCredentialsAndDeleteRemovesTheCurrentUsersOne)
{
    // This set runs before there is a current user, so its entry belongs to no user. The two sets
    // after "user set alice" belong to alice, and CloudToken then exists twice, told apart by user
    // alone.
    ASSERT_EQ(RunTool({"credential", "set", kToken}, {}, "for-no-user").status, 0);
    ASSERT_EQ(RunTool({"user", "set", "alice"}).status, 0);
    ASSERT_EQ(RunTool({"credential", "set", kToken}, {}, "for-alice").status, 0);
    ASSERT_EQ(RunTool({"credential", "set", "Other"}, {}, "other-value").status, 0);
    const ToolResult list = RunTool({"credential", "list"});
    EXPECT_EQ(list.status, 0) << list.err;
    EXPECT_EQ(list.out, "CloudToken (no user)\nCloudToken (user alice)\nOther (user alice)\n");
    for (const char* value : {"for-no-user", "for-alice", "other-value"})
        ExpectNotShown(list, value);

    struct Case
    {
        std::vector<std::string> args;
        int status;
        std::string out;
    };
    // The rows depend on their order: the first removes alice's entry, the second must not fall
    // back to the one for no user, which still exists, and the third finds nothing left to remove
    // and exits 1. A NAME of one space is wrong usage, status 2, with nothing on standard output.
    const Case kCases[] = {
        {{"credential", "delete", kToken}, 0, "CloudToken: removed for user alice\n"},
        {{"credential", "check", kToken}, 1, "CloudToken: not stored for user alice\n"},
        {{"credential", "delete", kToken}, 1,
         "CloudToken: not stored for user alice; nothing removed\n"},
        {{"credential", "delete", " "}, 2, ""},
    };
    for (const auto& c : kCases)
    {
        const ToolResult r = RunTool(c.args);
        EXPECT_EQ(r.status, c.status) << ::testing::PrintToString(c.args) << ": " << r.err;
        EXPECT_EQ(r.out, c.out);
    }
    // Another user's entry and the current user's others stay.
    EXPECT_EQ(Stored(kToken), "for-no-user");
    EXPECT_EQ(json::parse(RunTool({"credential", "list", "--json"}).out)["credentials"],
              json::parse(R"([{"name":"CloudToken","user":""},{"name":"Other","user":"alice"}])"));

    // An older value left in the preference file goes too.
    ASSERT_EQ(RunTool({"user", "set", ""}).status, 0);
    // With the user cleared, delete works on the entries of no user. The store was never given
    // Legacy, so status 0 means that a removal from the file alone counts as a removal.
    WriteOlderPrefsFile("Legacy", "older-value");
    EXPECT_EQ(RunTool({"credential", "delete", "Legacy"}).status, 0);
    EXPECT_FALSE(FileHolds("Legacy"));
}

TEST_F(ToolCredential, CheckMovesAnOlderValueOutOfThePreferenceFile)
{
    WriteOlderPrefsFile(kToken, "older-value");
    const ToolResult check = RunTool({"credential", "check", kToken, "--json"});
    ASSERT_EQ(check.status, 0) << check.err;
    // The answer is already true on this first check: the value is moved before the tool reports,
    // so the user does not need a second run to see it as stored.
    EXPECT_EQ(json::parse(check.out)["stored"], true);
    ExpectNotShown(check, "older-value");
    EXPECT_EQ(Stored(kToken), "older-value");
    EXPECT_FALSE(FileHolds(kToken));
}

TEST_F(ToolCredential, CredentialNameOptionDeclaresNamesForAnyCommandsSave)
{
    struct Case
    {
        std::vector<std::string> args;
        bool moved;
    };
    // A save of an unrelated preference. The move of the older value is expected as a side effect
    // of that save, for the names declared on the same command line.
    const std::vector<std::string> set = {"prefs", "set", "IdleTime", "double", "3"};
    // inArgs is a copy, so set stays as it is for the later rows. with(set, option) puts the
    // option behind the command, with(option, set) in front of it; both places must work.
    const auto with = [](std::vector<std::string> inArgs, const std::vector<std::string>& inMore)
    {
        inArgs.insert(inArgs.end(), inMore.begin(), inMore.end());
        return inArgs;
    };
    // The rows share the keyring: those that move nothing come first.
    const Case kCases[] = {
        {set, false},
        {with(set, {"--credential-name", "Unrelated"}), false},
        // A look-only command leaves the disk, and so the keyring, as it was.
        {{"prefs", "list", "--credential-name", kToken}, false},
        {with(set, {"--credential-name", "Unrelated", "--credential-name", kToken}), true},
        {with({"--credential-name", kToken}, set), true},
    };
    for (const auto& c : kCases)
    {
        SCOPED_TRACE(::testing::PrintToString(c.args));
        // The file is written anew for each row, because a row that moves the value takes it out.
        // The store is not reset: in the last row it already holds the value from the row before,
        // so there only the file check shows the move.
        WriteOlderPrefsFile(kToken, "older-value");
        const ToolResult r = RunTool(c.args);
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(FileHolds(kToken), !c.moved);
        EXPECT_EQ(Stored(kToken), c.moved ? "older-value" : "<none>");
    }
}

TEST_F(ToolCredential, PrefsCommandsNeverShowADeclaredCredentialsValue)
{
    WriteOlderPrefsFile(kToken, "older-value");
    const std::vector<std::vector<std::string>> kCommands = {
        {"prefs", "list", "--credential-name", kToken},
        {"prefs", "list", "--file", "--credential-name", kToken, "--json"},
        {"prefs", "get", kToken, "--credential-name", kToken},
    };
    // The file is written once, before the loop. None of these commands saves, so the value is
    // still there for every row, and for the undeclared get further down, which prints it.
    for (const auto& args : kCommands)
    {
        SCOPED_TRACE(::testing::PrintToString(args));
        const ToolResult r = RunTool(args);
        ExpectNotShown(r, "older-value");
        EXPECT_NE(r.err.find("CloudToken is a credential: its value in the preference file is "
                             "not shown"),
                  std::string::npos)
            << r.err;
    }
    // get answers once, and for a value in the secure store alone too.
    const ToolResult get = RunTool({"prefs", "get", kToken, "--credential-name", kToken});
    EXPECT_EQ(get.status, 1);
    // Counting line ends counts messages: a second line, such as a further report that the name is
    // not set, would make this 2.
    EXPECT_EQ(std::count(get.err.begin(), get.err.end(), '\n'), 1) << get.err;
    // Without the declaration the tool cannot know, and the value is an ordinary preference.
    EXPECT_EQ(RunTool({"prefs", "get", kToken}).out, "older-value (set)\n");
    ASSERT_EQ(RunTool({"credential", "check", kToken}).status, 0); // moves it into the store
    const ToolResult stored = RunTool({"prefs", "get", kToken, "--credential-name", kToken});
    EXPECT_EQ(stored.status, 1);
    // The reason given follows the value: while it was in the file the message spoke of the
    // preference file, and after the move it speaks of the secure store.
    EXPECT_EQ(stored.err, "orvo-foundation: CloudToken is a credential: its value is kept in the "
                          "secure store and never shown ('credential check CloudToken' says "
                          "whether one is stored)\n");
}

TEST_F(ToolCredential, UnreachableStoreFailsWithItsOwnMessageAndLosesNothing)
{
    WriteOlderPrefsFile(kToken, "older-value");
    // The tool inherits this address, so from here on it finds no bus. The test does not set it
    // back, and its last checks therefore look at the preference file and not at the store.
    setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/orvo-test-bus", 1);
    const ToolResult check = RunTool({"credential", "check", kToken});
    EXPECT_EQ(check.status, 1);
    EXPECT_NE(check.err.find("orvo-foundation: the secure store cannot be reached ("),
              std::string::npos)
        << check.err;
    EXPECT_NE(check.err.find("the value stays in the preference file"), std::string::npos)
        << check.err;
    ExpectNotShown(check, "older-value");

    const ToolResult set = RunTool({"credential", "set", kToken, "--json"}, {}, "newer-value");
    EXPECT_EQ(set.status, 1);
    // With --json the failure must be a single JSON document on standard error; json::parse throws
    // on anything else, which fails the test.
    const json error = json::parse(set.err);
    EXPECT_EQ(error["exitStatus"], 1);
    // rfind with position 0 can match only at the start, so this is a prefix test. Unlike the
    // plain text form above, the message in the JSON has no program name before it.
    EXPECT_EQ(error["error"].get<std::string>().rfind("the secure store cannot be reached", 0), 0u)
        << set.err;
    ExpectNotShown(set, "newer-value");
    EXPECT_NE(set.err.find("stays in the preference file, in the clear"), std::string::npos)
        << set.err;
    // A refused new value costs nothing: the older one stays where it was, the new one never
    // came.
    EXPECT_TRUE(FileHolds(kToken));
    // The raw bytes are searched, not one key, so the refused value would be found wherever in the
    // file it had been written.
    EXPECT_EQ(orvo::test::ReadFileBytes(PrefsFile()).find("newer-value"), std::string::npos);
}

// A store that does not answer: each command waits for it once, at its bound, and says on
// standard error that it waits. A command that touches no credential is not held up.
TEST_F(ToolCredential, AFrozenStoreIsWaitedForOnceAndSaidSo)
{
    ASSERT_EQ(RunTool({"credential", "set", kToken}, {}, "s3cret").status, 0);
    // The store has to be filled before this line. The object lives to the end of the test, so the
    // two credential commands and the final list all run while it is frozen.
    const orvo::test::FrozenKeyring frozen;
    const std::string kWaiting = "orvo-foundation: waiting for the secure store to answer";
    // --verbose stands first in both rows, which makes args[2] the subcommand, check or set, in
    // the failure text.
    for (const auto& [args, input] :
         {std::pair{std::vector<std::string>{"--verbose", "credential", "check", kToken},
                    std::string()},
          std::pair{std::vector<std::string>{"--verbose", "credential", "set", kToken},
                    std::string("newer")}})
    {
        const ToolResult r = RunTool(args, {}, input);
        EXPECT_EQ(r.status, 1) << args[2] << ": " << r.err;
        // Exactly one notice is expected, not at least one: a command that asked the store again
        // after the first wait would hold the user up twice.
        EXPECT_EQ(orvo::test::Occurrences(r.err, kWaiting), 1u) << r.err;
        // One report of the store's bound (--verbose shows each), and the failure that names it.
        EXPECT_EQ(orvo::test::Occurrences(r.err, "report: failed check \"secure store available\""),
                  1u)
            << r.err;
        EXPECT_NE(r.err.find("the secure store cannot be reached"), std::string::npos) << r.err;
        ExpectNotShown(r, "s3cret");
    }
    // Declaring a name does not count as touching the credential, so this list must succeed
    // without the notice although the store is still frozen.
    const ToolResult list = RunTool({"prefs", "list", "--credential-name", kToken});
    EXPECT_EQ(list.status, 0) << list.err;
    EXPECT_EQ(list.err.find(kWaiting), std::string::npos) << list.err;
}

TEST_F(ToolCredential, BadInputIsRefusedBeforeAnythingIsStored)
{
    struct Case
    {
        const char* what;
        std::vector<std::string> args;
        std::string input;
        int status;
        const char* message;
    };
    // Status 1 is for a value that was read and then refused; status 2 is for a bad or missing
    // name and for an empty value. The last row shows the order of the steps: the final line break
    // is dropped first, so "\n" leaves nothing and counts as empty.
    const Case kCases[] = {
        {"value not UTF-8", {"credential", "set", kToken}, "bad\xFF", 1, "not UTF-8 text"},
        {"value too long",
         {"credential", "set", kToken},
         std::string(70000, 'x'),
         1,
         "longer than"},
        {"NAME not UTF-8", {"credential", "check", "bad\xFF"}, "", 2, "NAME is not valid UTF-8"},
        {"declared name not UTF-8",
         {"credential", "check", kToken, "--credential-name", "bad\xFF"},
         "",
         2,
         "UTF-8"},
        {"no NAME", {"credential", "set"}, "v", 2, "NAME"},
        {"empty NAME", {"credential", "set", ""}, "v", 2, "NAME must not be empty"},
        {"blank NAME", {"credential", "check", " "}, "", 2, "NAME must not be empty"},
        {"empty value",
         {"credential", "set", kToken},
         "",
         2,
         "the value on standard input is empty"},
        {"only a line break", {"credential", "set", kToken}, "\n", 2, "is empty"},
    };
    for (const auto& c : kCases)
    {
        SCOPED_TRACE(c.what);
        const ToolResult r = RunTool(c.args, {}, c.input);
        EXPECT_EQ(r.status, c.status) << r.err;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        // Asks for all entries of the service, not for kToken, so an entry stored under a
        // different name would be noticed too. No row may store anything, so this holds after each
        // one.
        EXPECT_TRUE(orvo::test::KeyringEntries(Orvo::foundation::kCredentialServiceName).empty());
    }
}

TEST_F(ToolCredential, ValueTypedOnATerminalIsNotEchoed)
{
    // forkpty gives the child a terminal of its own as standard input, output and error, and
    // master is the other end: bytes written there arrive as typed keys, and what the terminal
    // shows, echo included, is read back. A pipe echoes nothing, so it could not show that echo is
    // off.
    int master = -1;
    const pid_t child = forkpty(&master, nullptr, nullptr, nullptr);
    ASSERT_GE(child, 0);
    if (child == 0)
    {
        execl(orvo::test::kTool, orvo::test::kTool, "credential", "set", kToken.c_str(),
              static_cast<char*>(nullptr));
        // Reached only when execl fails. _exit ends the copied test process without running its
        // exit handlers or flushing its buffers a second time, and 127 makes the status check
        // below fail.
        _exit(127);
    }
    // Everything the terminal shows, read with a bound on every wait.
    std::string screen;
    // Adds to screen until it holds inText, for ten seconds at most. poll gives up after 100 ms,
    // so the deadline is looked at even when nothing arrives. Success is not reported: callers
    // must inspect screen themselves.
    const auto readUntil = [&](const std::string& inText)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (screen.find(inText) == std::string::npos &&
               std::chrono::steady_clock::now() < deadline)
        {
            pollfd p{master, POLLIN, 0};
            if (poll(&p, 1, 100) <= 0)
                continue;
            char buffer[256];
            const ssize_t n = read(master, buffer, sizeof buffer);
            // On Linux, reading the master fails once the child's side is closed, so a tool that
            // ends early stops the loop here instead of using up the ten seconds.
            if (n <= 0)
                return;
            screen.append(buffer, static_cast<std::size_t>(n));
        }
    };
    // The prompt is awaited before anything is typed: text sent while the terminal still echoes
    // would appear on screen and fail the search at the end.
    readUntil("then Enter");
    ASSERT_NE(screen.find("type the value of CloudToken"), std::string::npos) << screen;
    const std::string typed = "typed-s3cret\n";
    ASSERT_EQ(write(master, typed.data(), typed.size()), static_cast<ssize_t>(typed.size()));
    readUntil("stored for no user");

    int status = 0;
    bool ended = false;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // waitpid with WNOHANG returns 0 while the child runs, so ended becomes true only once the
    // child has been reaped and status is valid.
    while (!(ended = waitpid(child, &status, WNOHANG) == child) &&
           std::chrono::steady_clock::now() < deadline)
        usleep(10000);
    if (!ended)
    {
        // The blocking wait after SIGKILL reaps the child, so a hung tool leaves no zombie. ended
        // stays false, and the test fails below.
        kill(child, SIGKILL);
        waitpid(child, &status, 0);
    }
    close(master);
    EXPECT_TRUE(ended && WIFEXITED(status) && WEXITSTATUS(status) == 0) << screen;
    EXPECT_NE(screen.find("CloudToken: stored for no user"), std::string::npos) << screen;
    EXPECT_EQ(screen.find("typed-s3cret"), std::string::npos) << screen;
    EXPECT_EQ(Stored(kToken), "typed-s3cret");
}

// Every orvo-foundation command the README shows, run in its order in a fresh home (after a
// queue run, as the README's main job makes one): each exits 0.
TEST_F(ToolCredential, TheReadmesExamplesRunAsTheReadmeSays)
{
    const std::string readme = orvo::test::ReadFileBytes(ORVO_TEST_SOURCE_DIR "/README.md");
    std::vector<std::string> commands;
    std::istringstream lines(readme);
    for (std::string line; std::getline(lines, line);)
    {
        // Takes the lines indented by four spaces, as Markdown writes code blocks, that call the
        // tool by name, and passes over those that mention scripts/.
        if (line.rfind("    ", 0) != 0 || line.find("orvo-foundation ") == std::string::npos ||
            line.find("scripts/") != std::string::npos)
            continue;
        commands.push_back(line.substr(line.find_first_not_of(' ')));
    }
    // Keeps the test from passing empty: if the README's layout changed and no line matched, the
    // loop below would run nothing and succeed.
    ASSERT_GE(commands.size(), 10u);
    const auto dir = orvo::test::MakeTempDir("readme");
    orvo::test::WriteFileBytes(dir / "a.mov", "a");
    orvo::test::WriteFileBytes(dir / "b.mov", "b");
    ASSERT_EQ(RunTool({"queue", "--quiet"}).status, 0);
    // A shell function named orvo-foundation stands in front of the built tool, so each README
    // line runs unedited, and "$@" hands its arguments on unsplit. The && chain stops at the first
    // failing step, whose status is the one checked.
    for (const std::string& command : commands)
    {
        // The tool as built; "$TOKEN" is the README's stand-in for a real token.
        const std::string script =
            "cd " + orvo::test::Quote(dir.string()) + " && orvo-foundation() { " +
            orvo::test::Quote(orvo::test::kTool) + " \"$@\"; } && TOKEN=t0ken && " + command +
            " >/dev/null 2>" + orvo::test::Quote((dir / "err").string());
        // std::system uses sh, where a hyphen in a function name is not portable, so the script
        // goes to bash, quoted once more to arrive as one argument. An end by signal counts as -1,
        // a failure.
        const int status = std::system(("bash -c " + orvo::test::Quote(script)).c_str());
        EXPECT_EQ(WIFEXITED(status) ? WEXITSTATUS(status) : -1, 0)
            << command << ": " << orvo::test::ReadFileBytes(dir / "err");
    }
}

// ---- The value's protections

TEST_F(ToolCredential, NoCommandTakesOrRepeatsAValueFromTheCommandLine)
{
    // The first row tries prefs set on a name declared as a credential, the others put the value
    // behind NAME. All must end as wrong usage and point to credential set.
    const std::vector<std::vector<std::string>> kCases = {
        {"--credential-name", kToken, "prefs", "set", "--new", kToken, "string", "typed-in-the-clear"},
        {"credential", "set", kToken, "typed-in-the-clear"},
        {"credential", "set", kToken, "typed-in-the-clear", "and-more"},
    };
    for (const auto& args : kCases)
    {
        SCOPED_TRACE(::testing::PrintToString(args));
        const ToolResult r = RunTool(args, {}, "");
        EXPECT_EQ(r.status, 2) << r.err;
        ExpectNotShown(r, "typed-in-the-clear");
        EXPECT_NE(r.err.find("credential set"), std::string::npos) << r.err;
    }
    // Stricter than looking for the key: a refused command must not even create the file.
    EXPECT_FALSE(std::filesystem::exists(PrefsFile())) << "nothing was stored anywhere";
}

// While the value is in memory the process cannot be dumped: a crash leaves no core file that
// holds it, and no process of the same account may attach to it. ORVO_TEST_DUMPABLE=1 switches
// the protection off, which shows that the same crash would otherwise leave the value in a
// core file.
TEST_F(ToolCredential, ACrashWhileTheValueIsReadLeavesItInNoCoreFile)
{
    constexpr uid_t kNobody = 65534;
    // Root is needed to change accounts. Tool and attaching process then both run as kNobody,
    // because root itself could attach in spite of the protection and the attempt would show
    // nothing.
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root, to run the tool as an account another process of it attaches to";
    const std::filesystem::path folder = orvo::test::MakeTempDir("core");
    // The tool runs as kNobody with this folder as its working directory, so that account needs
    // the right to write a core file here, and to pass through the test's home.
    std::filesystem::permissions(folder, std::filesystem::perms::all);
    std::filesystem::permissions(orvo::test::TestHome(), std::filesystem::perms::others_exec,
                                 std::filesystem::perm_options::add);
    const std::string secret = "value-that-must-not-be-dumped-4f1c";
    // The protected pass comes first, so a skip in the second, on a machine that writes no core
    // file here, cannot keep it from running.
    for (const bool protectionOn : {true, false})
    {
        SCOPED_TRACE(protectionOn ? "protected" : "protection switched off");
        // Removes what the pass before left, so that a core file found later belongs to this pass.
        for (const auto& entry : std::filesystem::directory_iterator(folder))
            std::filesystem::remove(entry.path());
        int input[2];
        ASSERT_EQ(pipe(input), 0);
        const pid_t tool = fork();
        ASSERT_GE(tool, 0);
        if (tool == 0)
        {
            dup2(input[0], STDIN_FILENO);
            close(input[1]);
            // Set while still root, since raising the hard limit takes privilege. With a limit of
            // 0 no core file would be written, whatever the protection does.
            const rlimit unlimited{RLIM_INFINITY, RLIM_INFINITY};
            setrlimit(RLIMIT_CORE, &unlimited);
            // The group changes before the user: once setuid has given up root, setgid would be
            // refused.
            if (chdir(folder.c_str()) != 0 || setgid(kNobody) != 0 || setuid(kNobody) != 0)
                _exit(120);
            if (!protectionOn)
                setenv("ORVO_TEST_DUMPABLE", "1", 1);
            // A tool built with AddressSanitizer would take the SIGSEGV as its own crash and
            // abort; it is to die of the signal, as any other build does. (Such a tool also
            // writes no core file, so there only the protected half is shown.)
            const char* asan = std::getenv("ASAN_OPTIONS");
            setenv("ASAN_OPTIONS",
                   (std::string(asan != nullptr ? asan : "") + ":handle_segv=0").c_str(), 1);
            execl(orvo::test::kTool, orvo::test::kTool, "credential", "set", kToken.c_str(), nullptr);
            _exit(121);
        }
        close(input[0]);
        // The value is read, and the tool waits for the rest of standard input.
        ASSERT_EQ(write(input[1], secret.data(), secret.size()), static_cast<ssize_t>(secret.size()));
        // input[1] stays open, so the tool meets no end of input and keeps waiting with the value
        // in memory. Nothing tells the test when the tool has read it; half a second is allowed
        // for starting and reading.
        std::this_thread::sleep_for(std::chrono::milliseconds(500));

        // The attempt runs in a further child that takes on the tool's account. Its exit code
        // tells the cases apart: 0 attached, 1 refused, 3 the account could not be changed.
        const int attached = orvo::test::ExitCode(orvo::test::WaitChild(orvo::test::StartChild(
            [&]
            {
                if (setgid(kNobody) != 0 || setuid(kNobody) != 0)
                    return 3;
                if (ptrace(PTRACE_ATTACH, tool, nullptr, nullptr) != 0)
                    return 1;
                // An attach stops the tool, and a detach works only on a stopped process, so the
                // stop has to be waited for first. The detach lets the tool run on.
                waitpid(tool, nullptr, 0);
                ptrace(PTRACE_DETACH, tool, nullptr, nullptr);
                return 0;
            })));
        EXPECT_EQ(attached, protectionOn ? 1 : 0) << "1: the attach was refused";

        kill(tool, SIGSEGV);
        int status = 0;
        ASSERT_EQ(waitpid(tool, &status, 0), tool);
        // Closed only after the tool is dead: an earlier close would end its input and let it
        // store the value and exit before the signal came.
        close(input[1]);
        // A normal exit, such as 120 or 121 from the child's setup, would mean the tool did not
        // die with the value in memory, and the search below would prove nothing.
        ASSERT_TRUE(WIFSIGNALED(status));
        EXPECT_EQ(WTERMSIG(status), SIGSEGV);

        // Every file in the folder is searched, whatever its name, because the system's settings
        // decide how a core file is called.
        bool coreHolds = false;
        for (const auto& entry : std::filesystem::directory_iterator(folder))
            coreHolds = coreHolds || orvo::test::ReadFileBytes(entry.path()).find(secret) !=
                                         std::string::npos;
        if (protectionOn)
            EXPECT_FALSE(coreHolds) << "a core file holds the value";
        else if (!WCOREDUMP(status))
            GTEST_SKIP() << "this machine writes no core file where the test can find it";
        else
            EXPECT_TRUE(coreHolds) << "without the protection the core file holds the value";
    }
}
