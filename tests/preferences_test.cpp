// The preference store: its folder, the current user's file, loading, typed access, saving
// only on change, user switching, clearing, and the defaults and back-end mirroring of
// loading. Every case runs in its own process with its own HOME, so the cached preferences
// folder is computed afresh in each.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <future>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "ChildProcess.h"
#include "HT/testing/HT.h"
#include "Kord/testing/Kord.h"
#include "PlistutilSupport.h"
#include "Preferences.h"
#include "PreferencesSync.h"
#include "PrefsSupport.h"
#include "TestSupport.h"
#include "vyrcore/classref.h"
#include "vyrcore/config.h"
#include "vyrcore/testing/config.h"
#include "vyrcore/testing/messaging.h"

using namespace Orvo::foundation;
using orvo::test::AssertCapture;
using orvo::test::OrvoFile;
using orvo::test::Plist;
using orvo::test::Prefs;
using orvo::test::PrefsDir;
using orvo::test::PrefsFile;
using orvo::test::ReadFileBytes;
using orvo::test::ReadList;
using orvo::test::ReadOrvo;
using orvo::test::TestHome;
using orvo::test::U16;
using orvo::test::U8;
using orvo::test::WriteFile;
using orvo::test::WriteNuvoUser;
namespace fs = std::filesystem;
namespace proplist = vyrcore::proplist;

namespace
{
// Everything under a folder with the identity of each entry: a rewrite (a new inode from the
// atomic rename) or a left-over temporary file shows as a difference.
using TreeState = std::map<std::string, std::tuple<ino_t, long long, std::uintmax_t>>;
// Two states are compared with ==, so an added or removed entry shows as well as a changed one.
// Folders are entries too: a temporary file that was made and deleted again still moves its
// folder's modification time. The root itself is not among the entries, so a change of its own
// times does not show.
TreeState StateOf(const fs::path& inRoot)
{
    TreeState state;
    for (const auto& entry : fs::recursive_directory_iterator(inRoot))
    {
        struct stat st;
        // A link is described as itself, not as what it points to, so replacing a link shows and a
        // dangling one can still be described.
        lstat(entry.path().c_str(), &st);
        // Seconds and nanoseconds are joined into one number so that two writes within the same
        // second differ: 2 s and 5 ns become 2000000005. The seconds are widened to long long
        // before the multiplication.
        state[entry.path().string()] = {
            st.st_ino, static_cast<long long>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec,
            static_cast<std::uintmax_t>(st.st_size)};
    }
    return state;
}

// Gives 0 when nothing can be found at the path, so a caller that compares inodes sees a vanished
// file as a difference.
ino_t InodeOf(const fs::path& inPath)
{
    struct stat st;
    return stat(inPath.c_str(), &st) == 0 ? st.st_ino : 0;
}

// Adds nothing to StoreTest; it gives the cases their suite name and is the base of the
// parameterised fixtures below, which so share the same set-up.
class PreferencesTest : public orvo::test::StoreTest
{
};

} // namespace

// ---- Keys and identifiers

TEST_F(PreferencesTest, KeysWithBlanksAreWrittenAndReadBackAsTheyAre)
{
    Prefs().SetPref(kPrefKey_PresetPreference, UTF16String(u"H.264 Match Source"));
    Prefs().SetPref(kPrefKey_IngestPresetPreference, UTF16String(u"Copy only"));
    // Terminate writes pending changes and ends the store, and the next Prefs() builds a new one
    // from the file. The reads below therefore test what was filed, not what was in memory. Many
    // cases use this pair as a restart.
    CPreferences::Terminate();

    const std::string bytes = ReadFileBytes(PrefsFile());
    // The raw bytes are searched because a blank that was altered on writing and restored on
    // reading would pass the round trip below unnoticed.
    EXPECT_NE(bytes.find("<key>Preset Preference</key>"), std::string::npos) << bytes;
    EXPECT_NE(bytes.find("<key>Ingest Preset Preference</key>"), std::string::npos) << bytes;
    UTF16String preset, ingest;
    EXPECT_TRUE(Prefs().GetPref(kPrefKey_PresetPreference, preset));
    EXPECT_TRUE(Prefs().GetPref(kPrefKey_IngestPresetPreference, ingest));
    EXPECT_EQ(preset, u"H.264 Match Source");
    EXPECT_EQ(ingest, u"Copy only");
}

TEST(PreferencesSyncIds, SixthGuidIsTheSecondAndStatusTextsAreInterned)
{
    // The literal pins the value itself, since comparing the two constants alone would still hold
    // if both were changed together. As the second and the sixth are equal, a lookup by GUID alone
    // cannot tell those two items apart.
    EXPECT_EQ(kSyncItemGuid6, vyrcore::utility::Guid("5C20A4A5-5E7C-4032-85B8-26AD4531FE7B"));
    EXPECT_EQ(kSyncItemGuid6, kSyncItemGuid2);
    EXPECT_FALSE(kSyncItemGuid1.IsNil());
    EXPECT_NE(kSyncItemGuid1, kSyncItemGuid2);
    EXPECT_EQ(kSyncStatusFailed, vyrcore::utility::ImmutableString("Could not sync"));
    EXPECT_EQ(kSyncStatusWaiting.str(), "Waiting to sync");
}

// ---- The preferences folder

struct FolderCase
{
    // Becomes the last part of the test's name through the generator given to the instantiation,
    // so it must be unique in the table and hold only letters, digits and underscores.
    const char* name;
    // Decides whether the folder takes the application's own name and version or the fixed ones;
    // it outranks beta.
    bool brisk;
    bool beta;
    const char* expected; // below the documents folder
};

// GoogleTest finds this overload through the type's namespace and uses it in messages; without it
// a case would be shown as raw bytes.
void PrintTo(const FolderCase& inCase, std::ostream* outStream)
{
    *outStream << inCase.name;
}

class PreferencesFolderTest : public PreferencesTest,
                              public ::testing::WithParamInterface<FolderCase>
{
};

TEST_P(PreferencesFolderTest, IsDocumentsCompanyApplicationVersionAndIsCreated)
{
    const FolderCase& c = GetParam();
    Kord::testing::SetRunningBrisk(c.brisk);
    vyrcore::testing::SetBetaPrime(c.beta);
    // The application name and the version are set in all four cases, so the first two also show
    // that they are ignored there: Release must give "Orvo Encoder/15.0" although "Brisk" and
    // "15.1" are configured.
    vyrcore::testing::SetApplicationName(u"Brisk");
    vyrcore::config::SetClientInternalVersion(u"15.1");

    const fs::path expected = TestHome() / "Documents" / c.expected;
    // This call comes first because it is what makes the folder; the check for a directory after
    // it would fail on a fresh home.
    EXPECT_EQ(U8(CPreferences::GetSystemPrefsDir().FullPath()), expected.string());
    EXPECT_TRUE(fs::is_directory(expected));
}

// The last row fixes the order of the two switches: with both on, the folder is the same as with
// brisk alone, without a "(Beta)" suffix. The version follows the same switch, 15.1 with brisk and
// 15.0 without.
INSTANTIATE_TEST_SUITE_P(
    Kinds, PreferencesFolderTest,
    ::testing::Values(FolderCase{"Release", false, false, "Corvane/Orvo Encoder/15.0"},
                      FolderCase{"Beta", false, true, "Corvane/Orvo Encoder (Beta)/15.0"},
                      FolderCase{"Brisk", true, false, "Corvane/Brisk/15.1"},
                      FolderCase{"BriskBeta", true, true, "Corvane/Brisk/15.1"}),
    [](const auto& inInfo) { return std::string(inInfo.param.name); });

TEST_F(PreferencesTest, FolderIsComputedOnceAndCached)
{
    const UTF16String first = CPreferences::GetSystemPrefsDir().FullPath();
    // The company name is part of the path, so a second computation would give another folder and
    // create it. The two checks below rule out both the changed answer and the stray folder.
    vyrcore::config::SetCompanyName(u"Other Company");
    EXPECT_EQ(CPreferences::GetSystemPrefsDir().FullPath(), first);
    EXPECT_FALSE(fs::exists(TestHome() / "Documents" / "Other Company"));
}

TEST_F(PreferencesTest, MissingDocumentsFolderFallsBackToAllUsersWithATrace)
{
    const fs::path shared = orvo::test::MakeTempDir("shared");
    vyrcore::testing::SetAllUsersDocumentsDir(U16(shared.string()));
    unsetenv("HOME"); // the user's own documents folder cannot be found
    std::vector<std::tuple<int, std::string, std::string>> traces;
    vyrcore::debug::SetTraceSink(
        [&](int inLevel, std::string_view inCategory, std::string_view inMessage)
        { traces.emplace_back(inLevel, inCategory, inMessage); });

    // A read-only store finds the folder again at every call; the fallback is said once.
    CPreferences::SetReadOnly(true);
    CPreferences::GetSystemPrefsDir();
    CPreferences::GetSystemPrefsDir();
    // Leaving read-only use makes the third call compute the folder once more, now to create it.
    // That is three computations with the fallback, and still one trace.
    CPreferences::SetReadOnly(false);
    const UTF16String folder = CPreferences::GetSystemPrefsDir().FullPath();
    // The sink holds a reference to the local vector, so it is taken away before the checks, any
    // of which may end the function early.
    vyrcore::debug::SetTraceSink({});
    setenv("HOME", shared.parent_path().c_str(), 1);

    EXPECT_EQ(U8(folder), (shared / "Corvane/Orvo Encoder/15.0").string());
    ASSERT_EQ(traces.size(), 1u);
    EXPECT_EQ(std::get<0>(traces[0]), 0);
    EXPECT_EQ(std::get<1>(traces[0]), "UserDocumentsDirectory");
    // The message is compared as a whole, closing line feed included, so a change to the text in
    // the store must be made here as well.
    EXPECT_EQ(std::get<2>(traces[0]),
              "Could not retrieve the the user documents folder. The application will make use "
              "the all user documents directory instead.\n");
}

TEST_F(PreferencesTest, DocumentsFallbackTraceIsSilentWhileItsChannelIsOff)
{
    const fs::path shared = orvo::test::MakeTempDir("shared");
    vyrcore::testing::SetAllUsersDocumentsDir(U16(shared.string()));
    // The fallback is traced at level 0, as the case before this one shows, so a channel level of
    // -1 lies below it and keeps it silent. Only the trace goes: the folder must still be found.
    vyrcore::debug::SetTraceLevel("UserDocumentsDirectory", -1);
    unsetenv("HOME");
    int traces = 0;
    vyrcore::debug::SetTraceSink([&](int, std::string_view, std::string_view) { ++traces; });
    EXPECT_FALSE(CPreferences::GetSystemPrefsDir().IsEmpty());
    vyrcore::debug::SetTraceSink({});
    setenv("HOME", shared.parent_path().c_str(), 1);
    EXPECT_EQ(traces, 0);
}

TEST_F(PreferencesTest, FolderErrorLeavesItUncomputedAndTheStoreWritesNothingAnywhere)
{
    // A plain file stands where a folder is needed, so the folders below it cannot be made. This
    // fails for root too, which removed permissions would not ensure.
    WriteFile(TestHome() / "Documents", "a file where the documents folder should be");
    const fs::path work = orvo::test::MakeTempDir("cwd");
    const fs::path oldCwd = fs::current_path();
    // A file name joined to an empty folder gives either a relative path, which lands in the
    // working folder, or one directly under "/". Working in a fresh, empty folder makes the first
    // visible; the check for "/OrvoPrefs.xml" covers the second.
    fs::current_path(work);

    EXPECT_TRUE(CPreferences::GetSystemPrefsDir().IsEmpty());
    // Without a folder the file's path is empty as a whole and not a bare file name, which a later
    // write could still open.
    EXPECT_TRUE(CPreferences::GetPrefsFile(u"").FullPath().empty());
    Prefs().SetPref(kPrefKey_WarnOnRemove, false);
    Prefs().SetCurrentUser(u"alice", u"today");
    CPreferences::Terminate();

    EXPECT_TRUE(fs::is_empty(work)) << "wrote into the working folder";
    EXPECT_FALSE(fs::exists("/OrvoPrefs.xml"));
    fs::current_path(oldCwd);

    // The next call computes again and succeeds once the obstacle is gone.
    fs::remove(TestHome() / "Documents");
    // Only a success is cached. Had the failure been kept as well, the store would stay without a
    // folder until the process ends.
    EXPECT_EQ(U8(CPreferences::GetSystemPrefsDir().FullPath()), PrefsDir().string());
}

// ---- The current user's file

