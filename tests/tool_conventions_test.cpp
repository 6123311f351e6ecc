// The tool as users of other settings tools expect it: each value says where it comes from
// (set, default, ignored and why), one key goes back to its default, a whole reset says what
// it deletes, and a usage log that is no regular file is refused at once.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include <sys/stat.h>

#include <nlohmann/json.hpp>

#include "PrefsSupport.h"
#include "TestSupport.h"
#include "ToolSupport.h"

namespace
{
namespace fs = std::filesystem;
using nlohmann::json;
using orvo::test::RunTool;

// Runs the tool with --json added and returns what it printed, parsed; no output gives a JSON
// null. A wrong exit status is recorded but does not stop the case, and output that is not JSON
// throws, which fails it. inArgs needs at least one word, because the failure message prints the
// first two after --json is appended.
json RunJson(std::vector<std::string> inArgs, int inStatus = 0)
{
    inArgs.push_back("--json");
    const orvo::test::ToolResult r = RunTool(inArgs);
    EXPECT_EQ(r.status, inStatus) << inArgs[0] << " " << inArgs[1] << ": " << r.err;
    return r.out.empty() ? json() : json::parse(r.out);
}

TEST(ToolConventions, EveryValueSaysWhereItComesFrom)
{
    // A fresh home: every value is the default, also after a save wrote the defaults out.
    EXPECT_EQ(RunJson({"prefs", "get", "IdleTime"})["source"], "default");
    // The first save also writes the defaults of other keys into the file, so the checks below
    // tell a value the user set from one that merely stands in the file.
    RunJson({"prefs", "set", "IdleTime", "3"});
    const json listed = RunJson({"prefs", "list"})["preferences"];
    // Compares the whole object, so a value that was set must carry no further field such as a
    // reason.
    EXPECT_EQ(listed["IdleTime"], (json{{"type", "double"}, {"value", 3.0}, {"source", "set"}}));
    EXPECT_EQ(listed["IncrementOutputFilePath"]["source"], "default");
    EXPECT_EQ(listed["StartWhenIdle"]["source"], "default");

    // Removed while its switch stays: the store has no value, and list and get still answer.
    RunJson({"prefs", "unset", "IdleTime"});
    // StartWhenIdle is still in the file and only its time is gone. The entry must stay in the
    // list, with the default 2.0 and a reason.
    const json gone = RunJson({"prefs", "list"})["preferences"]["IdleTime"];
    EXPECT_EQ(gone["source"], "default");
    EXPECT_EQ(gone["value"], 2.0);
    EXPECT_TRUE(gone.contains("reason"));
    const orvo::test::ToolResult get = RunTool({"prefs", "get", "IdleTime"});
    EXPECT_EQ(get.status, 0) << get.err;
    // The spelling hint belongs to unknown names; a known key without a stored value must not be
    // taken for a typing error.
    EXPECT_EQ(get.err.find("did you mean 'IdleTime'"), std::string::npos) << get.err;

    // Its switch removed: the file's 5.0 is not used, and the tool says why.
    RunJson({"prefs", "set", "IdleTime", "5"});
    // Removing the switch succeeds, and the consequence for IdleTime is told on standard error,
    // not through the exit status.
    const orvo::test::ToolResult unset = RunTool({"prefs", "unset", "StartWhenIdle"});
    EXPECT_EQ(unset.status, 0) << unset.err;
    EXPECT_NE(unset.err.find("IdleTime goes with StartWhenIdle: without it the application reads "
                             "IdleTime as 2.0 (the default) from the next start on, and the "
                             "file's 5.0 is replaced then"),
              std::string::npos)
        << unset.err;
    // Two numbers are in play: value is what the application will read, 2.0, and ignoredFileValue
    // is what the file still holds, 5.0.
    const json ignored = RunJson({"prefs", "get", "IdleTime"});
    EXPECT_EQ(ignored["source"], "ignored");
    EXPECT_EQ(ignored["value"], 2.0);
    EXPECT_EQ(ignored["ignoredFileValue"], (json{{"type", "double"}, {"value", 5.0}}));
    EXPECT_NE(ignored["reason"].get<std::string>().find("switch"), std::string::npos);

    // A key the library reads without a default is "not set", not missing.
    const orvo::test::ToolResult path = RunTool({"prefs", "get", "OutputFilePath"});
    EXPECT_EQ(path.status, 0) << path.err;
    // A known key with nothing to show is a normal answer with status 0, while the misspelt name
    // below ends with status 1.
    EXPECT_EQ(path.out, "OutputFilePath is not set\n");
    EXPECT_EQ(RunJson({"prefs", "get", "OutputFilePath"})["type"], "string");
    const orvo::test::ToolResult typo = RunTool({"prefs", "get", "IdleTme"});
    EXPECT_EQ(typo.status, 1);
    EXPECT_NE(typo.err.find("(did you mean 'IdleTime'?)"), std::string::npos) << typo.err;
}

TEST(ToolConventions, AValueOfAnotherTypeIsIgnoredAndSaidSo)
{
    // Written straight to the file, because the tool itself refuses a value of the wrong type.
    orvo::test::WriteFile(orvo::test::PrefsFile(),
                          orvo::test::OrvoFile("<key>XMPExportOptions</key><string>ten</string>"));
    // The first row spells out its type because the element type of the list is deduced from it;
    // bare braces in both rows would not compile.
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"prefs", "list"}, {"prefs", "get", "XMPExportOptions"}})
    {
        json seen = RunJson(args);
        // list puts the entries under "preferences" by key, whereas get returns the entry itself;
        // after this step both have the same shape.
        if (args[1] == "list")
            seen = seen["preferences"]["XMPExportOptions"];
        EXPECT_EQ(seen["source"], "ignored") << args[1];
        // 10 is the default of this key, used in place of the string "ten".
        EXPECT_EQ(seen["value"], 10) << args[1];
        EXPECT_EQ(seen["reason"], "the file holds a string, and 'XMPExportOptions' holds a uint");
    }
    const orvo::test::ToolResult text = RunTool({"prefs", "list"});
    EXPECT_NE(text.out.find("XMPExportOptions (uint) = 10 [ignored: the file's ten is not used, "
                            "the file holds a string, and 'XMPExportOptions' holds a uint]\n"),
              std::string::npos)
        << text.out;
}

