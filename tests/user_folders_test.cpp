// The user's preset folder and the metadata template folders under the preferences folder,
// found or made, and the usage record of an imported project.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "AppUtils.h"
#include "HT/testing/HT.h"
#include "Kord/testing/Kord.h"
#include "Preferences.h"
#include "PrefsSupport.h"
#include "TestSupport.h"
#include "vyrcore/config.h"
#include "vyrcore/filesupport.h"
#include "vyrcore/testing/usagelogger.h"
#include "vyrcore/usagelogger.h"

using namespace Orvo::foundation;
using orvo::test::AssertCapture;
using orvo::test::Prefs;
using orvo::test::PrefsDir;
using orvo::test::ReadFileBytes;
using orvo::test::TestHome;
using orvo::test::U16;
using orvo::test::U8;
using orvo::test::WriteFile;
using orvo::test::WriteNuvoUser;
using vyrcore::filesupport::dir_exception;
namespace fs = std::filesystem;

namespace
{
// Every folder under inRoot, as paths relative to it.
std::vector<std::string> FoldersUnder(const fs::path& inRoot)
{
    // The comparison with a folder list is exact, so a folder made by mistake fails a test just as
    // a missing one does. Plain files are left out, which keeps the settings file out of the
    // lists.
    std::vector<std::string> folders;
    for (const auto& entry : fs::recursive_directory_iterator(inRoot))
        if (entry.is_directory())
            folders.push_back(fs::relative(entry.path(), inRoot).string());
    // Directory iteration has no set order, so the list is sorted before it is compared with a
    // literal one. The sort goes by character code and puts capitals first, so "Presets" stands
    // before "alice".
    std::sort(folders.begin(), folders.end());
    return folders;
}

class UserFoldersTest : public orvo::test::StoreTest
{
};
} // namespace

// ---- The preset folder

TEST_F(UserFoldersTest, PresetFolderIsTheUsersOwnWhenItExistsElseTheCommonOneMadeOnDemand)
{
    struct Case
    {
        const char* name;
        const char* user;    // null: no settings file
        // True needs a non-null user, because the loop builds the folder's path from that name.
        bool userFolderMade; // the user's preset folder exists beforehand
        bool skipUser;
        std::string expected; // relative to the preferences folder
        std::vector<std::string> foldersAfter;
    };
    // The user's folder wins only when it exists and is not skipped. With alice/Presets made
    // beforehand the answer is alice/Presets, and no common Presets appears; with skipUser the
    // common one is made beside it. When alice has no folder, none is made for her and the common
    // one is used.
    const Case kCases[] = {
        {"UsersFolder", "alice", true, false, "alice/Presets", {"alice", "alice/Presets"}},
        {"UsersFolderSkipped",
         "alice",
         true,
         true,
         "Presets",
         {"Presets", "alice", "alice/Presets"}},
        {"UsersFolderMissing", "alice", false, false, "Presets", {"Presets"}},
        {"NoSettings", nullptr, false, false, "Presets", {"Presets"}},
        {"EmptyUserName", "", false, false, "Presets", {"Presets"}},
    };
    for (const Case& c : kCases)
    {
        SCOPED_TRACE(c.name);
        // Each case has to start from its own settings, so the preferences are shut down before
        // their folder is emptied and the new settings are written.
        CPreferences::Terminate();
        fs::remove_all(PrefsDir());
        fs::create_directories(PrefsDir());
        // A null user leaves the settings file out, while "" writes one with an empty name. Both
        // end at the common folder, by different ways.
        if (c.user != nullptr)
            WriteNuvoUser(c.user);
        if (c.userFolderMade)
            fs::create_directories(PrefsDir() / c.user / "Presets");

        const vyrcore::filesupport::Dir dir = AppUtils::GetUserPresetDir(c.skipUser);
        EXPECT_EQ(U8(dir.FullPath()), (PrefsDir() / c.expected).string());
        EXPECT_TRUE(dir.Exists());
        EXPECT_EQ(FoldersUnder(PrefsDir()), c.foldersAfter);
    }
}