TEST_F(PreferencesTest, PrefsFileLiesInTheUsersFolderOnlyForAPlainFolderName)
{
    struct Case
    {
        UTF16String user;
        std::string expected; // "" for the file without a user
        // Whether the name must be reported as well as passed over. The empty name is not
        // reported, because it is the ordinary state of having no user.
        bool reported;
    };
    // Two entries need care when edited. The name with a null inside is built with its length of
    // 3, since a plain literal would end at the null. The row with 128 letters is refused for its
    // bytes, not its length: 128 times 2 is 256, one more than fits, while 255 plain letters just
    // fit. "..." is allowed because only one or two dots alone have a special meaning in a path.
    const Case kCases[] = {
        {u"", "", false},
        {u"alice", "alice", false},
        {u"Ann Lee", "Ann Lee", false},
        {u"zo\u00eb", "zo\u00eb", false},
        {u"ann@example.com", "ann@example.com", false},
        {u"...", "...", false},
        {u" ", " ", false},
        {u".", "", true},
        {u"..", "", true},
        {u"../../escape", "", true},
        {u"a/b", "", true},
        {u"/etc", "", true},
        {UTF16String(u"a\0b", 3), "", true},
        {UTF16String(1, char16_t(0xD800)), "", true},
        // A folder name has at most 255 bytes in UTF-8; "\u00e9" takes two.
        {UTF16String(255, u'a'), std::string(255, 'a'), false},
        {UTF16String(256, u'a'), "", true},
        {UTF16String(128, u'\u00e9'), "", true},
    };
    for (const Case& c : kCases)
    {
        // A capture of its own for each name lets the count start at zero; it must exist before
        // the call that may report.
        AssertCapture capture;
        const UTF16String path = CPreferences::GetPrefsFile(c.user).FullPath();
        EXPECT_EQ(U8(path), PrefsFile(c.expected).string()) << U8(c.user);
        EXPECT_EQ(capture.Count(), c.reported ? 1u : 0u) << U8(c.user);
    }
}

TEST_F(PreferencesTest, WithoutSettingsFileThereIsNoUserAndOutValuesStayAsGiven)
{
    EXPECT_EQ(Prefs().GetCurrentUser(), u"");
    // The two-argument form writes nothing when there is no user, so a caller has to give its
    // variables a meaningful value beforehand. The form without arguments answers with an empty
    // text instead.
    UTF16String user = u"keep", login = u"keep too";
    Prefs().GetCurrentUser(user, login);
    EXPECT_EQ(user, u"keep");
    EXPECT_EQ(login, u"keep too");
}

TEST_F(PreferencesTest, SetCurrentUserWritesSettingsAndSurvivesARestart)
{
    Prefs().SetPref(kPrefKey_OutputFilePath, UTF16String(u"/shared"));
    // Files the preferences of the state without a user first. The checks further down need that
    // file to show that alice's later change stays out of it.
    Prefs().SaveCurrentPrefs();
    Prefs().SetCurrentUser(u"alice", u"2024-05-01");

    // Read without a Terminate in between: changing the user writes the settings file at once,
    // unlike a preference, which waits for a save.
    const proplist::PropList nuvo = ReadList(PrefsDir() / "OrvoNuvoprefs");
    const proplist::PropList* data = nuvo.GetSubList("NuvoDataListKey");
    ASSERT_NE(data, nullptr);
    UTF16String user, login;
    EXPECT_TRUE(data->GetValue("CurrentNuvoUserKey", user));
    EXPECT_TRUE(data->GetValue("NuvoUserLastLoginKey", login));
    EXPECT_EQ(user, u"alice");
    EXPECT_EQ(login, u"2024-05-01");

    // alice has no folder yet: saving makes it, so her preferences are not lost.
    Prefs().SetPref(kPrefKey_WarnOnRemove, false);
    CPreferences::Terminate();
    ASSERT_TRUE(fs::exists(PrefsFile("alice")));
    // Each read of the flag starts from the opposite of what it expects, here and twice more
    // below, so a call that reports success without storing anything fails the check after it.
    bool warn = true;
    EXPECT_TRUE(ReadOrvo(PrefsFile("alice")).GetValue("WarnOnRemove", warn));
    EXPECT_FALSE(warn);
    EXPECT_TRUE(ReadOrvo(PrefsFile()).GetValue("WarnOnRemove", warn));
    EXPECT_TRUE(warn) << "the file without a user keeps its own values";

    EXPECT_EQ(Prefs().GetCurrentUser(), u"alice");
    warn = true;
    EXPECT_TRUE(Prefs().GetPref(kPrefKey_WarnOnRemove, warn));
    EXPECT_FALSE(warn);
    // Both strings still hold the expected texts from the settings file; they are emptied so that
    // the call has to supply them again.
    user.clear();
    login.clear();
    Prefs().GetCurrentUser(user, login);
    EXPECT_EQ(user, u"alice");
    EXPECT_EQ(login, u"2024-05-01");
}

TEST_F(PreferencesTest, TheDefaultsQueryIsWhatAFreshStoreHoldsForKnownKeys)
{
    // Asked before the first Prefs() call, so the answer does not depend on a store having been
    // loaded.
    const proplist::PropList defaults = CPreferences::GetDefaultPrefs();
    const auto& known = CPreferences::GetKnownKeys();
    ASSERT_FALSE(defaults.IsEmpty());
    for (const auto& key : defaults.Keys())
    {
        EXPECT_NE(std::find(known.begin(), known.end(), key), known.end()) << key;
        const auto kind = defaults.Kind(key);
        // An assertion that ends the case, because the kind is dereferenced in the switch below.
        ASSERT_TRUE(kind.has_value());
        // The variables of each pair start out different, so a pair in which neither read stored
        // anything would not compare as equal.
        bool b = false, storedB = true;
        unsigned int u = 0, storedU = 1;
        double d = 0, storedD = 1;
        UTF16String text, storedText = u"x";
        // The kind picks the accessor, since a typed read refuses a value of another type. A
        // default of a further kind would end up in the text branch and fail there, which points
        // to the place to extend.
        switch (*kind)
        {
        case proplist::ValueKind::kBool:
            EXPECT_TRUE(defaults.GetValue(key, b) && Prefs().GetPref(key, storedB)) << key;
            EXPECT_EQ(b, storedB) << key;
            break;
        case proplist::ValueKind::kInteger:
            EXPECT_TRUE(defaults.GetValue(key, u) && Prefs().GetPref(key, storedU)) << key;
            EXPECT_EQ(u, storedU) << key;
            break;
        case proplist::ValueKind::kReal:
            EXPECT_TRUE(defaults.GetValue(key, d) && Prefs().GetPref(key, storedD)) << key;
            EXPECT_EQ(d, storedD) << key;
            break;
        default:
            EXPECT_TRUE(defaults.GetValue(key, text) && Prefs().GetPref(key, storedText)) << key;
            EXPECT_EQ(text, storedText) << key;
        }
    }
    // A set drops repeated entries, so equal sizes mean that no key is listed twice.
    EXPECT_EQ(std::set<std::string>(known.begin(), known.end()).size(), known.size());
}

TEST_F(PreferencesTest, ReadOnlyUseMakesNoFolderAndWritesNothing)
{
    // No folder yet: the store still answers with the path and the defaults, and makes nothing.
    CPreferences::SetReadOnly(true);
    EXPECT_EQ(U8(CPreferences::GetSystemPrefsDir().FullPath()), PrefsDir().string());
    bool numbering = false;
    // Starts as false because the default is true: the answer can then only have come from the
    // defaults, there being no file.
    EXPECT_TRUE(Prefs().GetPref(kPrefKey_IncrementOutputFilePath, numbering));
    EXPECT_TRUE(numbering);
    // The ways to write are tried one after another: a changed value, a new user, a whole list,
    // clearing and the save at shut-down. Clearing answers -1, its sign of refusal; the others
    // return as usual, and the missing Documents folder is the proof that they wrote nothing.
    Prefs().SetPref(kPrefKey_WarnOnRemove, false);
    Prefs().SetCurrentUser(u"alice", u"");
    Prefs().WriteAllProps(proplist::PropList());
    EXPECT_EQ(Prefs().ClearPreferences(), -1);
    CPreferences::Terminate();
    EXPECT_FALSE(fs::exists(TestHome() / "Documents"));

    // Out of read-only use the folder is made; in it, an existing file is read as it is and
    // left as it was.
    CPreferences::SetReadOnly(false);
    Prefs().SetPref(kPrefKey_IdleTime, 9.0);
    CPreferences::Terminate();
    // Taken after the writing store has ended, so its own save is part of the starting point and
    // any later difference comes from read-only use.
    const TreeState before = StateOf(PrefsDir());
    CPreferences::SetReadOnly(true);
    double idle = 0;
    EXPECT_TRUE(Prefs().GetPref(kPrefKey_IdleTime, idle));
    EXPECT_EQ(idle, 9.0);
    // The change is accepted in memory, yet the save in Terminate must drop it. The comparison
    // covers inodes and times, so rewriting the same bytes would show too.
    Prefs().SetPref(kPrefKey_IdleTime, 1.0);
    CPreferences::Terminate();
    EXPECT_EQ(StateOf(PrefsDir()), before);
}

TEST_F(PreferencesTest, SwitchingUsersKeepsOrDropsTheValuesInMemory)
{
    // The two files hold different texts under the same key, so the value read after a switch
    // tells which file it came from.
    WriteFile(PrefsFile(), OrvoFile("<key>OutputFilePath</key><string>/root-user</string>"));
    WriteFile(PrefsFile("bob"), OrvoFile("<key>OutputFilePath</key><string>/bob</string>"));

    // To a user with a file: unsaved changes are dropped, the user's file is loaded.
    Prefs().SetPref(kPrefKey_BatchSaveLocation, UTF16String(u"unsaved"));
    Prefs().SetCurrentUser(u"bob", u"");
    UTF16String text;
    EXPECT_TRUE(Prefs().GetPref(kPrefKey_OutputFilePath, text));
    EXPECT_EQ(text, u"/bob");
    // The key has no default, so it must be missing altogether once bob's file has replaced the
    // list in memory.
    EXPECT_FALSE(Prefs().GetPref(kPrefKey_BatchSaveLocation, text));

    // To a user without a file: what is in memory (unsaved changes too) becomes theirs.
    Prefs().SetPref(kPrefKey_BatchSaveLocation, UTF16String(u"from bob"));
    Prefs().SetCurrentUser(u"carol", u"");
    EXPECT_TRUE(Prefs().GetPref(kPrefKey_OutputFilePath, text));
    EXPECT_EQ(text, u"/bob");
    EXPECT_TRUE(Prefs().GetPref(kPrefKey_BatchSaveLocation, text));
    EXPECT_EQ(text, u"from bob");
    // The switch itself leaves nothing to save: the values carried over count as carol's filed
    // state until one of them is changed. An earlier case shows the other side, where a value set
    // after the switch does create the new user's file.
    CPreferences::Terminate();

    EXPECT_FALSE(ReadOrvo(PrefsFile("bob")).Has("BatchSaveLocation")) << "bob was not saved";
    EXPECT_FALSE(fs::exists(PrefsFile("carol"))) << "what carol started from counts as saved";
}

// The preferences folder is the user's own: a folder on the way that another account owns, or
// that others may write without the sticky bit, leaves the store without a folder (it runs in
// memory, every save fails, and the refusal is reported with the folder and why); a folder of
// the user's that others could write is made 0700.
TEST_F(PreferencesTest, AFolderThatIsNotTheUsersIsRefusedAndOneTheUserOwnsIsTightened)
{
    // The expected reasons below name this account as "nobody", so the number and that text belong
    // together.
    constexpr uid_t kOther = 65534;
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root, to give folders to another account";
    const fs::path docs = orvo::test::TestHome() / "Documents";
    const fs::path company = docs / "Corvane";
    struct Case
    {
        const char* what;
        fs::path folder;
        uid_t owner;
        fs::perms mode;
        // A piece of the report's text that tells which rule refused the folder, so a refusal on
        // other grounds does not pass.
        const char* reason;
    };
    // The rows separate the two rules. The second folder belongs to root, who runs the test, and
    // is refused for its mode 0777 alone. The third has the sticky bit with 01777, so its mode
    // would be acceptable and the owner is what refuses it.
    const Case kCases[] = {
        {"another account's company folder", company, kOther, fs::perms(0700), "belongs to nobody"},
        {"a documents folder every account writes", docs, 0, fs::perms(0777), "no sticky bit"},
        {"another account's documents folder", docs, kOther, fs::perms(01777), "belongs to nobody"},
    };
    for (const Case& c : kCases)
    {
        SCOPED_TRACE(c.what);
        // The tree is rebuilt for each row, because the owner and mode given to a folder in one
        // row would otherwise decide the next one as well.
        fs::remove_all(docs);
        fs::create_directories(PrefsDir());
        ASSERT_EQ(chown(c.folder.c_str(), c.owner, c.owner), 0);
        fs::permissions(c.folder, c.mode);
        AssertCapture capture;
        EXPECT_TRUE(CPreferences::GetSystemPrefsDir().IsEmpty());
        // The blank after the path matters: without it the Documents folder would also be found as
        // the beginning of a report about the company folder below it.
        EXPECT_NE(CPreferences::GetPrefsFolderReport().find(c.folder.string() + " "),
                  std::string::npos)
            << CPreferences::GetPrefsFolderReport();
        EXPECT_NE(CPreferences::GetPrefsFolderReport().find(c.reason), std::string::npos)
            << CPreferences::GetPrefsFolderReport();
        Prefs().SetPref(kPrefKey_WarnOnRemove, false);
        CPreferences::Terminate();
        EXPECT_FALSE(fs::exists(PrefsFile())) << "nothing is saved there";
        // At least one report, not exactly one: a failed search for the folder is not cached, so
        // later calls may search and report again. The first is the one looked at.
        ASSERT_GE(capture.Count(), 1u);
        EXPECT_EQ(capture.Reports()[0].condition, "the preferences folder is the user's own");
    }

    fs::remove_all(docs);
    fs::create_directories(PrefsDir());
    // Root owns this folder and the group may write it. Ownership decides between the two
    // outcomes: one's own folder is narrowed from 0775 to 0700 and used, where another account's
    // is refused.
    fs::permissions(company, fs::perms(0775));
    EXPECT_FALSE(CPreferences::GetSystemPrefsDir().IsEmpty());
    EXPECT_EQ(fs::status(company).permissions(), fs::perms(0700));
    EXPECT_NE(CPreferences::GetPrefsFolderReport().find(company.string() + " other accounts could "
                                                        "write it (mode 0775); it is 0700 now"),
              std::string::npos)
        << CPreferences::GetPrefsFolderReport();
    Prefs().SetPref(kPrefKey_WarnOnRemove, false);
    CPreferences::Terminate();
    EXPECT_TRUE(fs::exists(PrefsFile()));
}