TEST(ToolConventions, DescribeTellsTypeDefaultSwitchAndWhatTheLibraryDoesWithAKey)
{
    struct Case
    {
        const char* key;
        // What the tool must report, compared as JSON; a nullptr in the table stands for JSON
        // null, meaning the key has no such thing.
        json type, fallback, switchKey;
        bool read;              // the library reads it itself
        const char* describing; // part of the description
    };
    // One row for each combination that matters: a key tied to a switch, plain keys with a
    // default, one read without a default, one the library keeps and fills in, and one it merely
    // keeps. The inner pairs of name and value turn into a JSON object.
    const Case kCases[] = {
        {"IdleTime", "double", {{"type", "double"}, {"value", 2.0}}, "StartWhenIdle", true,
         "kept only beside StartWhenIdle"},
        {"UseOutputFilePath", "bool", {{"type", "bool"}, {"value", false}}, nullptr, true,
         "Output naming"},
        {"OutputFilePath", "string", nullptr, nullptr, true, "while UseOutputFilePath is true"},
        {"XMPExportOptions", "uint", {{"type", "uint"}, {"value", 10}}, nullptr, true, "mask 3"},
        {"RemoveOnExit", "bool", {{"type", "bool"}, {"value", true}}, nullptr, false,
         "this library only keeps it, and loading fills in its default"},
        {"WarnWMInstalled", nullptr, nullptr, nullptr, false,
         "Read and written by the application; this library only keeps it."},
    };
    for (const auto& c : kCases)
    {
        const json d = RunJson({"prefs", "describe", c.key});
        EXPECT_EQ(d["type"], c.type) << c.key;
        EXPECT_EQ(d["default"], c.fallback) << c.key;
        EXPECT_EQ(d["switch"], c.switchKey) << c.key;
        EXPECT_EQ(d["readByLibrary"], c.read) << c.key;
        EXPECT_NE(d["description"].get<std::string>().find(c.describing), std::string::npos)
            << c.key << ": " << d["description"];
    }
    const orvo::test::ToolResult text = RunTool({"prefs", "describe", "IdleTime"});
    // rfind with position 0 can match only at the very start, so this checks how the text begins
    // and leaves the rest of the description free.
    EXPECT_EQ(text.out.rfind("IdleTime\n  type: double\n  default: 2.0\n  goes with: "
                             "StartWhenIdle\n  The idle start's time",
                             0),
              0u)
        << text.out;
    const orvo::test::ToolResult unknown = RunTool({"prefs", "describe", "IdleTme"});
    EXPECT_EQ(unknown.status, 1);
    EXPECT_NE(unknown.err.find("(did you mean 'IdleTime'?)"), std::string::npos) << unknown.err;
    // This holds only if nothing made the folder earlier, so the case needs a home without
    // preferences.
    EXPECT_FALSE(fs::exists(orvo::test::PrefsDir())) << "describe needs no file and makes none";
}

