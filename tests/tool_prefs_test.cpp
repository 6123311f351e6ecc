// The tool and the preference file: every change goes through the store's merging save, the
// tool says what that save did, and it says what the store's load found at the file's path.
// The built program is run as a user runs it, in the test's own HOME.
#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include "ChildProcess.h"
#include "OrvoAppFoundation.h"
#include "OrvoVersion.h"
#include "Preferences.h"
#include "TestSupport.h"
#include "ToolSupport.h"
#include "vyrcore/proplist.h"

namespace fs = std::filesystem;
namespace fdn = Orvo::foundation;
using nlohmann::json;
using orvo::test::RunTool;
using orvo::test::ToolResult;

namespace
{
fs::path PrefsFolder()
{
    return orvo::test::TestHome() / "Documents/Corvane/Orvo Encoder/15.0";
}

fs::path PrefsFile()
{
    return PrefsFolder() / "OrvoPrefs.xml";
}

// The "Orvo" list of the preference file, read as any reader of property lists reads it.
vyrcore::proplist::PropList FileOrvoList()
{
    vyrcore::proplist::PropList root;
    vyrcore::proplist::utils::LoadPropList(orvo::test::U16(PrefsFile().string()), root, true);
    const vyrcore::proplist::PropList* orvo = root.GetSubList("Orvo");
    return orvo != nullptr ? *orvo : vyrcore::proplist::PropList();
}

// Runs inArgs once for each i of [0, inCount) in a child process; the child's exit code is the
// number of runs that failed (at most 100).
pid_t StartLoop(int inCount,
                const std::function<std::vector<std::vector<std::string>>(int)>& inRuns)
{
    return orvo::test::StartChild(
        [=]
        {
            int failed = 0;
            for (int i = 0; i < inCount; ++i)
                for (const auto& args : inRuns(i))
                    failed += RunTool(args).status == 0 ? 0 : 1;
            return failed > 100 ? 100 : failed;
        });
}

// ---- three writers and a fourth process, all on one preference file

struct BesideCase
{
    const char* name;
    int steps; // of each writer and of the fourth process
    // What the fourth process runs at step i, beside the writers.
    std::vector<std::vector<std::string>> (*runs)(int i);
    // Checks the file's "Orvo" list after the last step of the fourth process.
    void (*check)(const vyrcore::proplist::PropList& inOrvo, int inSteps);
};

// Under a sanitizer every run of the tool costs several times as much: fewer steps there,
// where memory errors are looked for, not lost keys.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr int kStepDivisor = 5;
#else
constexpr int kStepDivisor = 1;
#endif

void PrintTo(const BesideCase& inCase, std::ostream* outStream)
{
    *outStream << inCase.name;
}

class ToolBesideWriters : public ::testing::TestWithParam<BesideCase>
{
};

TEST_P(ToolBesideWriters, KeepsEveryKeyTheWritersSet)
{
    const BesideCase& c = GetParam();
    const int steps = c.steps / kStepDivisor;
    // The file exists before the processes start, as it does in daily use.
    ASSERT_EQ(RunTool({"prefs", "set", "IdleTime", "double", "3"}).status, 0);
    std::vector<pid_t> writers;
    for (int n = 1; n <= 3; ++n)
        writers.push_back(StartLoop(steps,
                                    [n](int i) -> std::vector<std::vector<std::string>>
                                    {
                                        return {{"prefs", "set", "--new",
                                                 "B" + std::to_string(n) + "_" + std::to_string(i),
                                                 "uint", std::to_string(i)}};
                                    }));
    const pid_t beside = StartLoop(steps, c.runs);
    for (const pid_t writer : writers)
        EXPECT_EQ(orvo::test::ExitCode(orvo::test::WaitChild(writer, std::chrono::minutes(3))), 0)
            << "every set of a writer succeeds";
    EXPECT_EQ(orvo::test::ExitCode(orvo::test::WaitChild(beside, std::chrono::minutes(3))), 0)
        << "every run of the fourth process succeeds";

    const vyrcore::proplist::PropList orvo = FileOrvoList();
    int missing = 0;
    for (int n = 1; n <= 3; ++n)
        for (int i = 0; i < steps; ++i)
        {
            std::uint32_t value = 0;
            const std::string key = "B" + std::to_string(n) + "_" + std::to_string(i);
            if (!orvo.GetValue(key, value) || value != static_cast<std::uint32_t>(i))
                ++missing;
        }
    EXPECT_EQ(missing, 0) << "of " << 3 * steps << " keys";
    c.check(orvo, steps);
}

INSTANTIATE_TEST_SUITE_P(
    Tool, ToolBesideWriters,
    ::testing::Values(
        BesideCase{"SetThenUnset", 300,
                   [](int i) -> std::vector<std::vector<std::string>>
                   {
                       const std::string key = "A_" + std::to_string(i);
                       return {{"prefs", "set", "--new", key, "uint", std::to_string(i)},
                               {"prefs", "unset", key}};
                   },
                   [](const vyrcore::proplist::PropList& inOrvo, int)
                   {
                       for (const auto& key : inOrvo.Keys())
                           EXPECT_NE(key.rfind("A_", 0), 0u) << key << " was removed";
                   }},
        BesideCase{"WindowSet", 100,
                   [](int i) -> std::vector<std::vector<std::string>> {
                       return {{"window", "set", "main", std::to_string(i), "0", "800", "600"}};
                   },
                   [](const vyrcore::proplist::PropList& inOrvo, int inSteps)
                   {
                       const vyrcore::proplist::PropList* window = inOrvo.GetSubList("WindowPos");
                       ASSERT_NE(window, nullptr);
                       int left = -1;
                       EXPECT_TRUE(window->GetValue("Left", left));
                       EXPECT_EQ(left, inSteps - 1);
                   }},
        BesideCase{"CaptionsSet", 100,
                   [](int i) -> std::vector<std::vector<std::string>> {
                       return {{"captions", "set", i % 2 == 0 ? "false" : "true"}};
                   },
                   [](const vyrcore::proplist::PropList& inOrvo, int inSteps)
                   {
                       bool include = false;
                       EXPECT_TRUE(inOrvo.GetValue("IncludeCaptionsOnImport", include));
                       EXPECT_EQ(include, (inSteps - 1) % 2 != 0);
                   }}),
    [](const ::testing::TestParamInfo<BesideCase>& inInfo) { return inInfo.param.name; });

// ---- what stands at the preference file's path

constexpr uid_t kNobody = 65534;

// What the library's load finds at the path, asked in a child of its own (as an unprivileged
// user when inAsNobody): the outcome's number, or 9 when the child could not ask.
int LibraryReadOutcome(bool inAsNobody)
{
    return orvo::test::ExitCode(orvo::test::WaitChild(orvo::test::StartChild(
        [=]
        {
            if (inAsNobody && geteuid() == 0 && (setgid(kNobody) != 0 || setuid(kNobody) != 0))
                return 9;
            fdn::CPreferences::SetReadOnly(true);
            fdn::InitVYRCore();
            return static_cast<int>(fdn::CPreferences::GetInstance()->GetPrefsReadReport().outcome);
        })));
}

// The tool run to its end with inInChild run in its process just before it starts.
ToolResult RunToolAfter(const std::function<int()>& inInChild,
                        const std::vector<std::string>& inArgs)
{
    const fs::path dir = orvo::test::MakeTempDir("tool-after");
    const pid_t child = orvo::test::StartTool(inArgs, dir / "out", dir / "err", inInChild);
    ToolResult result;
    result.status = orvo::test::ExitCode(orvo::test::WaitChild(child));
    result.out = orvo::test::ReadFileBytes(dir / "out");
    result.err = orvo::test::ReadFileBytes(dir / "err");
    fs::remove_all(dir);
    return result;
}

// The tool run as RunTool does, as an unprivileged user when inAsNobody.
ToolResult RunToolAs(bool inAsNobody, const std::vector<std::string>& inArgs)
{
    if (!inAsNobody || geteuid() != 0)
        return RunTool(inArgs);
    return RunToolAfter([] { return setgid(kNobody) != 0 || setuid(kNobody) != 0 ? 120 : 0; },
                        inArgs);
}

TEST(Tool, SaysWhatTheStoreFoundAtThePreferenceFilesPath)
{
    using Outcome = fdn::CPreferences::ReadOutcome;
    struct Case
    {
        const char* what;
        std::function<void(const fs::path&)> make;
        Outcome outcome;
        bool asNobody = false; // root reads every file
    };
    const std::string whole = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">"
                              "<dict><key>Orvo</key><dict><key>WarnOnRemove</key><false/>"
                              "</dict></dict></plist>\n";
    const Case kCases[] = {
        {"nothing", [](const fs::path&) {}, Outcome::kNoFile},
        {"a folder", [](const fs::path& inPath) { fs::create_directories(inPath / "x"); },
         Outcome::kNoFile},
        {"a dangling link",
         [](const fs::path& inPath) { fs::create_symlink(inPath.parent_path() / "gone", inPath); },
         Outcome::kNoFile},
        {"a link loop", [](const fs::path& inPath) { fs::create_symlink(inPath, inPath); },
         Outcome::kNoFile},
        {"a link to a name too long for any file",
         [](const fs::path& inPath) { fs::create_symlink("/" + std::string(300, 'n'), inPath); },
         Outcome::kNoFile},
        {"an unreadable file",
         [&](const fs::path& inPath)
         {
             orvo::test::WriteFileBytes(inPath, whole);
             fs::permissions(inPath, fs::perms::none);
         },
         Outcome::kDamaged, true},
        {"bad XML",
         [](const fs::path& inPath)
         { orvo::test::WriteFileBytes(inPath, "<plist><dict><key>Orvo</key>"); },
         Outcome::kDamaged},
        {"a whole file", [&](const fs::path& inPath) { orvo::test::WriteFileBytes(inPath, whole); },
         Outcome::kRead},
    };
    const char* const kWords[] = {"none", "read", "damaged"};
    for (const Case& c : kCases)
    {
        SCOPED_TRACE(c.what);
        fs::remove_all(PrefsFolder());
        fs::create_directories(PrefsFolder());
        if (c.asNobody && geteuid() == 0)
            for (fs::path folder = PrefsFolder(); folder != orvo::test::TestHome().parent_path();
                 folder = folder.parent_path())
                fs::permissions(folder, fs::perms::others_exec, fs::perm_options::add);
        c.make(PrefsFile());

        const int library = LibraryReadOutcome(c.asNobody);
        ASSERT_EQ(library, static_cast<int>(c.outcome));
        const ToolResult path = RunToolAs(c.asNobody, {"prefs", "path", "--json"});
        ASSERT_EQ(path.status, 0) << path.err;
        EXPECT_EQ(json::parse(path.out)["preferencesFileRead"], kWords[library]);
        // Only a damaged file is said to be damaged, with where the application keeps it; a
        // path that holds no file is no error and reads as the defaults.
        const ToolResult get = RunToolAs(c.asNobody, {"prefs", "get", "WarnOnRemove", "--json"});
        ASSERT_EQ(get.status, 0) << get.err;
        const bool damaged = c.outcome == Outcome::kDamaged;
        EXPECT_EQ(get.err.find("the preference file " + PrefsFile().string() + " is damaged (") !=
                      std::string::npos,
                  damaged)
            << get.err;
        EXPECT_EQ(get.err.find(PrefsFile().string() + ".bad when it next saves") !=
                      std::string::npos,
                  damaged)
            << get.err;
        if (!damaged)
        {
            EXPECT_EQ(get.err, "");
        }
        EXPECT_EQ(json::parse(get.out)["value"], c.outcome != Outcome::kRead);
    }
}

// ---- what a save did, in the tool's words

TEST(Tool, SaysWhatEachSaveDid)
{
    const std::string file = PrefsFile().string();
    // The default on a fresh home: nothing needs saving, so nothing is written.
    const ToolResult fresh = RunTool({"prefs", "set", "IncrementOutputFilePath", "true"});
    EXPECT_EQ(fresh.status, 0) << fresh.err;
    EXPECT_EQ(fresh.out, "IncrementOutputFilePath = true (unchanged in " + file + ")\n");
    EXPECT_FALSE(fs::exists(PrefsFile()));

    const fs::path imported = orvo::test::TestHome() / "imported.plist";
    orvo::test::WriteFileBytes(imported, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                                         "<plist version=\"1.0\"><dict><key>Orvo</key><dict>"
                                         "<key>WarnOnRemove</key><false/></dict></dict></plist>\n");
    struct Case
    {
        std::vector<std::string> args;
        bool saved;
        std::string text; // how the line of output ends
    };
    const Case kCases[] = {
        {{"prefs", "set", "IdleTime", "7.5"}, true, " (saved in " + file + ")"},
        {{"prefs", "set", "IdleTime", "7.5"}, false, " (unchanged in " + file + ")"},
        {{"prefs", "reset", "IdleTime"}, true, " (default) (saved in " + file + ")"},
        {{"prefs", "reset", "IdleTime"}, false, " (default) (unchanged in " + file + ")"},
        {{"prefs", "import", imported.string()}, true, " (saved in " + file + ")"},
        {{"prefs", "import", imported.string()}, false, " (unchanged in " + file + ")"},
        {{"prefs", "set", "--new", "Custom", "uint", "1"}, true, " (saved in " + file + ")"},
        {{"prefs", "unset", "Custom"}, true, "removed Custom from " + file},
        {{"window", "set", "main", "1", "2", "3", "4"}, true, " (saved in " + file + ")"},
        {{"window", "set", "main", "1", "2", "3", "4"}, false, " (unchanged in " + file + ")"},
        {{"captions", "set", "false"}, true, " (saved in " + file + ")"},
        {{"captions", "set", "false"}, false, " (unchanged in " + file + ")"},
    };
    for (const Case& c : kCases)
    {
        SCOPED_TRACE(c.args[0] + " " + c.args[1] + " " + c.args[2]);
        struct stat before = {};
        stat(PrefsFile().c_str(), &before);
        const ToolResult text = RunTool(c.args);
        ASSERT_EQ(text.status, 0) << text.err;
        EXPECT_NE(text.out.find(c.text + "\n"), std::string::npos) << text.out;
        struct stat after = {};
        ASSERT_EQ(stat(PrefsFile().c_str(), &after), 0);
        // Unchanged means untouched: the same file, not a copy of it written again.
        EXPECT_EQ(after.st_ino == before.st_ino && after.st_mtim.tv_nsec == before.st_mtim.tv_nsec,
                  !c.saved);
    }
    std::vector<std::string> json = std::rbegin(kCases)->args; // unchanged again
    json.push_back("--json");
    EXPECT_EQ(nlohmann::json::parse(RunTool(json).out)["saved"], false);

    // A failed save says why, and the file's path stays a folder.
    fs::remove(PrefsFile());
    fs::create_directories(PrefsFile() / "blocker");
    for (const auto& args : {std::vector<std::string>{"prefs", "set", "IdleTime", "9"},
                             {"window", "set", "main", "5", "6", "7", "8"},
                             {"captions", "set", "true"}})
    {
        const ToolResult failed = RunTool(args);
        EXPECT_EQ(failed.status, 1) << args[0];
        EXPECT_NE(failed.err.find(" did not reach " + file + ": Is a directory\n"),
                  std::string::npos)
            << failed.err;
        EXPECT_EQ(failed.out, "");
    }
    EXPECT_TRUE(fs::is_directory(PrefsFile() / "blocker"));

    // The same words from the user's save, whose file is the settings file.
    const fs::path settings = PrefsFolder() / "OrvoNuvoprefs";
    fs::remove_all(settings);
    fs::create_directories(settings / "blocker");
    const ToolResult user = RunTool({"user", "set", "alice"});
    EXPECT_EQ(user.status, 1);
    EXPECT_NE(
        user.err.find("the current user did not reach " + settings.string() + ": Is a directory\n"),
        std::string::npos)
        << user.err;
    EXPECT_EQ(user.out, "");
}

// A save that fails over a file the store read (here: the file is larger than the process may
// write) says why, and leaves that file as it was, with no temporary file beside it.
TEST(Tool, AFailedSaveOverTheFileLeavesItAsItWas)
{
    const std::string file = PrefsFile().string();
    const ToolResult filler =
        RunTool({"prefs", "set", "--new", "Filler", "string", std::string(8192, 'f')});
    ASSERT_EQ(filler.status, 0) << filler.err;
    ASSERT_EQ(RunTool({"prefs", "set", "IdleTime", "7.5"}).status, 0);
    ASSERT_EQ(RunTool({"prefs", "set", "--new", "Custom", "uint", "1"}).status, 0);
    const fs::path imported = orvo::test::TestHome() / "imported.plist";
    ASSERT_EQ(RunTool({"prefs", "export", imported.string()}).status, 0);
    ASSERT_EQ(RunTool({"prefs", "set", "WarnOnRemove", "false"}).status, 0);
    const std::string before = orvo::test::ReadFileBytes(PrefsFile());
    const auto entries = [] { return std::distance(fs::directory_iterator(PrefsFolder()), {}); };
    const auto folderEntries = entries();

    const std::pair<std::vector<std::string>, std::string> kChanges[] = {
        {{"prefs", "set", "IdleTime", "9"}, "the new value of 'IdleTime'"},
        {{"prefs", "unset", "Custom"}, "the removal of 'Custom'"},
        {{"prefs", "reset", "IdleTime"}, "the default of 'IdleTime'"},
        {{"prefs", "import", imported.string()}, "the imported preferences"},
        {{"window", "set", "main", "5", "6", "7", "8"}, "the rectangle of the main window"},
        {{"captions", "set", "false"}, "the new value of IncludeCaptionsOnImport"},
    };
    for (const auto& [args, what] : kChanges)
    {
        SCOPED_TRACE(args[0] + " " + args[1]);
        // Files of up to 4 KiB: the output and its error, not the preference file.
        const ToolResult r = RunToolAfter(
            []
            {
                const rlimit limit{4096, 4096};
                return signal(SIGXFSZ, SIG_IGN) == SIG_ERR || setrlimit(RLIMIT_FSIZE, &limit) != 0
                           ? 120
                           : 0;
            },
            args);
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err,
                  "orvo-foundation: " + what + " did not reach " + file + ": File too large\n");
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(orvo::test::ReadFileBytes(PrefsFile()), before);
        EXPECT_EQ(entries(), folderEntries);
    }
}
} // namespace