TEST_F(PreferencesTest, AUserNameThatClimbsOutIsNoUser)
{
    // Where the name would lead: from ".../Corvane/Orvo Encoder/15.0" the two steps up end in
    // "Corvane", and "escape" would be made there.
    const fs::path outside = TestHome() / "Documents" / "Corvane" / "escape";
    // The name is put straight into the settings file, so it reaches the store by loading and not
    // through SetCurrentUser. Names must be checked on that way as well.
    WriteNuvoUser("../../escape");
    WriteFile(PrefsFile(), OrvoFile("<key>OutputFilePath</key><string>/mine</string>"));

    AssertCapture capture;
    EXPECT_EQ(Prefs().GetCurrentUser(), u"");
    UTF16String user = u"unchanged", login;
    Prefs().GetCurrentUser(user, login);
    EXPECT_EQ(user, u"unchanged");
    UTF16String text;
    EXPECT_TRUE(Prefs().GetPref(kPrefKey_OutputFilePath, text));
    EXPECT_EQ(text, u"/mine");
    // Loading has fallen back to the file without a user, and saving has to make the same choice,
    // or the change would end up in another file than the one the values came from.
    Prefs().SetPref(kPrefKey_WarnOnRemove, false);
    CPreferences::Terminate();

    EXPECT_FALSE(fs::exists(outside));
    EXPECT_TRUE(ReadOrvo(PrefsFile()).Has("WarnOnRemove"));
    ASSERT_GE(capture.Count(), 1u);
    EXPECT_EQ(capture.Reports()[0].condition, "IsPlainFolderName(userName)");
}

TEST(UserNames, ControlsBidiAndTheFoldersOwnEntriesAreNoFolderName)
{
    struct Case
    {
        UTF16String name;
        bool usable;
    };
    // The refused names fall into three groups: controls and line separators, marks that change
    // the direction of text, and names of entries that the preferences folder keeps for itself.
    // After U+202E, for example, the letters "gpj" are displayed as "jpg". The reserved names are
    // compared without regard to case, so "presets" is refused too, but as whole names, so
    // "Presets2" is usable.
    const Case kCases[] = {
        {u"alice@example.com", true},
        {u"J. Doe", true},
        // Zero-width non-joiner and joiner: Persian words and emoji sequences need them.
        {u"\u0645\u06CC\u200C\u062E\u0648\u0627\u0647\u0645", true},
        {u"\U0001F469\u200D\U0001F4BB", true},
        {u"line\nfeed", false},
        {u"tab\tbed", false},
        {u"del\u007F", false},
        {u"c1\u0085next", false},
        {u"sep\u2028arator", false},
        {u"txt.\u202Egpj", false},
        {u"mark\u200E", false},
        {u"iso\u2066late\u2069", false},
        {u"Presets", false},
        {u"presets", false},
        {u"Export Templates", false},
        {u"Preservation Rules", false},
        {u"OrvoPrefs.xml", false},
        {u"Presets2", true},
    };
    for (const Case& c : kCases)
        EXPECT_EQ(CPreferences::IsUsableUserName(c.name), c.usable)
            << orvo::test::U8(c.name);
}

TEST_F(PreferencesTest, AUserNamedLikeTheFoldersEntryKeepsNoFileThere)
{
    // This name is harmless as a path, unlike the climbing one above, and is refused because the
    // folder uses it for something else. The outcome is the same: no user, the shared file, and
    // the same reported condition.
    WriteNuvoUser("Presets");
    AssertCapture capture;
    EXPECT_EQ(Prefs().GetCurrentUser(), u"");
    Prefs().SetPref(kPrefKey_WarnOnRemove, false);
    CPreferences::Terminate();
    EXPECT_FALSE(fs::exists(PrefsDir() / "Presets" / "OrvoPrefs.xml"));
    EXPECT_TRUE(ReadOrvo(PrefsFile()).Has("WarnOnRemove"));
    ASSERT_GE(capture.Count(), 1u);
    EXPECT_EQ(capture.Reports()[0].condition, "IsPlainFolderName(userName)");
}

TEST_F(PreferencesTest, DamagedSettingsFileMeansNoUser)
{
    // The damage sits one level deeper each time: bytes that are no property list, a list entry
    // that is a text, and a user entry that is a number. All three must come out as an empty user
    // and the file without one.
    for (const std::string& bytes :
         {std::string("garbage"), Plist("<key>NuvoDataListKey</key><string>x</string>"),
          Plist("<key>NuvoDataListKey</key><dict><key>CurrentNuvoUserKey</key><integer>7"
                "</integer></dict>")})
    {
        WriteFile(PrefsDir() / "OrvoNuvoprefs", bytes);
        EXPECT_EQ(Prefs().GetCurrentUser(), u"") << bytes;
        EXPECT_EQ(U8(CPreferences::GetPrefsFile(Prefs().GetCurrentUser()).FullPath()),
                  PrefsFile().string());
        // Ends the store so that the next round loads the bytes it has just written; a living
        // store would go on answering from memory.
        CPreferences::Terminate();
    }
}

TEST_F(PreferencesTest, DamagedSettingsFileIsKeptBeforeItIsReplaced)
{
    const std::string damaged = "\x01not a property list";
    // The leading control character makes sure that no XML can be read from these bytes.
    WriteFile(PrefsDir() / "OrvoNuvoprefs", damaged);
    EXPECT_EQ(Prefs().GetCurrentUser(), u"");
    EXPECT_FALSE(fs::exists(PrefsDir() / "OrvoNuvoprefs.bad")) << "reading alone keeps nothing";

    // The settings are saved at once, and the copy is made in that save, just before the damaged
    // bytes would be lost.
    Prefs().SetCurrentUser(u"alice", u"today");
    EXPECT_EQ(ReadFileBytes(PrefsDir() / "OrvoNuvoprefs.bad"), damaged);
    EXPECT_EQ(Prefs().GetCurrentUser(), u"alice");
    // The file now reads: a second save keeps the copy as it is.
    Prefs().SetCurrentUser(u"bob", u"today");
    EXPECT_EQ(ReadFileBytes(PrefsDir() / "OrvoNuvoprefs.bad"), damaged);
    CPreferences::Terminate();
    EXPECT_EQ(Prefs().GetCurrentUser(), u"bob");
}

// ---- Loading: the defaults

namespace
{
// The defaults as a loaded store holds them, in the order they are filled in.
const std::vector<std::pair<std::string, std::string>> kDefaultEntries = {
    {"WarnOnRemove", "<true/>"},
    {"AppendPresetNameToFilename", "<false/>"},
    {"IncrementOutputFilePath", "<true/>"},
    {"RemoveOnExit", "<true/>"},
    {"UseOutputFilePath", "<false/>"},
    {"CacheSideBySideKey", "<false/>"},
    {"StartWhenIdle", "<false/>"},
    {"IdleTime", "<real>2</real>"},
    {"IncludeSourceXMP", "<true/>"},
    {"TopLevelThinningTemplateFilePath", "<string></string>"},
    {"PantryThinningTemplateFilePath", "<string></string>"},
    {"XMPExportOptions", "<integer>10</integer>"},
    {"PrefKeyPlayChimeOnDoneEncode", "<false/>"},
    {"PrefAutomateWatchFolderJob", "<true/>"},
    {"PrefDisplayElapsedQueueTime", "<false/>"},
    {"WatchFolderWait", "<true/>"},
    {"WatchFolderWaitTime", "<real>2</real>"},
};

// A row lists only how the loaded list departs from kDefaultEntries, so changing a default there
// changes the expectation of the rows that do not name it.
struct DefaultsCase
{
    const char* name;
    const char* file; // the root list's body; nullptr for no file at all
    // What differs from kDefaultEntries after loading: a key with its value, or with "" when
    // the key is absent.
    std::map<std::string, std::string> expected;
};

void PrintTo(const DefaultsCase& inCase, std::ostream* outStream)
{
    *outStream << inCase.name;
}

// The "Orvo" list that the store holds in memory, seen through a save forced by one probe key.
proplist::PropList OrvoInMemory()
{
    // Filling in defaults does not count as a change, so without the probe Terminate would write
    // nothing and there would be no file to look at. The probe is taken out again afterwards; that
    // its removal succeeds also shows that the save took place.
    Prefs().SetPref("Probe", true);
    CPreferences::Terminate();
    proplist::PropList orvo = ReadOrvo(PrefsFile());
    EXPECT_TRUE(orvo.Remove("Probe"));
    return orvo;
}

// Builds the expected list in two passes. The first goes through the defaults and puts in the
// row's value where it has one, or nothing for "". The second appends the row's keys that are no
// defaults, such as "Custom". With StartWhenIdle as true and IdleTime as "", the first pass writes
// the switch as true and leaves the time out, and the second adds nothing.
proplist::PropList ExpectedOrvo(const std::map<std::string, std::string>& inDiffs)
{
    std::string body;
    for (const auto& [key, value] : kDefaultEntries)
    {
        const auto diff = inDiffs.find(key);
        const std::string& shown = diff != inDiffs.end() ? diff->second : value;
        if (!shown.empty())
            body += "<key>" + key + "</key>" + shown;
    }
    for (const auto& diff : inDiffs)
    {
        const bool isDefault = std::any_of(kDefaultEntries.begin(), kDefaultEntries.end(),
                                           [&](const auto& e) { return e.first == diff.first; });
        if (!isDefault)
            body += "<key>" + diff.first + "</key>" + diff.second;
    }
    proplist::PropList root;
    proplist::utils::ParseXML(OrvoFile(body), root, true);
    // The return value is a copy, as it has to be: the sub-list belongs to the local root, which
    // ends with this function.
    return *root.GetSubList("Orvo");
}

class PreferencesDefaultsTest : public PreferencesTest,
                                public ::testing::WithParamInterface<DefaultsCase>
{
};
} // namespace

TEST_P(PreferencesDefaultsTest, LoadingFillsInExactlyTheMissingOrMistypedKeys)
{
    const DefaultsCase& c = GetParam();
    if (c.file != nullptr)
        WriteFile(PrefsFile(), Plist(c.file));
    const std::string before = c.file != nullptr ? ReadFileBytes(PrefsFile()) : "";

    // The call is made for its effect alone: it loads the file and fills in the defaults. Ending
    // the store straight afterwards shows whether that work was mistaken for a change worth
    // saving.
    Prefs();
    CPreferences::Terminate();
    if (c.file != nullptr)
        EXPECT_EQ(ReadFileBytes(PrefsFile()), before) << "filling in defaults caused a save";
    else
        EXPECT_FALSE(fs::exists(PrefsFile())) << "filling in defaults caused a save";

    EXPECT_EQ(OrvoInMemory(), ExpectedOrvo(c.expected));
}