TEST(ToolConventions, EveryKindOfValueIsShownInFull)
{
    // What other programs may keep in the file: each kind without a typed read of its own.
    orvo::test::WriteFile(
        orvo::test::PrefsFile(),
        orvo::test::OrvoFile("<key>Blob</key><data>\n\tAAEC\n\tAw==\n</data>"
                             "<key>Huge</key><integer>18446744073709551615</integer>"
                             "<key>Recent</key><array><integer>7</integer><string>a.mov</string>"
                             "<array/><dict><key>At</key><date>2021-05-06T07:08:09Z</date></dict>"
                             "</array>"
                             "<key>Since</key><date>2020-01-02T03:04:05Z</date>"));
    const json listed = RunJson({"prefs", "list"})["preferences"];
    // The file splits the base64 text over two indented lines; the tool must join them without the
    // white space.
    EXPECT_EQ(listed["Blob"]["value"], "AAECAw==");
    EXPECT_EQ(listed["Since"]["value"], "2020-01-02T03:04:05Z");
    // The largest unsigned 64-bit number: a detour through a signed integer or a double would
    // change it.
    EXPECT_EQ(listed["Huge"]["value"], 18446744073709551615ull);
    // Elements inside an array or a dict carry their own type, at every depth. An empty array
    // stays an empty array, and a dict is called "list".
    EXPECT_EQ(listed["Recent"]["value"],
              json::parse(R"([{"type":"uint","value":7},{"type":"string","value":"a.mov"},
                              {"type":"array","value":[]},
                              {"type":"list","value":{"At":{"type":"date",
                                                            "value":"2021-05-06T07:08:09Z"}}}])"));
    EXPECT_EQ(RunJson({"prefs", "get", "Recent"})["value"], listed["Recent"]["value"]);
    const orvo::test::ToolResult text = RunTool({"prefs", "list"});
    for (const char* line : {"Blob (data) = AAECAw== [set]\n", "Since (date) = 2020-01-02T03:04:05Z [set]\n",
                             "Huge (integer) = 18446744073709551615 [set]\n"})
        EXPECT_NE(text.out.find(line), std::string::npos) << text.out;
    // A kind the tool had no text for could show up as "null", so the word must not occur anywhere
    // in the output.
    EXPECT_EQ(text.out.find("null"), std::string::npos) << text.out;
}

TEST(ToolConventions, ResetPutsOneDefaultBackOrNamesWhatTheFolderHolds)
{
    RunJson({"prefs", "set", "IdleTime", "3"});
    // Resetting one key reports the default that was put back, and does not touch the rest of the
    // folder or ask for --yes.
    EXPECT_EQ(RunJson({"prefs", "reset", "IdleTime"})["default"],
              (json{{"type", "double"}, {"value", 2.0}}));
    EXPECT_EQ(RunJson({"prefs", "get", "IdleTime"})["source"], "default");

    // A preset the user placed is named before anything is deleted.
    const fs::path preset = orvo::test::PrefsDir() / "Presets" / "Mine.epr";
    orvo::test::WriteFile(preset, "<preset/>");
    // Without --yes the tool refuses with status 1 and lists on standard error what would go. Its
    // standard input is /dev/null here, so no answer can come from there.
    const orvo::test::ToolResult asked = RunTool({"prefs", "reset"});
    EXPECT_EQ(asked.status, 1);
    EXPECT_NE(asked.err.find("\n  Presets/ (1 file)\n"), std::string::npos) << asked.err;
    const json planned = RunJson({"prefs", "reset", "--dry-run"});
    // Two plain strings in braces make a JSON array, not an object. The comparison is exact, so
    // the plan must name these two entries and nothing else, in this order.
    EXPECT_EQ(planned["wouldDelete"], (json{"OrvoPrefs.xml", "Presets/ (1 file)"}));
    // Neither the refused reset nor the dry run may have deleted the preset.
    EXPECT_TRUE(fs::exists(preset));

    // With --yes the whole folder goes, including the preset the user placed in it.
    EXPECT_EQ(RunJson({"prefs", "reset", "--yes"})["deleted"], orvo::test::PrefsDir().string());
    EXPECT_FALSE(fs::exists(orvo::test::PrefsDir()));
    // Repeating the reset is a success with a message, so a script may run it without checking
    // first.
    const orvo::test::ToolResult again = RunTool({"prefs", "reset", "--yes"});
    EXPECT_EQ(again.status, 0);
    EXPECT_EQ(again.out,
              "nothing to delete: " + orvo::test::PrefsDir().string() + " does not exist\n");
}