TEST_F(UserFoldersTest, AUserNameThatIsNoPlainFolderNameNeverLeadsOutOfThePreferencesFolder)
{
    // The target of an escape really exists, Presets folder included. Joining the name "../escape"
    // to the preferences folder would therefore find a folder to use, and an existence check alone
    // would not stop it.
    const fs::path outside = PrefsDir().parent_path() / "escape";
    fs::create_directories(outside / "Presets");
    // The last name starts like a plain folder name but climbs out later: 15.0/escape/../../escape
    // comes to the same place as 15.0/../escape.
    for (const char* user : {"../escape", "..", "escape/../../escape"})
    {
        SCOPED_TRACE(user);
        CPreferences::Terminate();
        WriteNuvoUser(user);
        AssertCapture capture; // the store reports the unusable name
        const vyrcore::filesupport::Dir dir = AppUtils::GetUserPresetDir(false);
        EXPECT_EQ(U8(dir.FullPath()), (PrefsDir() / "Presets").string());
    }
    // The listing starts one level above the preferences folder 15.0, so folders made beside it
    // would show too. Only the common Presets folder has been added.
    EXPECT_EQ(FoldersUnder(PrefsDir().parent_path()),
              (std::vector<std::string>{"15.0", "15.0/Presets", "escape", "escape/Presets"}));
}

TEST_F(UserFoldersTest, APresetFolderThatCannotBeMadeRaisesOnlyForApplicationTypeEight)
{
    // A plain file already has the folder's name, so the folder cannot be made.
    WriteFile(PrefsDir() / "Presets", "a file where the folder should be");
    // The neighbours 7 and 9, and 80 with its leading 8, show that the type is compared for
    // exactly 8.
    for (const int type : {0, 1, 7, 8, 9, 80})
    {
        SCOPED_TRACE(type);
        Kord::testing::SetApplicationType(type);
        AssertCapture capture;
        if (type == 8)
        {
            // For type 8 the exception stands in place of the assertion, so the capture stays
            // empty.
            EXPECT_THROW(AppUtils::GetUserPresetDir(true), dir_exception);
            EXPECT_EQ(capture.Count(), 0u);
            continue;
        }
        // For the other types the call returns normally after one assertion. The Dir it gives
        // still names the folder, although no folder is there, so a caller cannot take the result
        // as proof that it exists.
        const vyrcore::filesupport::Dir dir = AppUtils::GetUserPresetDir(true);
        EXPECT_EQ(U8(dir.FullPath()), (PrefsDir() / "Presets").string());
        EXPECT_FALSE(dir.Exists());
        EXPECT_EQ(capture.Conditions(), (std::vector<std::string>{"false"}));
    }
    EXPECT_TRUE(fs::is_regular_file(PrefsDir() / "Presets")) << "the file was replaced";
}

TEST_F(UserFoldersTest, WithoutAPreferencesFolderNoFolderIsNamedOrMadeAnywhere)
{
    // With a file in place of Documents, no preferences folder can be made below it.
    WriteFile(TestHome() / "Documents", "a file where the documents folder should be");
    // An empty preferences path joined with "Presets" would be a relative path and would land in
    // the working folder. The test therefore runs in an empty one, where such a folder would show.
    const fs::path work = orvo::test::MakeTempDir("cwd");
    const fs::path oldCwd = fs::current_path();
    fs::current_path(work);

    {
        // Until the type is set to 8 the failure is one assertion and an empty Dir; afterwards the
        // same call throws.
        AssertCapture capture;
        EXPECT_TRUE(AppUtils::GetUserPresetDir(false).IsEmpty());
        EXPECT_EQ(capture.Conditions(), (std::vector<std::string>{"false"}));
    }
    Kord::testing::SetApplicationType(8);
    EXPECT_THROW(AppUtils::GetUserPresetDir(false), dir_exception);
    EXPECT_THROW(AppUtils::GetXMPTemplateFolderDir(true), dir_exception);
    EXPECT_THROW(AppUtils::GetXMPTemplateFolderDir(false), dir_exception);

    EXPECT_TRUE(fs::is_empty(work)) << "a folder was made in the working folder";
    // The working folder belongs to the whole process, so it is put back for the tests that
    // follow.
    fs::current_path(oldCwd);
}

// ---- Template folders