// A time goes with its switch. StartWhenIdle without IdleTime stays without it, while an IdleTime
// of 7.5 without the switch is replaced along with it, giving false and 2. Likewise a
// WatchFolderWaitTime of 9.25 stays beside its switch, and 9 without one becomes 2. A number that
// does not fit counts as mistyped: 4294967296 is one more than 32 bits hold, so XMPExportOptions
// becomes 10, as it does for -1 or a text.
INSTANTIATE_TEST_SUITE_P(
    Files, PreferencesDefaultsTest,
    ::testing::Values(
        DefaultsCase{"NoFile", nullptr, {}}, DefaultsCase{"EmptyRootList", "", {}},
        DefaultsCase{"OrvoIsNotAList", "<key>Orvo</key><string>x</string>", {}},
        DefaultsCase{"StartWhenIdleWithoutIdleTime",
                     "<key>Orvo</key><dict><key>StartWhenIdle</key><true/></dict>",
                     {{"StartWhenIdle", "<true/>"}, {"IdleTime", ""}}},
        DefaultsCase{"IdleTimeWithoutStartWhenIdle",
                     "<key>Orvo</key><dict><key>IdleTime</key><real>7.5</real></dict>",
                     {}},
        DefaultsCase{
            "WatchFolderWaitKeepsItsTime",
            "<key>Orvo</key><dict><key>WatchFolderWait</key><false/>"
            "<key>WatchFolderWaitTime</key><real>9.25</real></dict>",
            {{"WatchFolderWait", "<false/>"}, {"WatchFolderWaitTime", "<real>9.25</real>"}}},
        DefaultsCase{"WatchFolderWaitTimeWithoutSwitch",
                     "<key>Orvo</key><dict><key>WatchFolderWaitTime</key><real>9</real></dict>",
                     {}},
        DefaultsCase{"XMPExportOptionsAsText",
                     "<key>Orvo</key><dict><key>XMPExportOptions</key><string>3</string></dict>",
                     {}},
        DefaultsCase{"XMPExportOptionsNegative",
                     "<key>Orvo</key><dict><key>XMPExportOptions</key><integer>-1</integer></dict>",
                     {}},
        DefaultsCase{"XMPExportOptionsTooLarge",
                     "<key>Orvo</key><dict><key>XMPExportOptions</key><integer>4294967296"
                     "</integer></dict>",
                     {}},
        DefaultsCase{"BoolStoredAsInteger",
                     "<key>Orvo</key><dict><key>WarnOnRemove</key><integer>0</integer></dict>",
                     {}},
        DefaultsCase{"PresentValuesAndOtherKeysStay",
                     "<key>Orvo</key><dict><key>WarnOnRemove</key><false/>"
                     "<key>XMPExportOptions</key><integer>3</integer>"
                     "<key>TopLevelThinningTemplateFilePath</key><string>/t.xmp</string>"
                     "<key>Custom</key><string>kept</string></dict>",
                     {{"WarnOnRemove", "<false/>"},
                      {"XMPExportOptions", "<integer>3</integer>"},
                      {"TopLevelThinningTemplateFilePath", "<string>/t.xmp</string>"},
                      {"Custom", "<string>kept</string>"}}}),
    [](const auto& inInfo) { return std::string(inInfo.param.name); });

// ---- Loading: damaged files

struct DamagedCase
{
    const char* name;
    std::string bytes;
};

// Prints the name and not the bytes, which run to 16 MiB in one of the cases.
void PrintTo(const DamagedCase& inCase, std::ostream* outStream)
{
    *outStream << inCase.name;
}

class PreferencesDamagedFileTest : public PreferencesTest,
                                   public ::testing::WithParamInterface<DamagedCase>
{
};

TEST_P(PreferencesDamagedFileTest, IsReadAsFarAsItGoesAndKeptBeforeItIsReplaced)
{
    const std::string& damaged = GetParam().bytes;
    WriteFile(PrefsFile(), damaged);

    bool warn = false;
    EXPECT_TRUE(Prefs().GetPref(kPrefKey_WarnOnRemove, warn)) << "defaults complete the list";
    // This first store is ended without a change. Loading a damaged file must neither repair it
    // nor make a copy; both wait until there is something to save.
    CPreferences::Terminate();
    EXPECT_EQ(ReadFileBytes(PrefsFile()), damaged) << "replaced without a change";
    EXPECT_FALSE(fs::exists(PrefsDir() / "OrvoPrefs.xml.bad"));

    // Now there is a change, so the file is about to be replaced, and its old bytes have to be put
    // aside first, exactly as they were.
    Prefs().SetPref(kPrefKey_OutputFilePath, UTF16String(u"/new"));
    CPreferences::Terminate();
    EXPECT_EQ(ReadFileBytes(PrefsDir() / "OrvoPrefs.xml.bad"), damaged);
    UTF16String text;
    EXPECT_TRUE(ReadOrvo(PrefsFile()).GetValue("OutputFilePath", text));
    EXPECT_EQ(text, u"/new");

    // The replaced file loads: a later save leaves the kept copy alone.
    Prefs().SetPref(kPrefKey_OutputFilePath, UTF16String(u"/newer"));
    CPreferences::Terminate();
    EXPECT_EQ(ReadFileBytes(PrefsDir() / "OrvoPrefs.xml.bad"), damaged);
}

namespace
{
// Cuts a valid file in half, so the elements still open at that point are never closed.
std::string Truncated()
{
    const std::string full = OrvoFile("<key>OutputFilePath</key><string>/old</string>"
                                      "<key>WarnOnRemove</key><false/>");
    return full.substr(0, full.size() / 2);
}

// The text is complete and its tags match; the depth of 20000 lists is the whole difficulty. A
// reader that calls itself for each level could run out of stack here, so it has to stop at a
// limit and treat the file as damaged.
std::string DeeplyNested()
{
    std::string body;
    for (int i = 0; i < 20000; ++i)
        body += "<key>a</key><dict>";
    for (int i = 0; i < 20000; ++i)
        body += "</dict>";
    return Plist("<key>Orvo</key><dict>" + body + "</dict>");
}
} // namespace

// An empty file counts as damaged, unlike a missing one, and is kept too. The last case is 16 <<
// 20, that is 16777216, opening brackets, none of which starts a complete tag; it must be dealt
// with in reasonable time.
INSTANTIATE_TEST_SUITE_P(
    Files, PreferencesDamagedFileTest,
    ::testing::Values(DamagedCase{"Empty", ""}, DamagedCase{"Garbage", "\x01\x02not xml at all"},
                      DamagedCase{"Truncated", Truncated()},
                      DamagedCase{"RootIsNotADict",
                                  "<?xml version=\"1.0\"?><plist version=\"1.0\"><array/></plist>"},
                      DamagedCase{"InvalidUTF8", OrvoFile("<key>OutputFilePath</key><string>\xff"
                                                          "\xfe</string>")},
                      DamagedCase{"DeeplyNested", DeeplyNested()},
                      DamagedCase{"HugeGarbage", std::string(16 << 20, '<')}),
    [](const auto& inInfo) { return std::string(inInfo.param.name); });

TEST_F(PreferencesTest, AHugeDamagedFileIsKeptWithoutWritingItsBytesAgain)
{
    // Sparse: larger than any preference file may be, yet it takes no room on disk.
    const std::uintmax_t size = std::uintmax_t{300} << 20;
    WriteFile(PrefsFile(), "garbage");
    // Stretches the seven bytes to 314572800 without writing the rest, which reads as zeros. The
    // size is what makes the file too large; the text at its start serves to recognise it later.
    fs::resize_file(PrefsFile(), size);

    Prefs().SetPref(kPrefKey_OutputFilePath, UTF16String(u"/new"));
    CPreferences::Terminate();

    const fs::path kept = PrefsDir() / "OrvoPrefs.xml.bad";
    ASSERT_EQ(fs::file_size(kept), size);
    std::string head(7, '\0');
    std::FILE* file = std::fopen(kept.c_str(), "rb");
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(std::fread(head.data(), 1, head.size(), file), head.size());
    std::fclose(file);
    EXPECT_EQ(head, "garbage");
    struct stat st;
    ASSERT_EQ(stat(kept.c_str(), &st), 0);
    // st_blocks counts units of 512 bytes. The kept file may occupy less than 1 MiB although its
    // length is 300 MiB, which holds if the file itself was moved aside and would not if its bytes
    // had been read and written out in full.
    EXPECT_LT(st.st_blocks * 512, 1 << 20) << "the kept bytes were written out again";
    EXPECT_TRUE(ReadOrvo(PrefsFile()).Has("OutputFilePath"));
}

TEST_F(PreferencesTest, DamagedFileThatCannotBeKeptIsNotReplaced)
{
    WriteFile(PrefsFile(), "garbage");
    // A folder with something in it stands at the copy's path, so the damaged file cannot be put
    // there. The save has to give up then, since going on would destroy the only copy of the old
    // bytes.
    fs::create_directories(PrefsDir() / "OrvoPrefs.xml.bad" / "in the way");

    Prefs().SetPref(kPrefKey_OutputFilePath, UTF16String(u"/new"));
    Prefs().SaveCurrentPrefs();
    EXPECT_EQ(ReadFileBytes(PrefsFile()), "garbage");

    fs::remove_all(PrefsDir() / "OrvoPrefs.xml.bad");
    CPreferences::Terminate(); // the save was not recorded as done: this one writes
    EXPECT_EQ(ReadFileBytes(PrefsDir() / "OrvoPrefs.xml.bad"), "garbage");
    EXPECT_TRUE(ReadOrvo(PrefsFile()).Has("OutputFilePath"));
}

// ---- Typed access

TEST_F(PreferencesTest, GetPrefReadsOnlyAValueOfTheRequestedType)
{
    WriteFile(PrefsFile(), OrvoFile("<key>B</key><true/><key>N</key><integer>-5</integer>"
                                    "<key>U</key><integer>4000000000</integer>"
                                    "<key>R</key><real>1.5</real><key>S</key><string>s</string>"));
    // These starting values double as markers: after the refused reads they must still be there,
    // which shows that a failed read does not touch its variable.
    bool b = false;
    unsigned int u = 77;
    double d = -1.0;
    UTF16String s = u"unchanged";

    EXPECT_FALSE(Prefs().GetPref("Missing", b));
    EXPECT_FALSE(b);
    EXPECT_FALSE(Prefs().GetPref("N", u)) << "a negative integer is no unsigned int";
    EXPECT_FALSE(Prefs().GetPref("S", u));
    EXPECT_FALSE(Prefs().GetPref("B", d));
    EXPECT_FALSE(Prefs().GetPref("R", s));
    EXPECT_EQ(u, 77u);
    EXPECT_EQ(d, -1.0);
    EXPECT_EQ(s, u"unchanged");

    EXPECT_TRUE(Prefs().GetPref("B", b));
    // 4000000000 is more than a signed 32-bit integer holds but fits an unsigned one, so it must
    // be read in full, whereas the -5 above was refused.
    EXPECT_TRUE(Prefs().GetPref("U", u));
    EXPECT_TRUE(Prefs().GetPref("R", d));
    EXPECT_TRUE(Prefs().GetPref("S", s));
    EXPECT_TRUE(b);
    EXPECT_EQ(u, 4000000000u);
    EXPECT_EQ(d, 1.5);
    EXPECT_EQ(s, u"s");
}

TEST_F(PreferencesTest, SetPrefValuesSurviveARestartWithTheirTypes)
{
    // The values are chosen to be hard to file. 4294967295 is the largest 32-bit number. 0.1 has
    // no exact binary form, so it comes back equal only if enough digits are written. XML readers
    // turn a plain carriage return and line feed into one line feed, so the return has to be
    // escaped. The last character takes two UTF-16 units.
    EXPECT_TRUE(Prefs().SetPref(kPrefKey_DelayedStart, true));
    EXPECT_TRUE(Prefs().SetPref(kPrefKey_XMPExportOptions, 4294967295u));
    EXPECT_TRUE(Prefs().SetPref(kPrefKey_DelayStartTime, 0.1));
    EXPECT_TRUE(
        Prefs().SetPref(kPrefKey_OutputFilePath, UTF16String(u"/M\u00fcnchen\r\n\U0001F600")));
    // U+0001 may not appear in XML 1.0, even escaped. Refusing it here, before it is in the list,
    // keeps one bad text from spoiling the save of the other values.
    EXPECT_FALSE(Prefs().SetPref(kPrefKey_BatchSaveLocation, UTF16String(u"a\u0001b")))
        << "a text the file cannot carry is refused";
    CPreferences::Terminate();

    bool b = false;
    unsigned int u = 0;
    double d = 0;
    UTF16String s;
    EXPECT_TRUE(Prefs().GetPref(kPrefKey_DelayedStart, b));
    EXPECT_TRUE(Prefs().GetPref(kPrefKey_XMPExportOptions, u));
    EXPECT_TRUE(Prefs().GetPref(kPrefKey_DelayStartTime, d));
    EXPECT_TRUE(Prefs().GetPref(kPrefKey_OutputFilePath, s));
    EXPECT_TRUE(b);
    EXPECT_EQ(u, 4294967295u);
    EXPECT_EQ(d, 0.1);
    EXPECT_EQ(s, u"/M\u00fcnchen\r\n\U0001F600");
    // The refused text was not put into the list either; the key has no default, so nothing may be
    // found.
    EXPECT_FALSE(Prefs().GetPref(kPrefKey_BatchSaveLocation, s));
}

// ---- Saving

TEST_F(PreferencesTest, ASaveWritesOnceAndNotAgainWhileNothingChanges)
{
    Prefs().SetPref(kPrefKey_OutputFilePath, UTF16String(u"/out"));
    Prefs().SaveCurrentPrefs();
    ASSERT_TRUE(fs::exists(PrefsFile()));
    // The state covers the whole home and not just the preferences folder, so something written
    // elsewhere would show as well.
    const TreeState saved = StateOf(TestHome());

    Prefs().SaveCurrentPrefs();
    Prefs().SetPref(kPrefKey_OutputFilePath, UTF16String(u"/out")); // the same value again
    CPreferences::Terminate();
    EXPECT_EQ(StateOf(TestHome()), saved);
}