TEST(ToolConventions, ExportAndImportCarryThePreferencesButNoCredential)
{
    RunJson({"prefs", "set", "IdleTime", "3"});
    // Keys the tool does not know need --new and a type. MyKey stands for an ordinary one, and
    // CloudToken is declared a credential by name at the export.
    RunJson({"prefs", "set", "--new", "MyKey", "string", "mine"});
    RunJson({"prefs", "set", "--new", "CloudToken", "string", "s3cret"});
    // Lies beside the preferences folder, not in it, so the reset further down leaves it alone.
    const fs::path saved = orvo::test::TestHome() / "backup.plist";
    ASSERT_EQ(
        RunTool({"prefs", "export", saved.string(), "--credential-name", "CloudToken"}).status, 0);
    const std::string exported = orvo::test::ReadFileBytes(saved);
    EXPECT_NE(exported.find("<key>IdleTime</key>"), std::string::npos) << exported;
    EXPECT_NE(exported.find("<key>MyKey</key>"), std::string::npos);
    // Looks for the value, not the key: the secret text must not reach the file in any form of
    // entry.
    EXPECT_EQ(exported.find("s3cret"), std::string::npos) << exported;
    // Without a path, and with --json, the export goes to standard output as an object of typed
    // values.
    EXPECT_EQ(RunJson({"prefs", "export"})["MyKey"], (json{{"type", "string"}, {"value", "mine"}}));

    // Empties the store first, so the values read back below can have come only from the imported
    // file.
    RunJson({"prefs", "reset", "--yes"});
    EXPECT_EQ(RunJson({"prefs", "import", saved.string()})["saved"], true);
    EXPECT_EQ(RunJson({"prefs", "get", "IdleTime"})["value"], 3.0);
    EXPECT_EQ(RunJson({"prefs", "get", "MyKey"})["value"], "mine");

    // One entry refused refuses the whole import.
    struct Case
    {
        // The refused entry, placed after a valid MyKey entry in the file.
        std::string body;
        // Further arguments for the import, such as the option that declares a credential.
        std::vector<std::string> more;
        const char* why;
    };
    const Case kCases[] = {
        {"<key>IdleTime</key><string>soon</string>", {}, "'IdleTime' holds a double, not a string"},
        {"<key>CloudToken</key><string>x</string>",
         {"--credential-name", "CloudToken"},
         "'CloudToken' is a credential"},
    };
    for (const auto& c : kCases)
    {
        const fs::path file = orvo::test::TestHome() / "in.plist";
        // MyKey is valid and comes first with a new value, "theirs". An import that applied
        // entries one at a time would have stored it before meeting the bad one.
        orvo::test::WriteFileBytes(
            file, orvo::test::OrvoFile("<key>MyKey</key><string>theirs</string>" + c.body));
        std::vector<std::string> args = {"prefs", "import", file.string()};
        args.insert(args.end(), c.more.begin(), c.more.end());
        const orvo::test::ToolResult r = RunTool(args);
        EXPECT_EQ(r.status, 1) << c.why;
        EXPECT_NE(r.err.find(std::string("nothing was imported: ") + c.why), std::string::npos)
            << r.err;
        // Still the old value: the valid entry was not applied either.
        EXPECT_EQ(RunJson({"prefs", "get", "MyKey"})["value"], "mine");
    }
}