TEST_F(UserFoldersTest, ATemplateFolderIsMadeOnceAndFoundTheSecondTime)
{
    struct Case
    {
        bool exportTemplates;
        const char* folder;
    };
    for (const Case& c : {Case{true, "Export Templates"}, Case{false, "Preservation Rules"}})
    {
        SCOPED_TRACE(c.folder);
        const fs::path expected = PrefsDir() / c.folder;
        // The folder must be absent here, or the first call would find it and the making would go
        // untested.
        ASSERT_FALSE(fs::exists(expected));
        const vyrcore::filesupport::Dir first =
            AppUtils::GetXMPTemplateFolderDir(c.exportTemplates);
        EXPECT_EQ(U8(first.FullPath()), expected.string());
        ASSERT_TRUE(fs::is_directory(expected));
        // This file would be lost if the second call made the folder anew instead of finding it.
        WriteFile(expected / "mine.xmp", "kept");

        const vyrcore::filesupport::Dir second =
            AppUtils::GetXMPTemplateFolderDir(c.exportTemplates);
        EXPECT_EQ(second.FullPath(), first.FullPath());
        EXPECT_EQ(ReadFileBytes(expected / "mine.xmp"), "kept");
    }
}

TEST_F(UserFoldersTest, ATemplateFolderThatCannotBeMadeRaisesForEveryApplicationType)
{
    WriteFile(PrefsDir() / "Preservation Rules", "a file");
    // Unlike the preset folder, a template folder has no milder path for type 1: both types get
    // the exception.
    for (const int type : {1, 8})
    {
        Kord::testing::SetApplicationType(type);
        EXPECT_THROW(AppUtils::GetXMPTemplateFolderDir(false), dir_exception) << type;
    }
    EXPECT_EQ(U8(AppUtils::GetXMPTemplateFolderDir(true).FullPath()),
              (PrefsDir() / "Export Templates").string())
        << "the other folder is not affected";
}

// ---- Imported projects

TEST_F(UserFoldersTest, WithoutAUsageLoggerNothingIsRecorded)
{
    ASSERT_FALSE(vyrcore::config::UsageLogger::Get());
    EXPECT_FALSE(AppUtils::LogImportedProjectDocID("doc-1", "Media Browser"));

    // A logger is installed and then taken away again, so the second call meets a null logger that
    // was set on purpose. The recorder's list shows that the removed logger received no event.
    vyrcore::testing::InstallRecordingUsageLogger();
    vyrcore::config::UsageLogger::Install(nullptr);
    EXPECT_FALSE(AppUtils::LogImportedProjectDocID("doc-1", "Media Browser"));
    EXPECT_TRUE(vyrcore::testing::RecordedUsageEvents().empty());
}

TEST_F(UserFoldersTest, AnImportedProjectIsOneAddSourceEventWithItsSourceField)
{
    vyrcore::testing::InstallRecordingUsageLogger();
    EXPECT_TRUE(AppUtils::LogImportedProjectDocID("xmp.did:4f2a", "Media Browser"));

    const auto events = vyrcore::testing::RecordedUsageEvents();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].component, "VYR");
    // No sub-component is given, which is different from an empty one.
    EXPECT_EQ(events[0].subComponent, std::nullopt);
    EXPECT_EQ(events[0].name, "add_source");
    EXPECT_EQ(events[0].value, "xmp.did:4f2a");
    EXPECT_EQ(events[0].fields, (std::vector<std::pair<vyrcore::UTF8String, vyrcore::UTF8String>>{
                                    {"source", "Media Browser"}}));
    // The recorder also counts events that were not released; zero means the call let go of the
    // one it logged.
    EXPECT_EQ(vyrcore::testing::UnreleasedUsageEventCount(), 0u) << "the event was kept";
}

TEST_F(UserFoldersTest, AnImportedProjectReachesAJSONLinesLogAsOneLine)
{
    const fs::path log = TestHome() / "usage.jsonl";
    vyrcore::config::UsageLogger::Install(
        std::make_shared<vyrcore::config::JSONLinesUsageLogger>(U16(log.string())));
    // The quotes in the value must come out escaped as \", while the accented letters stay as raw
    // UTF-8. The unset sub-component has no key in the line at all.
    EXPECT_TRUE(AppUtils::LogImportedProjectDocID("doc \"7\"", "Pantry/\u00e9t\u00e9"));
    EXPECT_EQ(ReadFileBytes(log),
              "{\"component\":\"VYR\",\"event\":\"add_source\",\"value\":\"doc \\\"7\\\"\","
              "\"fields\":{\"source\":\"Pantry/\u00e9t\u00e9\"}}\n");
}