TEST_F(PreferencesTest, SetPrefThenTerminateWritesTheFile)
{
    WriteFile(PrefsFile(), OrvoFile("<key>OutputFilePath</key><string>/old</string>"));
    const ino_t before = InodeOf(PrefsFile());
    Prefs().SetPref(kPrefKey_OutputFilePath, UTF16String(u"/new"));
    CPreferences::Terminate();

    // The old file still exists while the new one is written beside it, so the two cannot share an
    // inode number and a difference proves that the file was replaced, not rewritten in place.
    EXPECT_NE(InodeOf(PrefsFile()), before) << "replaced by an atomic rename";
    UTF16String text;
    EXPECT_TRUE(ReadOrvo(PrefsFile()).GetValue("OutputFilePath", text));
    EXPECT_EQ(text, u"/new");
    EXPECT_EQ(std::distance(fs::directory_iterator(PrefsDir()), fs::directory_iterator()), 1)
        << "only the preference file: no temporary file, no settings file";
}

TEST_F(PreferencesTest, TerminateWithoutAChangeDoesNotTouchTheDisk)
{
    WriteFile(PrefsFile(), OrvoFile("<key>OutputFilePath</key><string>/old</string>"));
    // An empty user still gives a settings file, so both files that the store reads exist, and
    // neither may be written.
    WriteNuvoUser("");
    const TreeState before = StateOf(TestHome());

    // Initialize also brings the store and the host back-end into agreement; with nothing changed
    // in the store that must not lead to a save either.
    CPreferences::Initialize();
    UTF16String text;
    EXPECT_TRUE(Prefs().GetPref(kPrefKey_OutputFilePath, text));
    CPreferences::Terminate();
    EXPECT_EQ(StateOf(TestHome()), before);
}

TEST_F(PreferencesTest, AFailedSaveIsTriedAgainByTheNextSave)
{
    // A non-empty folder where the file should be: the rename over it fails, even for root.
    fs::create_directories(PrefsFile() / "blocker");
    Prefs().SetPref(kPrefKey_OutputFilePath, UTF16String(u"/new"));
    Prefs().SaveCurrentPrefs();
    EXPECT_TRUE(fs::is_directory(PrefsFile()));

    fs::remove_all(PrefsFile());
    // No value is set between the two saves. The second has something to write only because the
    // first left the change marked as pending when it failed.
    Prefs().SaveCurrentPrefs();
    UTF16String text;
    EXPECT_TRUE(ReadOrvo(PrefsFile()).GetValue("OutputFilePath", text));
    EXPECT_EQ(text, u"/new");
}

TEST_F(PreferencesTest, EverythingElseInTheRootIsWrittenBackUnchanged)
{
    // The file has no "Orvo" list at all, so the save has to add one beside entries the store
    // knows nothing about, here a list and a text.
    WriteFile(PrefsFile(), Plist("<key>Another</key><dict><key>x</key><integer>1</integer></dict>"
                                 "<key>Top</key><string>t</string>"));
    Prefs().SetPref(kPrefKey_OutputFilePath, UTF16String(u"/new"));
    CPreferences::Terminate();

    proplist::PropList root = ReadList(PrefsFile());
    proplist::PropList expected;
    proplist::utils::ParseXML(
        Plist("<key>Another</key><dict><key>x</key><integer>1</integer></dict>"
              "<key>Top</key><string>t</string>"),
        expected, true);
    // Taking out the store's own list leaves what should be the original root, which is then
    // compared as a whole, types included.
    EXPECT_TRUE(root.Remove("Orvo"));
    EXPECT_EQ(root, expected);
}

TEST_F(PreferencesTest, WriteAllPropsAndReadOrvoPropsWorkOnTheCurrentUsersFile)
{
    Prefs().SetCurrentUser(u"dana", u"");
    proplist::PropList written;
    written.GetOrCreateSubList("Orvo")->SetValue("OutputFilePath", u"/dana");
    // The given list becomes the file as it stands: the comparison below would fail if defaults or
    // values from memory were mixed in.
    Prefs().WriteAllProps(written);
    EXPECT_EQ(ReadList(PrefsFile("dana")), written);

    proplist::PropList into;
    into.SetValue("Before", true);
    proplist::PropList* orvo = Prefs().ReadOrvoProps(into);
    ASSERT_NE(orvo, nullptr);
    // The pointer leads into the caller's own list and is no copy, so it can be used only as long
    // as that list exists.
    EXPECT_EQ(orvo, into.GetSubList("Orvo"));
    EXPECT_TRUE(into.Has("Before")) << "merged, not cleared";
    UTF16String text;
    EXPECT_TRUE(orvo->GetValue("OutputFilePath", text));
    EXPECT_EQ(text, u"/dana");
}

// ---- Saves shared between processes

// Another process's save, as the bytes it leaves: the file read, changed and written whole.
void ChangeFileUnderneath(const fs::path& inPath, void (*inChange)(proplist::PropList& ioRoot))
{
    // Runs in the same process but goes around the store, which therefore knows nothing of the
    // change. The change is a plain function pointer, so a lambda passed here cannot capture
    // anything.
    proplist::PropList root = ReadList(inPath);
    inChange(root);
    proplist::utils::SavePropList(U16(inPath.string()), root);
}

// Gives no value for a missing key and also for one of another type, so one comparison with a text
// checks presence, type and content.
std::optional<UTF16String> TextIn(const proplist::PropList& inList, const char* inKey)
{
    UTF16String text;
    if (!inList.GetValue(inKey, text))
        return std::nullopt;
    return text;
}

TEST_F(PreferencesTest, ASaveKeepsWhatAnotherProcessSavedSinceTheLoad)
{
    WriteFile(PrefsFile(), Plist("<key>Other</key><integer>1</integer><key>Orvo</key><dict>"
                                 "<key>OutputFilePath</key><string>/old</string>"
                                 "<key>ScratchDiskLocation</key><string>/old</string></dict>"));
    // This call also loads the store, and it has to come before the change to the file. In the
    // other order the store would load the foreign values and there would be nothing to merge.
    Prefs().SetPref(kPrefKey_OutputFilePath, UTF16String(u"/mine"));
    // The change covers the possible relations to this store: a key changed on both sides, one
    // changed only there, one added there, and an entry outside the "Orvo" list. Only the first is
    // decided by this store, with "/mine".
    ChangeFileUnderneath(PrefsFile(),
                         [](proplist::PropList& ioRoot)
                         {
                             ioRoot.SetValue("Other", std::int32_t{2});
                             proplist::PropList* orvo = ioRoot.GetSubList("Orvo");
                             orvo->SetValue("OutputFilePath", u"/theirs");
                             orvo->SetValue("ScratchDiskLocation", u"/theirs");
                             orvo->SetValue("DelayStartTime", 5.0);
                         });
    Prefs().SaveCurrentPrefs();

    const proplist::PropList root = ReadList(PrefsFile());
    const proplist::PropList orvo = *root.GetSubList("Orvo");
    EXPECT_EQ(TextIn(orvo, "OutputFilePath"), u"/mine") << "the later save of a key decides";
    EXPECT_EQ(TextIn(orvo, "ScratchDiskLocation"), u"/theirs") << "not changed here: kept";
    double delay = 0;
    EXPECT_TRUE(orvo.GetValue("DelayStartTime", delay));
    EXPECT_EQ(delay, 5.0);
    std::int32_t other = 0;
    EXPECT_TRUE(root.GetValue("Other", other));
    EXPECT_EQ(other, 2) << "the root's other entries are the file's";

    // Memory is left behind on purpose: the file now says "/theirs", but this store goes on
    // answering "/old" until it is loaded anew.
    UTF16String inMemory;
    EXPECT_TRUE(Prefs().GetPref(kPrefKey_ScratchDiskLocation, inMemory));
    EXPECT_EQ(inMemory, u"/old") << "a save does not reload";
}

// A save reads the file again only when it is no longer as this process left it; a change that
// keeps the file's size and sets its modification time back is such a change all the same.
TEST_F(PreferencesTest, ASaveMergesAChangeThatKeptTheSizeAndTheModificationTime)
{
    WriteFile(PrefsFile(), Plist("<key>Orvo</key><dict>"
                                 "<key>OutputFilePath</key><string>/old</string>"
                                 "<key>ScratchDiskLocation</key><string>/aaaa</string></dict>"));
    // After this save the store knows how it left the file. The change that follows is made to
    // look as much like that state as the system allows.
    Prefs().SetPref(kPrefKey_OutputFilePath, UTF16String(u"/first"));
    Prefs().SaveCurrentPrefs();
    const std::string saved = ReadFileBytes(PrefsFile());
    ASSERT_NE(saved.find("/aaaa"), std::string::npos);

    // Past the tick of the system's file clock in which the save changed the file.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    const int status = orvo::test::WaitChild(orvo::test::StartChild(
        [&]
        {
            struct stat before;
            if (stat(PrefsFile().c_str(), &before) != 0)
                return 1;
            std::string bytes = saved;
            // Both texts have five bytes, so the size stays the same, and writing in place keeps
            // the inode as well.
            bytes.replace(bytes.find("/aaaa"), 5, "/bbbb");
            // In place, the same number of bytes, and the modification time put back.
            FILE* file = std::fopen(PrefsFile().c_str(), "r+");
            if (file == nullptr || std::fwrite(bytes.data(), 1, bytes.size(), file) != bytes.size())
                return 2;
            // The file has to be closed before its times are set, because the buffered bytes may
            // reach it only now and would move the modification time again. The change time cannot
            // be set back by utimensat, so it remains as the sign that something happened.
            std::fclose(file);
            const timespec times[2] = {before.st_atim, before.st_mtim};
            return utimensat(AT_FDCWD, PrefsFile().c_str(), times, 0) == 0 ? 0 : 3;
        }));
    // The child's exit codes name the step that failed: 1 for reading the times, 2 for writing, 3
    // for putting the times back.
    ASSERT_EQ(orvo::test::ExitCode(status), 0);
    struct stat changed;
    ASSERT_EQ(stat(PrefsFile().c_str(), &changed), 0);
    ASSERT_EQ(static_cast<std::size_t>(changed.st_size), saved.size());

    Prefs().SetPref(kPrefKey_OutputFilePath, UTF16String(u"/second"));
    Prefs().SaveCurrentPrefs();
    const proplist::PropList orvo = *ReadList(PrefsFile()).GetSubList("Orvo");
    EXPECT_EQ(TextIn(orvo, "ScratchDiskLocation"), u"/bbbb") << "the other process's change";
    EXPECT_EQ(TextIn(orvo, "OutputFilePath"), u"/second");
}

TEST_F(PreferencesTest, DefaultsFilledInWhileLoadingYieldToAValueSavedMeanwhile)
{
    WriteFile(PrefsFile(), OrvoFile("<key>OutputFilePath</key><string>/old</string>"));
    Prefs().SetPref(kPrefKey_OutputFilePath, UTF16String(u"/mine"));
    // When loading, the store put true for WarnOnRemove into memory because the file lacked it.
    // Meanwhile another process saves false. A default that was filled in is no decision of the
    // user here, so it must not be merged as a change.
    ChangeFileUnderneath(PrefsFile(), [](proplist::PropList& ioRoot)
                         { ioRoot.GetSubList("Orvo")->SetValue("WarnOnRemove", false); });
    Prefs().SaveCurrentPrefs();

    const proplist::PropList orvo = ReadOrvo(PrefsFile());
    bool warn = true;
    EXPECT_TRUE(orvo.GetValue("WarnOnRemove", warn));
    EXPECT_FALSE(warn) << "another process's value, not the default filled in here";
    bool removeOnExit = false;
    EXPECT_TRUE(orvo.GetValue("RemoveOnExit", removeOnExit)) << "a default the file lacks";
    EXPECT_TRUE(removeOnExit);
}

// Where the file has nothing to merge with, the save writes the whole list, as a lone
// process does.
struct WholeWriteCase
{
    const char* name;
    const char* user;          // the store's current user when it saves
    // Runs between the store's change and its save. It is a plain function pointer, so the rows
    // can use only functions and constants, no captured values.
    void (*underneath)();      // another process, after the store loaded and before it saves
    const char* keptAsDamaged; // the bytes expected in "OrvoPrefs.xml.bad", if any
};

void PrintTo(const WholeWriteCase& inCase, std::ostream* outStream)
{
    *outStream << inCase.name;
}

// Ends in the middle of a tag name's content, so no list can be read from it and the save finds
// nothing to merge with.
constexpr const char* kDamagedBytes = "<?xml version=\"1.0\"?><plist><dict><key>Orvo";

class PreferencesWholeWriteTest : public PreferencesTest,
                                  public ::testing::WithParamInterface<WholeWriteCase>
{
};