TEST(ToolConventions, NumbersAreDecimalAndTypesAreNamed)
{
    struct Case
    {
        std::vector<std::string> value; // [TYPE] VALUE
        int status;
        const char* message; // part of standard error
    };
    // The key is IdleTime throughout, a double. A lone value takes the type of the key, so "3" is
    // accepted, while naming another type is refused even where the number would fit. Hexadecimal,
    // surrounding blanks and infinity are refused as numbers; -1 is a number but breaks the rule
    // for a time, and 0 is the lowest value allowed.
    const Case kCases[] = {
        {{"3"}, 0, ""},
        {{"double", "1.5e1"}, 0, ""},
        {{"0x10"}, 2, "'0x10' is not a finite number"},
        {{" 3"}, 2, "' 3' is not a finite number"},
        {{"3 "}, 2, "is not a finite number"},
        {{"inf"}, 2, "is not a finite number"},
        {{"int", "3"}, 2, "TYPE is bool, uint, double or string, not 'int'"},
        {{"uint", "3"}, 2, "'IdleTime' holds a double, not a uint"},
        {{"-1"}, 2, "'IdleTime' is the time of 'StartWhenIdle' in seconds: it cannot be negative"},
        {{"0"}, 0, ""},
    };
    for (const auto& c : kCases)
    {
        std::vector<std::string> args = {"prefs", "set", "IdleTime"};
        args.insert(args.end(), c.value.begin(), c.value.end());
        const orvo::test::ToolResult r = RunTool(args);
        EXPECT_EQ(r.status, c.status) << c.value.back() << ": " << r.err;
        // An empty message is found in any text, so the accepted rows check the exit status alone.
        EXPECT_NE(r.err.find(c.message), std::string::npos) << c.value.back() << ": " << r.err;
    }
}

TEST(ToolConventions, EmptyNamesAndCrossedEdgesAreUsageErrors)
{
    struct Case
    {
        std::vector<std::string> args;
        const char* message;
    };
    // In the window row LEFT is 810, greater than every number after it. In the last row the byte
    // 0xFF can never occur in UTF-8 text.
    const Case kCases[] = {
        {{"name", ""}, "SOURCE must not be empty"},
        {{"project", "open", ""}, "PATH must not be empty"},
        {{"window", "set", "main", "810", "620", "10", "20"}, "LEFT must not lie right of RIGHT"},
        // A user's name becomes a folder's: the reason the user can act on.
        {{"user", "set", std::string(300, 'a')},
         "NAME is 300 bytes long, and a folder name holds at most 255"},
        {{"user", "set", "b\xff"}, "NAME is not valid UTF-8 text"},
    };
    for (const auto& c : kCases)
    {
        const orvo::test::ToolResult r = RunTool(c.args);
        // Status 2 marks a command line that cannot be right, as opposed to status 1 for a request
        // that failed.
        EXPECT_EQ(r.status, 2) << c.args[0] << ": " << r.err;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    }
    // Refused commands must not create the preference file as a side effect; the case therefore
    // has to start without one.
    EXPECT_FALSE(fs::exists(orvo::test::PrefsFile()));
}

// A file or folder the library could not write is named, with the system's reason.
TEST(ToolConventions, WriteErrorsNameThePathAndTheReason)
{
    // Makes the preferences folder, which create_directory below needs as an existing parent.
    RunJson({"prefs", "set", "IdleTime", "3"});
    const fs::path folder = orvo::test::PrefsDir();
    const fs::path log = folder / "OrvoEncodingLog.txt";
    // Clears the place for the folder; removing a file that does not exist is no error.
    fs::remove(log);
    // A folder where the log should be makes each write fail for every account. Taking away write
    // permission would not stop root.
    fs::create_directory(log);
    orvo::test::WriteFile(folder / "Presets", "a file");
    struct Case
    {
        std::vector<std::string> args;
        std::string message; // standard error, whole
    };
    // The first three rows meet the folder in place of the log, the last meets the file in place
    // of the presets folder. Sending the entry to a second destination as well must not hide that
    // the log failed.
    const Case kCases[] = {
        {{"log", "write", "x"}, "the entry did not reach " + log.string() + ": Is a directory"},
        {{"log", "write", "--where", "log,error", "x"},
         "the entry did not reach " + log.string() + ": Is a directory"},
        {{"log", "footer"}, "the block did not reach " + log.string() + ": Is a directory"},
        {{"folders"}, "cannot make the presets folder " + (folder / "Presets").string() +
                          ": a file stands where the folder should be"},
    };
    for (const auto& c : kCases)
    {
        const orvo::test::ToolResult r = RunTool(c.args);
        EXPECT_EQ(r.status, 1) << c.args[0];
        // Equality, not a search: the one line naming path and reason is all that may appear on
        // standard error.
        EXPECT_EQ(r.err, "orvo-foundation: " + c.message + "\n");
    }
    // An entry that is not meant for the log succeeds, although the log still cannot be written.
    EXPECT_EQ(RunTool({"log", "write", "--where", "error", "x"}).status, 0);
}

TEST(ToolConventions, NoUserIsSaidOneWay)
{
    EXPECT_EQ(RunTool({"user", "get"}).out, "no current user\n");
    EXPECT_EQ(RunTool({"user", "set", "alice"}).out, "current user: alice\n");
    // An empty name is allowed here and clears the current user, and the answer is the same
    // sentence that get prints.
    EXPECT_EQ(RunTool({"user", "set", ""}).out, "no current user\n");
    EXPECT_EQ(RunTool({"user", "get"}).out, "no current user\n");
}

TEST(ToolConventions, AKeyReadWithoutADefaultHasTheTypeTheLibraryReadsItIn)
{
    // "OutputFilePath" has no default, but the library reads it as a path.
    const orvo::test::ToolResult r = RunTool({"prefs", "set", "OutputFilePath", "/media/out"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(RunJson({"prefs", "get", "OutputFilePath"})["value"], "/media/out");
    // The known type also binds an explicit TYPE: a uint is refused, with status 2.
    const orvo::test::ToolResult wrong = RunTool({"prefs", "set", "OutputFilePath", "uint", "3"});
    EXPECT_EQ(wrong.status, 2);
    EXPECT_NE(wrong.err.find("'OutputFilePath' holds a string, not a uint"), std::string::npos)
        << wrong.err;
}

TEST(ToolConventions, AKeyAddedWithNewIsChangedWithoutItInTheTypeItHas)
{
    struct Case
    {
        std::vector<std::string> args;
        int status;
        const char* message; // part of standard error
    };
    // The rows build on one another in one store, so their order matters. MyKey is refused until
    // --new adds it, then changes without --new but keeps its type. "Mykey" is a different key,
    // because case counts, and is refused as unknown. Count shows the same for a number: "x" does
    // not parse as the uint it holds, "4" does.
    const Case kCases[] = {
        {{"prefs", "set", "MyKey", "a"}, 2, "give --new to add it"},
        {{"prefs", "set", "--new", "MyKey", "string", "a"}, 0, ""},
        {{"prefs", "set", "MyKey", "b"}, 0, ""},
        {{"prefs", "set", "MyKey", "uint", "3"}, 2, "'MyKey' holds a string, not a uint"},
        {{"prefs", "set", "Mykey", "c"}, 2, "give --new to add it"},
        {{"prefs", "set", "--new", "Count", "uint", "3"}, 0, ""},
        {{"prefs", "set", "Count", "x"}, 2, "'x' is not an unsigned 32-bit integer"},
        {{"prefs", "set", "Count", "4"}, 0, ""},
    };
    for (const auto& c : kCases)
    {
        const orvo::test::ToolResult r = RunTool(c.args);
        EXPECT_EQ(r.status, c.status) << ::testing::PrintToString(c.args) << ": " << r.err;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    }
    // Reads the file with the library instead of asking the tool, so the stored types are checked
    // as well: a string and a 32-bit unsigned number.
    const vyrcore::proplist::PropList filed = orvo::test::ReadOrvo(orvo::test::PrefsFile());
    std::u16string text;
    std::uint32_t count = 0;
    EXPECT_TRUE(filed.GetValue("MyKey", text) && text == u"b");
    EXPECT_TRUE(filed.GetValue("Count", count) && count == 4);
    // The refused spelling left no entry behind.
    EXPECT_FALSE(filed.Has("Mykey"));

    // A kind the tool cannot write is named, and left alone.
    orvo::test::WriteFile(orvo::test::PrefsFile(),
                          orvo::test::OrvoFile("<key>Recent</key><array/>"));
    // The key exists, so --new is not the answer; the message names the kind the file holds.
    const orvo::test::ToolResult array = RunTool({"prefs", "set", "Recent", "x"});
    EXPECT_EQ(array.status, 2);
    EXPECT_NE(array.err.find("'Recent' holds an array in the preference file"), std::string::npos)
        << array.err;
}

TEST(ToolConventions, AUsageLogThatIsNoRegularFileIsRefusedAtOnce)
{
    const fs::path fifo = orvo::test::TestHome() / "fifo";
    // Opening a FIFO for writing normally blocks until something reads from it, and nothing here
    // ever does. A tool that simply opened its log would hang.
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    // RunTool has no time limit, so the refusal must come before any blocking open. The bad log
    // fails even a command as plain as version.
    const orvo::test::ToolResult r = RunTool({"--usage-log", fifo.string(), "version"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("the usage log is not a regular file"), std::string::npos) << r.err;
}
} // namespace