TEST_P(PreferencesWholeWriteTest, WritesTheStoresWholeList)
{
    const WholeWriteCase& c = GetParam();
    WriteFile(PrefsFile(), OrvoFile("<key>OutputFilePath</key><string>/old</string>"));
    // The switch comes after the file without a user was written. As bob has no file yet, the
    // values loaded from that one are carried over to him, and the change below is then made in
    // his name.
    if (*c.user != '\0')
        Prefs().SetCurrentUser(U16(c.user), u"");
    Prefs().SetPref(kPrefKey_OutputFilePath, UTF16String(u"/mine"));
    c.underneath();
    Prefs().SaveCurrentPrefs();

    const proplist::PropList orvo = ReadOrvo(PrefsFile(c.user));
    EXPECT_EQ(TextIn(orvo, "OutputFilePath"), u"/mine");
    EXPECT_TRUE(orvo.Has("WarnOnRemove")) << "with the defaults filled in while loading";
    // Matters for bob: his file appeared after the store had taken over its values from elsewhere,
    // so it was never the basis of what is in memory, and the store's list replaces it.
    EXPECT_FALSE(orvo.Has("Theirs")) << "nothing of the file is merged in";
    const fs::path kept = PrefsFile(c.user).string() + ".bad";
    // A copy is wanted for damaged bytes only. A missing file leaves nothing to keep, and bob's
    // file was readable.
    EXPECT_EQ(fs::exists(kept), c.keptAsDamaged != nullptr);
    if (c.keptAsDamaged != nullptr)
    {
        EXPECT_EQ(ReadFileBytes(kept), c.keptAsDamaged);
    }
}

// Three ways to have nothing to merge with: no file any more, a file that cannot be read, and a
// readable file that the store's values did not come from.
INSTANTIATE_TEST_SUITE_P(
    NothingToMergeWith, PreferencesWholeWriteTest,
    ::testing::Values(
        WholeWriteCase{"FileRemoved", "", [] { fs::remove(PrefsFile()); }, nullptr},
        WholeWriteCase{"FileDamaged", "", [] { WriteFile(PrefsFile(), kDamagedBytes); },
                       kDamagedBytes},
        WholeWriteCase{"CarriedOverToAUserWhoseFileAppeared", "bob",
                       [] { WriteFile(PrefsFile("bob"), OrvoFile("<key>Theirs</key><true/>")); },
                       nullptr}),
    [](const ::testing::TestParamInfo<WholeWriteCase>& inInfo) { return inInfo.param.name; });

class PreferencesSharedFileTest : public PreferencesTest,
                                  public ::testing::WithParamInterface<const char*>
{
};

// Two processes each set a key of their own to 1, 2, ... 300, saving after every step. After
// each save a process must find its own value in the file and the other's never going back.
TEST_P(PreferencesSharedFileTest, ConcurrentSavesOfDifferentKeysKeepEveryKeysLastValue)
{
    const std::string user = GetParam();
    if (!user.empty())
        WriteNuvoUser(user);
    constexpr unsigned kSteps = 300;
    // Gives "Counter0" and "Counter1". Each process writes its own key and merely looks at the
    // other's, so a lost value can only come from a save that overwrote the whole file.
    const auto counter = [](int inProcess) { return "Counter" + std::to_string(inProcess); };

    // Holds both children until they exist, so that their saves overlap; started one by one, the
    // first could be far ahead before the second begins. The parent does not use the store itself,
    // so each child loads its own.
    orvo::test::StartGate gate;
    std::vector<pid_t> children;
    for (int process = 0; process < 2; ++process)
        children.push_back(orvo::test::StartChild(
            [&, process]
            {
                gate.Wait();
                unsigned lastOther = 0;
                for (unsigned step = 1; step <= kSteps; ++step)
                {
                    Prefs().SetPref(counter(process), step);
                    Prefs().SaveCurrentPrefs();
                    const proplist::PropList onDisk = ReadOrvo(PrefsFile(user));
                    unsigned mine = 0;
                    unsigned other = 0;
                    // The value just saved must be on disk whatever the other process did in
                    // between, because the other's save has to merge it and not write back an
                    // older list.
                    if (!onDisk.GetValue(counter(process), mine) || mine != step)
                        return 2;
                    // The result is ignored on purpose. Before the other process has saved for the
                    // first time the key is missing and the value stays 0, which is not less than
                    // the starting 0.
                    onDisk.GetValue(counter(1 - process), other);
                    if (other < lastOther)
                        return 3;
                    lastOther = other;
                }
                CPreferences::Terminate();
                return 0;
            }));
    gate.Open();
    for (const pid_t child : children)
        EXPECT_EQ(orvo::test::ExitCode(orvo::test::WaitChild(child)), 0)
            << "2: a process's own value was lost; 3: the other's went back";

    const proplist::PropList onDisk = ReadOrvo(PrefsFile(user));
    for (int process = 0; process < 2; ++process)
    {
        unsigned last = 0;
        EXPECT_TRUE(onDisk.GetValue(counter(process), last));
        EXPECT_EQ(last, kSteps) << counter(process);
    }
    EXPECT_TRUE(onDisk.Has("WarnOnRemove")) << "the defaults are written with the first save";
    // For alice the file without a user must not exist at all: she is the current user from the
    // first load on, so no save goes to the shared file.
    EXPECT_EQ(fs::exists(PrefsFile()), user.empty()) << "only the current user's file is written";
}

// The empty user needs a name of its own, since a test name cannot have an empty last part.
INSTANTIATE_TEST_SUITE_P(NoUserAndAUser, PreferencesSharedFileTest, ::testing::Values("", "alice"),
                         [](const ::testing::TestParamInfo<const char*>& inInfo)
                         { return *inInfo.param == '\0' ? "NoUser" : inInfo.param; });

// Runs inBody on a thread of its own that is never joined: a test can give up waiting for it
// (a save held up for good) without hanging in the future's destructor.
template <class Body> auto OnDetachedThread(Body inBody)
{
    // The future of a packaged task does not wait in its destructor, while the one returned by
    // std::async would. The future is taken before the task is moved into the thread, after which
    // it is no longer reachable here.
    std::packaged_task<decltype(inBody())()> task(std::move(inBody));
    auto result = task.get_future();
    std::thread(std::move(task)).detach();
    return result;
}

TEST_F(PreferencesTest, TheSaveLockHoldsUpSavesNotLoadsAndGoesWithAKilledHolder)
{
    using namespace std::chrono_literals;
    WriteFile(PrefsFile(), OrvoFile("<key>OutputFilePath</key><string>/old</string>"));
    // Through this pipe the child tells that it holds the lock. Waiting for that byte, and not for
    // some length of time, makes sure that the attempts below really meet a held lock.
    int locked[2];
    ASSERT_EQ(pipe(locked), 0);
    const pid_t holder = orvo::test::StartChild(
        [&]
        {
            // Takes the lock for the same preference file as the store's saves do, and keeps it
            // until the process ends.
            const vyrcore::filesupport::FileLock lock(
                vyrcore::filesupport::File(U16(PrefsFile().string())));
            (void)!write(locked[1], "L", 1);
            sleep(60); // until killed
            return 0;
        });
    // The parent gives up its own writing end first. If the child ended early, the read below
    // would then return 0 and fail the case, where an open end would leave it waiting forever.
    close(locked[1]);
    char byte = 0;
    ASSERT_EQ(read(locked[0], &byte, 1), 1) << "the other process could not take the lock";
    close(locked[0]);

    // Loading runs on a thread of its own so that a load that did wait for the lock fails the case
    // after ten seconds and does not block it.
    auto loaded = OnDetachedThread(
        []
        {
            UTF16String text;
            Prefs().GetPref(kPrefKey_OutputFilePath, text);
            return text;
        });
    ASSERT_EQ(loaded.wait_for(10s), std::future_status::ready) << "a load waited for the lock";
    EXPECT_EQ(loaded.get(), u"/old");

    // Changes memory only, so it needs no lock and can be done on the main thread while the other
    // process holds it.
    Prefs().SetPref(kPrefKey_OutputFilePath, UTF16String(u"/new"));
    auto saved = OnDetachedThread(
        []
        {
            Prefs().SaveCurrentPrefs();
            return true;
        });
    // Here the time running out is the expected result. 300 ms is the price of showing that the
    // save waits; the file is then checked to be unchanged.
    EXPECT_EQ(saved.wait_for(300ms), std::future_status::timeout) << "a save ignored the lock";
    EXPECT_EQ(TextIn(ReadOrvo(PrefsFile()), "OutputFilePath"), u"/old");

    // A killed process runs no destructors, so the lock must be given up by the system and not by
    // the lock object. The waiting save then goes on by itself, without being called again.
    kill(holder, SIGKILL);
    // -1 stands for a child that did not exit by itself, which is what the kill has to lead to; a
    // 0 would mean that its sleep had ended.
    EXPECT_EQ(orvo::test::ExitCode(orvo::test::WaitChild(holder, 10s)), -1);
    if (saved.wait_for(10s) != std::future_status::ready)
    {
        ADD_FAILURE() << "the lock outlived the process that held it";
        std::_Exit(1); // the store is still in use on the stuck thread: no tear-down
    }
    EXPECT_EQ(TextIn(ReadOrvo(PrefsFile()), "OutputFilePath"), u"/new");
}

// ---- Clearing

TEST_F(PreferencesTest, ClearPreferencesDeletesThePreferencesFolderAndEmptiesTheStore)
{
    // Clearing deletes a folder only if the configured one is the store's own, so the two are made
    // equal here. The next case shows what happens when they differ.
    vyrcore::config::SetClientPrefsDir(CPreferences::GetSystemPrefsDir().FullPath());
    Prefs().SetCurrentUser(u"erin", u"");
    Prefs().SetPref(kPrefKey_OutputFilePath, UTF16String(u"/x"));
    Prefs().SaveCurrentPrefs();
    ASSERT_TRUE(fs::exists(PrefsFile("erin")));

    EXPECT_EQ(Prefs().ClearPreferences(), 0);
    EXPECT_FALSE(fs::exists(PrefsDir()));
    EXPECT_TRUE(fs::is_directory(PrefsDir().parent_path())) << "only the preferences folder";

    // After clearing, the store has no list any more. Reading and setting each report that once,
    // which gives the two conditions expected below; the save and the shut-down pass over it
    // silently and must not bring the folder back.
    AssertCapture capture;
    UTF16String text = u"unchanged";
    EXPECT_FALSE(Prefs().GetPref(kPrefKey_OutputFilePath, text));
    EXPECT_EQ(text, u"unchanged");
    EXPECT_FALSE(Prefs().SetPref(kPrefKey_OutputFilePath, UTF16String(u"/y")));
    Prefs().SaveCurrentPrefs();
    CPreferences::Terminate();
    EXPECT_FALSE(fs::exists(PrefsDir())) << "shut-down re-created the preferences";
    EXPECT_EQ(capture.Conditions(), (std::vector<std::string>{"mOrvoPropList", "mOrvoPropList"}));
    // The path is still the cached one. Asking for it does not create the folder again, because
    // that happens only when the path is computed.
    EXPECT_EQ(U8(CPreferences::GetSystemPrefsDir().FullPath()), PrefsDir().string());
    EXPECT_FALSE(fs::exists(PrefsDir())) << "the cached folder is not made again";
}

TEST_F(PreferencesTest, ClearPreferencesRefusesAFolderThatIsNotTheStoresOwn)
{
    const std::string documents = (TestHome() / "Documents").string();
    // The configured folders are the documents folder, an empty path and the company folder. The
    // first and the last contain the store's folder, so deleting them would take away far more
    // than the preferences.
    for (const std::string& configured : {documents, std::string(), documents + "/Corvane"})
    {
        vyrcore::config::SetClientPrefsDir(U16(configured));
        Prefs().SetPref(kPrefKey_OutputFilePath, UTF16String(u"/x"));
        Prefs().SaveCurrentPrefs();

        AssertCapture capture;
        EXPECT_EQ(Prefs().ClearPreferences(), -1) << configured;
        EXPECT_EQ(capture.Conditions(),
                  (std::vector<std::string>{"Dir::PrefDir() == sSystemPrefDir"}));
        EXPECT_TRUE(fs::exists(PrefsFile())) << configured;
        // A refusal must come before anything is given up: the file is still there and the store
        // still answers from its list, unlike after a successful clearing.
        UTF16String text;
        EXPECT_TRUE(Prefs().GetPref(kPrefKey_OutputFilePath, text)) << "the store is as it was";
        CPreferences::Terminate();
    }
}

TEST_F(PreferencesTest, EachTypedAccessorHasItsOwnSilenceableReport)
{
    vyrcore::config::SetClientPrefsDir(CPreferences::GetSystemPrefsDir().FullPath());
    // Leaves the store without its list, so each accessor called below has something to report.
    Prefs().ClearPreferences();

    // Answers each report with the wish to ignore that place from then on. Of the six calls two
    // repeat an earlier one with the same type and stay silent, which leaves four: reading a bool,
    // reading a double, setting a bool, setting a double. A silenced accessor therefore hides
    // nothing of the others.
    AssertCapture capture(vyrcore::debug::AssertAction::kIgnoreAlways);
    bool b = false;
    double d = 0;
    Prefs().GetPref("k", b);
    Prefs().GetPref("k", b); // silenced
    Prefs().GetPref("k", d);
    Prefs().SetPref("k", true);
    Prefs().SetPref("k", true); // silenced
    Prefs().SetPref("k", 1.0);
    ASSERT_EQ(capture.Count(), 4u);
    for (const auto& report : capture.Reports())
    {
        EXPECT_EQ(report.condition, "mOrvoPropList");
        EXPECT_EQ(report.message, "");
        EXPECT_TRUE(std::string(report.file).ends_with("OrvoAppFoundation/Preferences.h")) << report.file;
    }
    // Entries 0 and 2 are the first read and the first set; their lines must differ so that a
    // report tells which of the two was called.
    EXPECT_NE(capture.Reports()[0].line, capture.Reports()[2].line)
        << "GetPref and SetPref report their own sites";
}

// ---- The cloud-account settings

TEST_F(PreferencesTest, SaveNuvoSettingsReportsAMissingPreferencesFolder)
{
    // Loads the store, and with it finds and makes the folder, so that the path is cached before
    // the folder disappears.
    Prefs();
    fs::remove_all(PrefsDir());
    AssertCapture capture;
    Prefs().SetCurrentUser(u"fay", u"");
    EXPECT_EQ(capture.Conditions(), (std::vector<std::string>{"sSystemPrefDir.Exists()"}));
    EXPECT_FALSE(fs::exists(PrefsDir() / "OrvoNuvoprefs")) << "the folder is not made here";
    // The failed save does not undo the change of user; the store goes on with fay although the
    // settings file does not name her.
    EXPECT_EQ(Prefs().GetCurrentUser(), u"fay") << "the change holds in memory";
}

TEST_F(PreferencesTest, SettingTheUserKeepsWhatAnotherProcessSavedInTheSettingsFile)
{
    WriteNuvoUser("alice");
    Prefs();
    // The entry is added after the store has read the settings, so it can survive only if the save
    // reads the file again and changes just its own two values.
    ChangeFileUnderneath(PrefsDir() / "OrvoNuvoprefs", [](proplist::PropList& ioRoot)
                         { ioRoot.GetOrCreateSubList("OtherTool")->SetValue("x", true); });
    Prefs().SetCurrentUser(u"bob", u"today");

    const proplist::PropList settings = ReadList(PrefsDir() / "OrvoNuvoprefs");
    ASSERT_NE(settings.GetSubList("NuvoDataListKey"), nullptr);
    EXPECT_EQ(TextIn(*settings.GetSubList("NuvoDataListKey"), "CurrentNuvoUserKey"), u"bob");
    EXPECT_EQ(TextIn(*settings.GetSubList("NuvoDataListKey"), "NuvoUserLastLoginKey"), u"today");
    EXPECT_TRUE(settings.GetSubList("OtherTool") != nullptr) << "another process's entry stays";
}

// ---- Mirroring with the host back-end

struct MirrorCase
{
    const char* name;
    // An empty optional stands for a property that is not held at all, which is different from one
    // held as false: only a held one can outrank the store.
    std::optional<bool> backend; // the back-end's property before
    bool readOnly;
    std::optional<bool> queued; // a back-end change pending until Synchronize
    std::optional<bool> stored; // "CacheSideBySideKey" in the file
    bool expectedStore;
    // Empty if the back-end must still not hold the property afterwards, as when it is read-only
    // and the store's value was refused.
    std::optional<bool> expectedBackend;
    bool expectWarning;
};

void PrintTo(const MirrorCase& inCase, std::ostream* outStream)
{
    *outStream << inCase.name;
}

class PreferencesMirrorTest : public PreferencesTest,
                              public ::testing::WithParamInterface<MirrorCase>
{
};

TEST_P(PreferencesMirrorTest, LoadPrefsLeavesStoreAndBackEndAgreeing)
{
    const MirrorCase& c = GetParam();
    if (c.stored)
        WriteFile(PrefsFile(), OrvoFile(std::string("<key>CacheSideBySideKey</key>") +
                                        (*c.stored ? "<true/>" : "<false/>")));
    if (c.backend)
        HT::testing::SetProperty(HT::kPrefsMediaCacheFilesSideBySide, *c.backend);
    // The mark is independent of a value: a property can be read-only without being held, and then
    // the write that would first give it a value is what brings the warning.
    HT::testing::SetPropertyReadOnly(HT::kPrefsMediaCacheFilesSideBySide, c.readOnly);
    if (c.queued)
        HT::testing::QueuePropertyChange(HT::kPrefsMediaCacheFilesSideBySide, *c.queued);

    CPreferences::Initialize();
    // Starts as the opposite of the expected value, so a read that stored nothing would be
    // noticed.
    bool store = !c.expectedStore;
    EXPECT_TRUE(Prefs().GetPref(kPrefKey_CacheSideBySideKey, store));
    EXPECT_EQ(store, c.expectedStore);
    EXPECT_EQ(HT::testing::GetProperty(HT::kPrefsMediaCacheFilesSideBySide), c.expectedBackend);
    // Exactly one call: without it a pending change would be missed, and the row with a queued
    // change depends on it coming before the values are compared.
    EXPECT_EQ(HT::testing::SynchronizeCount(), 1u);

    const auto messages = vyrcore::testing::DrainUIThreadMessages();
    if (c.expectWarning)
    {
        ASSERT_EQ(messages.size(), 1u);
        const auto* warning =
            dynamic_cast<const HT::OverrideReadOnlyPropertyWarningMessage*>(messages[0].get());
        ASSERT_NE(warning, nullptr);
        EXPECT_EQ(warning->GetPropertyKey(), HT::kPrefsMediaCacheFilesSideBySide);
    }
    else
    {
        EXPECT_TRUE(messages.empty());
    }

    // A value that changed is saved with the next save.
    CPreferences::Terminate();
    // A key missing from the file counts as false, its default. A file is expected if there was
    // one before or the value changed. A stored false that becomes true is a change and is saved;
    // no file and an expected false is none, so no file may appear.
    const bool changed = c.stored.value_or(false) != c.expectedStore;
    ASSERT_EQ(fs::exists(PrefsFile()), c.stored.has_value() || changed);
    if (fs::exists(PrefsFile()))
    {
        bool saved = !c.expectedStore;
        EXPECT_TRUE(ReadOrvo(PrefsFile()).GetValue("CacheSideBySideKey", saved));
        EXPECT_EQ(saved, c.expectedStore);
    }
}

// A value held by the back-end outranks the store's, so a stored false becomes true in the first
// row. If the back-end holds none, the store's value goes there, be it from the file or a default.
// In the last row the queued true arrives with Synchronize and then counts as held, so it too
// replaces the stored false.
INSTANTIATE_TEST_SUITE_P(
    Cases, PreferencesMirrorTest,
    ::testing::Values(
        MirrorCase{"BackEndValueWins", true, false, {}, false, true, true, false},
        MirrorCase{"StoreValueGoesToBackEnd", {}, false, {}, true, true, true, false},
        MirrorCase{"DefaultGoesToBackEnd", {}, false, {}, {}, false, false, false},
        MirrorCase{"ReadOnlyBackEndKeepsItsValueAndWarns", {}, true, {}, true, true, {}, true},
        MirrorCase{"QueuedBackEndChangeIsSeen", {}, false, true, false, true, true, false}),
    [](const auto& inInfo) { return std::string(inInfo.param.name); });

TEST_F(PreferencesTest, BackEndWithoutPropertyInterfaceFailsInitialize)
{
    HT::testing::SetHasPropertiesInterface(false);
    AssertCapture capture;
    // The exception leaves Initialize when the back-end is first used, after the store was built
    // and its defaults filled in. Preferences can therefore still be read afterwards, though
    // nothing was mirrored.
    EXPECT_THROW(CPreferences::Initialize(), vyrcore::classref::NullInterfaceException);
    EXPECT_EQ(capture.Conditions(), (std::vector<std::string>{"mIPtr != NULL"}));
    bool value = true;
    EXPECT_TRUE(Prefs().GetPref(kPrefKey_CacheSideBySideKey, value)) << "the store exists";
    EXPECT_FALSE(value);
}

// ---- The file format

TEST_F(PreferencesTest, ThePreferenceFileIsReadByAStandardPropertyListTool)
{
    if (!orvo::test::FindPlistutil())
        GTEST_SKIP() << "plistutil is not installed";
    // A letter outside ASCII and the characters &, < and > must be encoded so that another reader
    // gets the same text; the other values add a large integer, a real and a key with a blank.
    Prefs().SetPref(kPrefKey_OutputFilePath, UTF16String(u"/Users/\u00e5sa/Movies & <Clips>"));
    Prefs().SetPref(kPrefKey_XMPExportOptions, 4294967295u);
    Prefs().SetPref(kPrefKey_DelayStartTime, 0.125);
    Prefs().SetPref(kPrefKey_PresetPreference, UTF16String(u"Match Source"));
    CPreferences::Terminate();

    const fs::path binary = TestHome() / "prefs.bplist";
    const fs::path back = TestHome() / "prefs-again.xml";
    // The file goes through the tool's binary form and back, so the comparison depends on what the
    // tool understood and not on how the text was laid out. The wrapping macro is needed because a
    // fatal failure inside a helper ends only the helper.
    ASSERT_NO_FATAL_FAILURE(orvo::test::ConvertWithPlistutil(PrefsFile(), binary, "bin"));
    // The first eight bytes are the signature of a binary property list, which shows that a
    // conversion took place and the file was not merely copied.
    ASSERT_EQ(ReadFileBytes(binary).substr(0, 8), "bplist00");
    ASSERT_NO_FATAL_FAILURE(orvo::test::ConvertWithPlistutil(binary, back, "xml"));
    EXPECT_EQ(ReadList(back), ReadList(PrefsFile())) << "every key with its type and value";
}

// ---- What a save and a read report

using SaveResult = CPreferences::SaveOutcome::Result;

TEST_F(PreferencesTest, ASaveWithNothingToWriteIsASuccessAndTouchesNothing)
{
    // The default value again: nothing differs from what was loaded.
    Prefs().SetPref(kPrefKey_IncrementOutputFilePath, true);
    CPreferences::Terminate();
    EXPECT_EQ(CPreferences::GetLastSaveOutcome().result, SaveResult::kNothingToSave);
    // Without a write there is no path to tell, so the outcome's path is empty; a reader must look
    // at the result first.
    EXPECT_EQ(CPreferences::GetLastSaveOutcome().path, u"");
    EXPECT_FALSE(fs::exists(PrefsFile()));

    // A value that another process saved since the load, set here too: the merge leaves the
    // file as it is, so it is not written again.
    Prefs().SetPref(kPrefKey_OutputFilePath, UTF16String(u"/old"));
    CPreferences::Terminate();
    ASSERT_EQ(CPreferences::GetLastSaveOutcome().result, SaveResult::kSaved);
    // Loaded while the file still says "/old". The later "/theirs" is therefore a real change for
    // this store, and only the merge finds out that the file has that value already.
    Prefs(); // loaded
    ChangeFileUnderneath(PrefsFile(), [](proplist::PropList& ioRoot)
                         { ioRoot.GetSubList("Orvo")->SetValue("OutputFilePath", u"/theirs"); });
    const TreeState before = StateOf(TestHome());
    Prefs().SetPref(kPrefKey_OutputFilePath, UTF16String(u"/theirs"));
    Prefs().SaveCurrentPrefs();
    EXPECT_EQ(CPreferences::GetLastSaveOutcome().result, SaveResult::kNothingToSave);
    EXPECT_EQ(StateOf(TestHome()), before);
}

TEST_F(PreferencesTest, ASaveTellsTheFileItWroteAfterTheStoreIsGone)
{
    Prefs().SetPref(kPrefKey_OutputFilePath, UTF16String(u"/new"));
    CPreferences::Terminate();
    // The outcome does not belong to the store object, so it can be asked for after Terminate.
    // That is the only way to learn how the save at shut-down went.
    const CPreferences::SaveOutcome saved = CPreferences::GetLastSaveOutcome();
    EXPECT_EQ(saved.result, SaveResult::kSaved);
    EXPECT_EQ(saved.error, 0);
    EXPECT_EQ(U8(saved.path), PrefsFile().string());
    EXPECT_EQ(TextIn(ReadOrvo(PrefsFile()), "OutputFilePath"), u"/new");

    // The next save replaces the outcome.
    Prefs(); // loaded
    CPreferences::Terminate();
    EXPECT_EQ(CPreferences::GetLastSaveOutcome().result, SaveResult::kNothingToSave);
}

TEST_F(PreferencesTest, AFailedSaveTellsTheErrnoAndThePathThatFailed)
{
    // A file where the user's folder should be.
    WriteNuvoUser("alice");
    // The folder cannot be made where a file stands, and that file must not be replaced to make
    // room for it.
    WriteFile(PrefsDir() / "alice", "not a folder");
    Prefs().SetPref(kPrefKey_OutputFilePath, UTF16String(u"/new"));
    Prefs().SaveCurrentPrefs();
    const CPreferences::SaveOutcome failed = CPreferences::GetLastSaveOutcome();
    EXPECT_EQ(failed.result, SaveResult::kFailed);
    EXPECT_EQ(failed.error, ENOTDIR);
    // Only the beginning is checked, so the failing path may be the folder's own or that of the
    // file inside it.
    EXPECT_TRUE(U8(failed.path).starts_with((PrefsDir() / "alice").string())) << U8(failed.path);
    EXPECT_EQ(ReadFileBytes(PrefsDir() / "alice"), "not a folder");

    // The same for the settings file: a folder with something in it stands at its path.
    fs::remove(PrefsDir() / "OrvoNuvoprefs");
    fs::create_directories(PrefsDir() / "OrvoNuvoprefs" / "blocker");
    Prefs().SetCurrentUser(u"bob", u"");
    // Settings and preferences keep separate outcomes, so this one is not mixed up with the failed
    // preference save above. The error differs too: EISDIR, because what stands in the way here is
    // a folder.
    const CPreferences::SaveOutcome nuvo = CPreferences::GetLastNuvoSaveOutcome();
    EXPECT_EQ(nuvo.result, SaveResult::kFailed);
    EXPECT_EQ(nuvo.error, EISDIR);
    EXPECT_EQ(U8(nuvo.path), (PrefsDir() / "OrvoNuvoprefs").string());
}

TEST_F(PreferencesTest, TheSettingsSaveTellsWhatItDid)
{
    Prefs().SetCurrentUser(u"alice", u"today");
    EXPECT_EQ(CPreferences::GetLastNuvoSaveOutcome().result, SaveResult::kSaved);
    EXPECT_EQ(U8(CPreferences::GetLastNuvoSaveOutcome().path),
              (PrefsDir() / "OrvoNuvoprefs").string());
    const TreeState before = StateOf(TestHome());

    // Both the user and the login text are the same as before. A different login text alone would
    // be a change of the file.
    Prefs().SetCurrentUser(u"alice", u"today"); // what the file holds already
    EXPECT_EQ(CPreferences::GetLastNuvoSaveOutcome().result, SaveResult::kNothingToSave);
    EXPECT_EQ(StateOf(TestHome()), before);
}

TEST_F(PreferencesTest, ARemovalMergesWithWhatAnotherProcessSaved)
{
    WriteFile(PrefsFile(), OrvoFile("<key>OutputFilePath</key><string>/old</string>"
                                    "<key>ScratchDiskLocation</key><string>/old</string>"));
    // The answer tells whether there was anything to remove, judged by the list in memory.
    EXPECT_FALSE(Prefs().RemovePref("NoSuchKey"));
    EXPECT_TRUE(Prefs().RemovePref(kPrefKey_OutputFilePath));
    UTF16String text;
    EXPECT_FALSE(Prefs().GetPref(kPrefKey_OutputFilePath, text)) << "gone from memory at once";
    // The file still holds the removed key when the other process saves, so its save brings the
    // old text along. The merge must apply the removal to that newer file and not take the key for
    // something the other process added.
    ChangeFileUnderneath(PrefsFile(),
                         [](proplist::PropList& ioRoot)
                         {
                             proplist::PropList* orvo = ioRoot.GetSubList("Orvo");
                             orvo->SetValue("ScratchDiskLocation", u"/theirs");
                             orvo->SetValue("DelayStartTime", 5.0);
                         });
    Prefs().SaveCurrentPrefs();
    EXPECT_EQ(CPreferences::GetLastSaveOutcome().result, SaveResult::kSaved);

    const proplist::PropList orvo = ReadOrvo(PrefsFile());
    EXPECT_FALSE(orvo.Has("OutputFilePath")) << "the removal reached the file";
    EXPECT_EQ(TextIn(orvo, "ScratchDiskLocation"), u"/theirs");
    EXPECT_TRUE(orvo.Has("DelayStartTime")) << "what the other process added stays";

    // Removing a key the file no longer holds changes nothing there.
    ChangeFileUnderneath(PrefsFile(), [](proplist::PropList& ioRoot)
                         { ioRoot.GetSubList("Orvo")->Remove("ScratchDiskLocation"); });
    const TreeState before = StateOf(TestHome());
    // Still true, because memory holds the key from the load although the file has lost it
    // meanwhile. The removal is then pending, but merging it finds nothing to take out, so the
    // save has nothing to write.
    EXPECT_TRUE(Prefs().RemovePref(kPrefKey_ScratchDiskLocation));
    Prefs().SaveCurrentPrefs();
    EXPECT_EQ(CPreferences::GetLastSaveOutcome().result, SaveResult::kNothingToSave);
    EXPECT_EQ(StateOf(TestHome()), before);
}

TEST_F(PreferencesTest, TheReadReportTellsWhatStandsAtTheFilesPath)
{
    using Outcome = CPreferences::ReadOutcome;
    struct Case
    {
        const char* what;
        void (*make)(const fs::path& inPath);
        Outcome outcome;
        // The errno of the attempt to open the file. It is 0 for the damaged file as well, since
        // that one could be read and only its content was wrong.
        int error;
    };
    // A row with kNoFile need not mean an empty path: a folder, a link to nothing and a link to
    // itself stand there, and the error tells them apart. The name of 300 characters exceeds the
    // usual limit of 255 for one path component, so no such file can exist.
    const Case cases[] = {
        {"nothing", [](const fs::path&) {}, Outcome::kNoFile, ENOENT},
        {"a folder", [](const fs::path& inPath) { fs::create_directories(inPath / "x"); },
         Outcome::kNoFile, EISDIR},
        {"a dangling link",
         [](const fs::path& inPath) { fs::create_symlink(inPath.parent_path() / "gone", inPath); },
         Outcome::kNoFile, ENOENT},
        {"a link loop", [](const fs::path& inPath) { fs::create_symlink(inPath, inPath); },
         Outcome::kNoFile, ELOOP},
        {"a link to a name too long for any file",
         [](const fs::path& inPath) { fs::create_symlink("/" + std::string(300, 'n'), inPath); },
         Outcome::kNoFile, ENAMETOOLONG},
        {"bad XML",
         [](const fs::path& inPath) { orvo::test::WriteFileBytes(inPath, "<plist><dict>"); },
         Outcome::kDamaged, 0},
        {"a whole file", [](const fs::path& inPath) { orvo::test::WriteFileBytes(inPath, OrvoFile("")); },
         Outcome::kRead, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // In a child, each with a fresh store of its own over the same home.
        const int status = orvo::test::WaitChild(orvo::test::StartChild(
            [&]
            {
                fs::remove_all(PrefsDir());
                fs::create_directories(PrefsDir());
                c.make(PrefsFile());
                const CPreferences::ReadReport report = Prefs().GetPrefsReadReport();
                // A damaged copy is announced only for a file that was read and found damaged;
                // where there is no file, the next save has nothing to put aside.
                const bool right = report.outcome == c.outcome && report.error == c.error &&
                                   U8(report.file.FullPath()) == PrefsFile().string() &&
                                   report.damagedCopyAtNextSave == (c.outcome == Outcome::kDamaged);
                // Written to the error stream because a failed expectation inside the child would
                // not reach the parent, which learns only the exit code.
                if (!right)
                    std::fprintf(stderr, "outcome %d error %d damagedCopy %d\n",
                                 static_cast<int>(report.outcome), report.error,
                                 report.damagedCopyAtNextSave);
                return right ? 0 : 1;
            }));
        EXPECT_EQ(orvo::test::ExitCode(status), 0);
    }
}

// Root reads every file, so the unreadable file is read by an unprivileged child.
TEST_F(PreferencesTest, AnUnreadableFileIsReportedDamaged)
{
    constexpr uid_t kNobody = 65534;
    WriteFile(PrefsFile(), OrvoFile(""));
    fs::permissions(PrefsFile(), fs::perms::none);
    if (geteuid() == 0)
    {
        // The unprivileged child must reach the file.
        for (fs::path folder = PrefsDir(); folder != TestHome().parent_path();
             folder = folder.parent_path())
            fs::permissions(folder, fs::perms::others_exec, fs::perm_options::add);
    }
    const int status = orvo::test::WaitChild(orvo::test::StartChild(
        [&]
        {
            // The group is changed first, since after giving up root's user id the process may no
            // longer change its group. If the test is run without root, the file's missing
            // permissions stop the child as it is.
            if (geteuid() == 0 && (setgid(kNobody) != 0 || setuid(kNobody) != 0))
                return 3;
            // In read-only use the store makes and writes nothing, which suits a child that may
            // not own the folder.
            CPreferences::SetReadOnly(true);
            const CPreferences::ReadReport report = Prefs().GetPrefsReadReport();
            return report.outcome == CPreferences::ReadOutcome::kDamaged && report.error == EACCES
                       ? 0
                       : 1;
        }));
    EXPECT_EQ(orvo::test::ExitCode(status), 0);
}

TEST_F(PreferencesTest, TheFiledListIsTheFilesWithoutTheDefaults)
{
    EXPECT_TRUE(Prefs().GetFiledPrefs().IsEmpty()) << "no file";
    // Ends the store that found no file, so that the next call loads the one written below.
    CPreferences::Terminate();

    WriteFile(PrefsFile(), OrvoFile("<key>OutputFilePath</key><string>/old</string>"
                                    "<key>WarnOnRemove</key><integer>3</integer>"));
    const proplist::PropList filed = Prefs().GetFiledPrefs();
    EXPECT_EQ(TextIn(filed, "OutputFilePath"), u"/old");
    EXPECT_EQ(filed.Kind("WarnOnRemove"), proplist::ValueKind::kInteger)
        << "the file's value of another type, not the default put in its place";
    EXPECT_FALSE(filed.Has("IncrementOutputFilePath"));
    // The list in memory differs from the filed one here: the integer 3 was replaced by the
    // default, so reading a bool succeeds although the file holds none.
    bool warn = false;
    EXPECT_TRUE(Prefs().GetPref(kPrefKey_WarnOnRemove, warn));
}

TEST_F(PreferencesTest, ASettingsFileDamagedAfterTheLoadIsKeptBeforeTheSaveReplacesIt)
{
    WriteNuvoUser("alice");
    EXPECT_EQ(Prefs().GetCurrentUser(), u"alice");
    const std::string damaged = "<?xml version=\"1.0\"?><plist><dict><key>Nuvo";
    // At loading time the file was whole, so nothing remembered from then marks it as damaged. The
    // save has to read it again to notice, and only then can it keep the bytes.
    WriteFile(PrefsDir() / "OrvoNuvoprefs", damaged);
    Prefs().SetCurrentUser(u"bob", u"");
    EXPECT_EQ(ReadFileBytes(PrefsDir() / "OrvoNuvoprefs.bad"), damaged);
    EXPECT_EQ(CPreferences::GetLastNuvoSaveOutcome().result, SaveResult::kSaved);

    // A settings file that this save made empty itself is no damaged file: nothing is kept.
    CPreferences::Terminate();
    fs::remove(PrefsDir() / "OrvoNuvoprefs");
    fs::remove(PrefsDir() / "OrvoNuvoprefs.bad");
    // With both files gone the settings file is created anew, and no copy may appear beside it.
    // The read report then speaks of a readable file, although none was there when the store was
    // loaded.
    Prefs().SetCurrentUser(u"carl", u"");
    EXPECT_FALSE(fs::exists(PrefsDir() / "OrvoNuvoprefs.bad"));
    EXPECT_EQ(Prefs().GetNuvoReadReport().outcome, CPreferences::ReadOutcome::kRead);
}

TEST(PreferenceKeyTable, LooksUpEachKeyByItsTextWithItsDefaultAndSwitch)
{
    // The table and the list of known keys must cover the same number of keys, so a key added to
    // just one of them is noticed here.
    ASSERT_EQ(std::size(kPrefKeyTable), CPreferences::GetKnownKeys().size());
    const PrefKeyInfo* preset = LookUpPrefKey("Preset Preference");
    ASSERT_NE(preset, nullptr);
    EXPECT_EQ(preset->name, kPrefKey_PresetPreference);
    const PrefKeyInfo* idle = LookUpPrefKey(kPrefKey_IdleTime);
    ASSERT_NE(idle, nullptr);
    EXPECT_EQ(idle->type, PrefType::kReal);
    // std::get throws if the stored default is of another type, so this line also checks that it
    // agrees with the declared kind.
    EXPECT_EQ(std::get<double>(idle->defaultValue), 2.0);
    // This link is what the loading cases above rely on: the default time is filled in together
    // with its switch and not by itself.
    EXPECT_EQ(idle->switchKey, kPrefKey_StartWhenIdle);
    EXPECT_EQ(LookUpPrefKey("PresetPreference"), nullptr) << "the text, not the constant's name";
    EXPECT_EQ(LookUpPrefKey("WindowPos"), nullptr) << "a sub-list, not a key";
}
