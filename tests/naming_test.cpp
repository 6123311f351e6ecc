// Automatic unique output file names and the reserved-name set, on real temporary folders.
#include <algorithm>
#include <csignal>
#include <cstdint>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "AppUtils.h"
#include "OrvoUniqueNameSearch.h"
#include "Preferences.h"
#include "TestSupport.h"
#include "vyrcore/filesupport.h"
#include "vyrcore/string.h"

namespace
{
using Orvo::foundation::CPreferences;
using orvo::test::U16;
using orvo::test::U8;
using vyrcore::UTF16String;
namespace fs = std::filesystem;
namespace UniqueName = Orvo::foundation::AppUtils::PathUtils::UniqueName;

// Changes only the letters a to z, by a fixed offset ('c' becomes 'C'), and leaves other code
// units as they are. Applied to a full path it also changes the folder part, so a match found
// against the result has to ignore letter case along the whole path.
UTF16String UpperAscii(UTF16String inText)
{
    for (char16_t& unit : inText)
    {
        if (unit >= u'a' && unit <= u'z')
            unit = static_cast<char16_t>(unit - u'a' + u'A');
    }
    return inText;
}

class NamingTest : public ::testing::Test
{
protected:
    // Reservations and preferences outlive a fixture object, so each test starts by resetting
    // both. A reservation left by an earlier test would shift the numbers the next one expects.
    void SetUp() override
    {
        UniqueName::ClearNamesSet();
        SetPrefs(/*increment*/ true, /*useOutput*/ false, u"");
    }

    // Sets all three preferences at once, so no test inherits one from another. The function
    // returns void because the ASSERT macros need that. A failed assertion leaves only this
    // function: in SetUp it keeps the test body from running, but a test that calls it directly
    // goes on.
    static void SetPrefs(bool inIncrement, bool inUseOutput, const UTF16String& inOutputPath)
    {
        CPreferences* prefs = CPreferences::GetInstance();
        ASSERT_TRUE(
            prefs->SetPref(Orvo::foundation::kPrefKey_IncrementOutputFilePath, inIncrement));
        ASSERT_TRUE(prefs->SetPref(Orvo::foundation::kPrefKey_UseOutputFilePath, inUseOutput));
        ASSERT_TRUE(prefs->SetPref(Orvo::foundation::kPrefKey_OutputFilePath, inOutputPath));
    }

    // A path in the output folder.
    UTF16String Out(const std::string& inName) const { return U16((mOut / inName).string()); }

    // The file is empty because these tests depend only on whether a name is occupied, not on what
    // it holds.
    void Touch(const std::string& inName) const { orvo::test::WriteFileBytes(mOut / inName, ""); }

    // An output folder holding inOnDisk ("->name" a dangling link, "name/" a folder, any other
    // a file) and nothing else, and inReserved (names in it) reserved upper-cased alone.
    void Prepare(const std::vector<std::string>& inOnDisk,
                 const std::vector<std::string>& inReserved) const
    {
        // Recreating the folder and clearing the reservations makes each case of a table
        // independent of the one before. Removing the tree deletes links themselves and not what
        // they point to.
        fs::remove_all(mOut);
        fs::create_directory(mOut);
        UniqueName::ClearNamesSet();
        for (const std::string& name : inOnDisk)
        {
            // The two markers are stripped or kept by their branch: "->clip_61.mp4" makes a link
            // named clip_61.mp4, while "clip_62.mp4/" makes a folder. The link's target,
            // "nowhere", is not created here, which is what makes it dangle.
            if (name.starts_with("->"))
                fs::create_symlink(mOut / "nowhere", mOut / name.substr(2));
            else if (name.ends_with("/"))
                fs::create_directory(mOut / name);
            else
                Touch(name);
        }
        // Reserving only the upper-cased path means that a case with a reserved name passes only
        // if reservations are compared without regard to letter case.
        for (const std::string& name : inReserved)
            UniqueName::AddName(UpperAscii(Out(name)));
    }

    // Paths of names in the output folder.
    std::vector<UTF16String> Outs(const std::vector<std::string>& inNames) const
    {
        std::vector<UTF16String> paths;
        for (const std::string& name : inNames)
            paths.push_back(Out(name));
        return paths;
    }

    // The name proposed in the output folder for the source /media/clip.mov.
    UTF16String Generate(const UTF16String& inExtension,
                         const std::vector<UTF16String>& inOtherExtensions = {},
                         const UTF16String& inTitle = u"",
                         const std::vector<UTF16String>& inOtherPaths = {}) const
    {
        // The output folder is passed explicitly, so /media need not exist and the folder
        // preferences play no part. With an empty title the name comes from the source, "clip";
        // any other title replaces it.
        return UniqueName::GenerateAutomaticFileName(u"/media/clip.mov", inExtension,
                                                     inOtherExtensions, U16(mOut.string()), inTitle,
                                                     inOtherPaths);
    }

    // The test framework builds a new fixture object for each test, so this initialiser runs again
    // before every SetUp.
    fs::path mOut = orvo::test::MakeTempDir("Out");
};

TEST_F(NamingTest, NumbersPastReservedExistingAndRelatedNames)
{
    // The default initialisers let a case name only the fields it needs. An empty title means that
    // the source's own name is used, and an empty list means that nothing of that kind stands in
    // the way.
    struct Case
    {
        const char* what;
        std::vector<std::string> onDisk = {};
        UTF16String extension = {};
        std::vector<UTF16String> otherExtensions = {};
        UTF16String title = {};
        std::vector<std::string> otherPaths = {}; // names in the output folder
        std::vector<std::string> reserved = {}; // names in the output folder, reserved upper-cased
        std::string expected;
    };
    // A number is passed over if any one source objects. In "reserved, on disk and related in
    // turn", clip.mp4 is reserved, clip_1.mp4 is on disk and clip_2.mp4 is a related path, so 3 is
    // the first free number. Related names count differently with and without a number: clip_1.wav
    // on disk blocks number 1, yet clip.wav on disk does not block the plain clip.mp4. The titles
    // "." and ".." turn into dashes, so the result cannot name the folder itself or its parent.
    const Case cases[] = {
        {"free name keeps no number", {}, u".mp4", {}, u"", {}, {}, "clip.mp4"},
        {"extension without its dot", {}, u"mp4", {}, u"", {}, {}, "clip.mp4"},
        {"empty extension", {"clip"}, u"", {}, u"", {}, {}, "clip_1"},
        {"existing file", {"clip.mp4"}, u".mp4", {}, u"", {}, {}, "clip_1.mp4"},
        {.what = "existing plain and first number",
         .onDisk = {"clip.mp4", "clip_1.mp4"},
         .extension = u".mp4",
         .expected = "clip_2.mp4"},
        {"reserved in other letter case", {}, u".mp4", {}, u"", {}, {"clip.mp4"}, "clip_1.mp4"},
        {.what = "reserved, on disk and related in turn",
         .onDisk = {"clip_1.mp4"},
         .extension = u".mp4",
         .otherPaths = {"clip_2.mp4"},
         .reserved = {"clip.mp4"},
         .expected = "clip_3.mp4"},
        {.what = "numbered related extension skips its number",
         .onDisk = {"clip.mp4", "clip_1.wav"},
         .extension = u".mp4",
         .otherExtensions = {u".wav"},
         .expected = "clip_2.mp4"},
        {.what = "unnumbered related extension is not looked for on disk",
         .onDisk = {"clip.wav"},
         .extension = u".mp4",
         .otherExtensions = {u".wav"},
         .expected = "clip.mp4"},
        {.what = "related extension equal to the output's is left out",
         .extension = u".mp4",
         .otherExtensions = {u".mp4"},
         .expected = "clip.mp4"},
        {.what = "related extension in other letter case stays",
         .extension = u".mp4",
         .otherExtensions = {u".MP4"},
         .expected = "clip_1.mp4"},
        {.what = "numbered related path skips its number",
         .onDisk = {"clip.mp4", "clip_1.xml"},
         .extension = u".mp4",
         .otherPaths = {"clip.xml"},
         .expected = "clip_2.mp4"},
        {"illegal characters in the title", {}, u".mp4", {}, u"a/b:c*?", {}, {}, "a-b-c--.mp4"},
        {.what = "title already ending in a number",
         .onDisk = {"clip_1.mp4"},
         .extension = u".mp4",
         .title = u"clip_1",
         .expected = "clip_1_1.mp4"},
        {"title naming the folder itself", {}, u"", {}, u".", {}, {}, "-"},
        {"title naming the parent folder", {}, u".mp4", {}, u"..", {}, {}, "--.mp4"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        Prepare(c.onDisk, c.reserved);
        EXPECT_EQ(U8(Generate(c.extension, c.otherExtensions, c.title, Outs(c.otherPaths))),
                  U8(Out(c.expected)));
    }
}

TEST_F(NamingTest, OtherPathInOtherLetterCaseIsTakenWithoutAnyFile)
{
    // Nothing is on disk or reserved, so only the comparison with the related path can push the
    // result to number 1. That comparison has to ignore letter case in the folder part too, since
    // the whole path was upper-cased.
    EXPECT_EQ(Generate(u".mp4", {}, u"", {UpperAscii(Out("clip.mp4"))}), Out("clip_1.mp4"));
}

TEST_F(NamingTest, AnythingOccupyingTheNameIsTaken)
{
    // An existence check that follows links would report this name as free, although a directory
    // entry already holds it. The folder and the link to a folder then take numbers 1 and 2, which
    // leaves 3.
    fs::create_symlink(mOut / "nowhere.mp4", mOut / "clip.mp4"); // dangling
    fs::create_directory(mOut / "clip_1.mp4");
    fs::create_symlink(mOut / "clip_1.mp4", mOut / "clip_2.mp4");
    EXPECT_EQ(Generate(u".mp4"), Out("clip_3.mp4"));
}

// The plain name is on disk, reserved, listed as a related path and matched by a related extension
// in other letter case. With numbering off none of these is consulted, so a caller in this mode
// can be given the path of an existing file.
TEST_F(NamingTest, WithoutNumberingThePlainPathComesBackUntested)
{
    SetPrefs(/*increment*/ false, false, u"");
    Touch("clip.mp4");
    UniqueName::AddName(Out("clip.mp4"));
    EXPECT_EQ(Generate(u".mp4", {u".MP4"}, u"", {Out("clip.mp4")}), Out("clip.mp4"));
}

TEST_F(NamingTest, ChoosesTheFolderFromTheCallerAndThePreferences)
{
    const fs::path media = orvo::test::MakeTempDir("media");
    // Two levels are missing here, so choosing this folder works only if the missing parent is
    // created along with it.
    const fs::path preferred = orvo::test::TestHome() / "preferred" / "nested";
    const fs::path blocked = orvo::test::TestHome() / "blocked";
    orvo::test::WriteFileBytes(blocked, "a file where the folder should be");
    // This folder stays missing throughout: a caller's folder is used in the result as given,
    // whether or not it exists.
    const fs::path given = orvo::test::TestHome() / "given-missing";

    enum class Folder
    {
        kSource,
        kPreferred,
        kGiven
    };
    // An empty outputPath stores an empty preference, and an empty callerFolder means that the
    // caller gave none. The caller's folder wins over the preference, and the source's folder is
    // the fallback when neither can be used.
    struct Case
    {
        const char* what;
        bool useOutput;
        fs::path outputPath;
        fs::path callerFolder;
        Folder expected;
    };
    const Case cases[] = {
        {"no preference", false, {}, {}, Folder::kSource},
        {"preference off ignores the path", false, preferred, {}, Folder::kSource},
        {"preference on with an empty path", true, {}, {}, Folder::kSource},
        {"preference on creates the missing folder", true, preferred, {}, Folder::kPreferred},
        {"folder that cannot be created", true, blocked, {}, Folder::kSource},
        {"caller's folder overrides the preference", true, preferred, given, Folder::kGiven},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // The fourth case creates this tree. Left in place, it would make the later check that the
        // preferred folder exists only when chosen fail for the two cases that follow.
        fs::remove_all(orvo::test::TestHome() / "preferred");
        SetPrefs(true, c.useOutput, U16(c.outputPath.string()));

        const UTF16String result = UniqueName::GenerateAutomaticFileName(
            U16((media / "clip.mov").string()), u"mp4", {}, U16(c.callerFolder.string()), u"", {});

        const fs::path folder = c.expected == Folder::kSource      ? media
                                : c.expected == Folder::kPreferred ? preferred
                                                                   : given;
        EXPECT_EQ(U8(result), (folder / "clip.mp4").string());
        // Checks both directions: the folder is made when it is chosen, and nothing is made when
        // the preference is off, empty or overridden by the caller.
        EXPECT_EQ(fs::is_directory(preferred), c.expected == Folder::kPreferred);
        EXPECT_FALSE(fs::exists(given)) << "the caller's folder is never created";
        EXPECT_TRUE(fs::is_regular_file(blocked));
    }
}

TEST_F(NamingTest, DiskErrorsReachTheCaller)
{
    // A link that points to itself can't be resolved, so a name below it can be shown neither to
    // exist nor to be free. The search must raise the error and not treat the name as available.
    fs::create_symlink(mOut / "loop", mOut / "loop");
    EXPECT_THROW(UniqueName::GenerateAutomaticFileName(u"/media/clip.mov", u".mp4", {}, Out("loop"),
                                                       u"", {}),
                 vyrcore::filesupport::file_exception);
}

TEST_F(NamingTest, ReservationsAreCountedAndIgnoreLetterCase)
{
    const UTF16String name = Out("Clip.MP4");
    // Looks at a reservation through its effect. The folder is empty, so the plain name comes back
    // unless it is reserved. The name reserved below is spelled Clip.MP4, so each true answer also
    // shows that letter case is ignored.
    const auto reserved = [&] { return Generate(u".mp4") != Out("clip.mp4"); };

    // The count goes from 2 to 1 to 0 over the next steps, with each call spelling the name in a
    // different letter case. The name must stay taken until the last holder has released it.
    UniqueName::AddName(name);
    UniqueName::AddName(name);
    EXPECT_TRUE(reserved());
    UniqueName::DeleteName(UpperAscii(name));
    EXPECT_TRUE(reserved()) << "one of two reservations is left";
    UniqueName::DeleteName(Out("clip.mp4"));
    EXPECT_FALSE(reserved());

    // A release without a reservation must not drive the count below zero. If it did, the AddName
    // further down would only bring it back to zero and the final check would find the name free.
    UniqueName::DeleteName(name); // not reserved any more: nothing happens
    UniqueName::AddName(u"");
    UniqueName::DeleteName(u"");
    EXPECT_FALSE(reserved());
    UniqueName::AddName(name);
    EXPECT_TRUE(reserved());
}

TEST_F(NamingTest, ClearFreesEveryName)
{
    // Three reservations of one name show that clearing drops the entry whatever its count.
    // Lowering each count by one would leave the plain name taken.
    for (int i = 0; i < 3; ++i)
        UniqueName::AddName(Out("clip.mp4"));
    UniqueName::AddName(Out("clip_1.mp4"));
    UniqueName::ClearNamesSet();
    EXPECT_EQ(Generate(u".mp4"), Out("clip.mp4"));
}

TEST_F(NamingTest, NamesAreNotNormalised)
{
    // To the file system both spellings lead to the place of clip.mp4, but reservations are
    // compared as text, letter case aside. A caller therefore has to reserve the same spelling of
    // the path that the search will build.
    UniqueName::AddName(Out("clip.mp4") + u"/");
    UniqueName::AddName(U16((mOut / "." / "clip.mp4").string()));
    EXPECT_EQ(Generate(u".mp4"), Out("clip.mp4"));
}

// Past the first few numbers the search reads the folder's listing instead of testing each
// name on disk; every rule of the plain search holds the same there. Each case's folder holds
// clip.mp4 and clip_1.mp4 ... clip_60.mp4, and the names given.
TEST_F(NamingTest, CrowdedFoldersGiveTheNamesOfThePlainSearch)
{
    // The names in removed are left out of the numbered run to open gaps in it, while onDisk adds
    // entries beyond it and uses the same markers as Prepare.
    struct Case
    {
        const char* what;
        std::vector<std::string> onDisk = {};
        std::vector<std::string> removed = {};
        std::vector<UTF16String> otherExtensions = {};
        std::vector<std::string> otherPaths = {}; // names in the output folder
        std::vector<std::string> reserved = {}; // names in the output folder, reserved upper-cased
        std::string expected;
    };
    // With clip_45.mp4 and clip_50.mp4 removed, clip_45.wav still blocks 45, so 50 is the answer.
    // In the last case no entry may count as number 61: they have a leading zero, a sign, extra
    // text before or after, or no extension. The number 4294967357 is 2^32 + 61, which would turn
    // into 61 if it were read into 32 bits without an overflow check.
    const Case cases[] = {
        {"next number", {}, {}, {}, {}, {}, "clip_61.mp4"},
        {"gap past the first numbers", {}, {"clip_45.mp4"}, {}, {}, {}, "clip_45.mp4"},
        {"reserved", {}, {}, {}, {}, {"clip_61.mp4"}, "clip_62.mp4"},
        {"related extension numbered", {"clip_61.wav"}, {}, {u".wav"}, {}, {}, "clip_62.mp4"},
        {.what = "related extension blocks a gap",
         .onDisk = {"clip_45.wav"},
         .removed = {"clip_45.mp4", "clip_50.mp4"},
         .otherExtensions = {u".wav"},
         .expected = "clip_50.mp4"},
        {"related path numbered", {"side_61.xml"}, {}, {}, {"side.xml"}, {}, "clip_62.mp4"},
        {"related path equal in other letter case", {}, {}, {}, {"CLIP_61.MP4"}, {}, "clip_62.mp4"},
        {.what = "dangling link and folder",
         .onDisk = {"->clip_61.mp4", "clip_62.mp4/"},
         .expected = "clip_63.mp4"},
        {.what = "names that only look numbered",
         .onDisk = {"clip_061.mp4", "clip_61.mp4.part", "clip_61x.mp4", "xclip_61.mp4",
                    "clip_+61.mp4", "clip_4294967357.mp4", "clip_61"},
         .expected = "clip_61.mp4"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        std::vector<std::string> onDisk{"clip.mp4"};
        for (int i = 1; i <= 60; ++i)
        {
            const std::string name = "clip_" + std::to_string(i) + ".mp4";
            // Names that a case removes are never created, so the gap is there from the start and
            // no file has to be deleted afterwards.
            if (std::find(c.removed.begin(), c.removed.end(), name) == c.removed.end())
                onDisk.push_back(name);
        }
        onDisk.insert(onDisk.end(), c.onDisk.begin(), c.onDisk.end());
        Prepare(onDisk, c.reserved);
        EXPECT_EQ(U8(Generate(u".mp4", c.otherExtensions, u"", Outs(c.otherPaths))),
                  U8(Out(c.expected)));
    }
}

TEST_F(NamingTest, CrowdedFoldersNumberRelatedPathsOfOtherFoldersOnDisk)
{
    // A listing of the output folder can't show what is in this one. The related name has to be
    // looked for in its own folder under each number: side_61.xml and side_62.xml block 61 and 62,
    // so the answer is 63.
    const fs::path elsewhere = orvo::test::MakeTempDir("elsewhere");
    for (int i = 0; i <= 60; ++i)
        Touch(i == 0 ? "clip.mp4" : "clip_" + std::to_string(i) + ".mp4");
    orvo::test::WriteFileBytes(elsewhere / "side_61.xml", "");
    orvo::test::WriteFileBytes(elsewhere / "side_62.xml", "");
    EXPECT_EQ(Generate(u".mp4", {}, u"", {U16((elsewhere / "side.xml").string())}),
              Out("clip_63.mp4"));
}

TEST_F(NamingTest, CrowdedFoldersWithoutExtensionOrWithWideTitles)
{
    // Both forms of the title must spell the same text: title goes to the search, while title8
    // builds the names on disk and the expected result.
    struct Case
    {
        const char* what;
        UTF16String extension;
        UTF16String title;
        std::string title8; // the title in UTF-8
    };
    const Case cases[] = {
        {"no extension", u"", u"clip", "clip"},
        {"title beyond ASCII", u".mp4", u"cl\u00e9 \u6587", "cl\u00e9 \u6587"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        fs::remove_all(mOut);
        fs::create_directory(mOut);
        const std::string extension8 = U8(c.extension);
        Touch(c.title8 + extension8);
        for (int i = 1; i <= 60; ++i)
            Touch(c.title8 + "_" + std::to_string(i) + extension8);
        // With an empty extension this is the harder check: clip_61.wav begins with the whole
        // candidate clip_61, yet it must not be read as that name.
        Touch(c.title8 + "_61.wav"); // another extension's name does not take it
        EXPECT_EQ(U8(Generate(c.extension, {}, c.title)), U8(Out(c.title8 + "_61" + extension8)));
    }
}

#ifdef ORVO_CASEFOLD_FS
// A folder that matches names in any letter case (the view of a backing folder that
// orvo_casefold_fs mounts), for as long as it lives. Mounted() is false where FUSE cannot
// mount here.
class CaseFoldingFolder
{
public:
    explicit CaseFoldingFolder(const fs::path& inBacking)
        : mMountPoint(orvo::test::MakeTempDir("folding"))
    {
        // If fork fails it returns -1, which skips the wait below and leaves Mounted() false, so
        // the test is skipped and does not fail.
        mHelper = fork();
        if (mHelper == 0)
        {
            prctl(PR_SET_PDEATHSIG, SIGTERM); // never outlives a test that dies
            // The option -f keeps the helper in the foreground, so the forked process itself
            // serves the mount and its id stays the right one to signal and wait for. The cast
            // gives the variadic call a null of pointer type to end its list.
            execl(ORVO_CASEFOLD_FS, ORVO_CASEFOLD_FS, inBacking.c_str(), mMountPoint.c_str(), "-f",
                  "-s", static_cast<char*>(nullptr));
            // Reached only if the helper could not be started. The child is still a copy of the
            // test process here, and _exit ends it without running exit handlers or flushing
            // output buffers that belong to the parent.
            _exit(127);
        }
        // Mounted once the mount point's device is no longer its parent's; 5 s at most.
        struct stat parent;
        stat(mMountPoint.parent_path().c_str(), &parent);
        for (int i = 0; i < 500 && mHelper > 0; ++i)
        {
            struct stat st;
            if (stat(mMountPoint.c_str(), &st) == 0 && st.st_dev != parent.st_dev)
            {
                mMounted = true;
                break;
            }
            // A match means that the helper has ended and been reaped. Setting the id to -1 keeps
            // the destructor from signalling a number that the system may have given to another
            // process. After a plain timeout the id is kept, so the destructor still stops the
            // helper.
            if (waitpid(mHelper, nullptr, WNOHANG) == mHelper)
            {
                mHelper = -1; // it gave up: no FUSE here
                break;
            }
            usleep(10000);
        }
    }

    // Asks the helper to end and gives it up to 500 waits of 10 ms. The loop also stops when
    // waitpid reports an error, since only 0 means that the child is still running.
    ~CaseFoldingFolder()
    {
        if (mHelper <= 0)
            return;
        kill(mHelper, SIGTERM); // it unmounts on its way out
        for (int i = 0; i < 500 && waitpid(mHelper, nullptr, WNOHANG) == 0; ++i)
            usleep(10000);
        // Detaches a mount that is still there after the wait, even if it is busy. The result is
        // ignored because the call also fails in the ordinary case, where the helper has already
        // unmounted.
        umount2(mMountPoint.c_str(), MNT_DETACH);
    }

    bool Mounted() const { return mMounted; }
    const fs::path& Path() const { return mMountPoint; }

private:
    // Initialised before the constructor's body runs, because the child passes it to the helper
    // and the parent polls it.
    fs::path mMountPoint;
    pid_t mHelper = -1;
    bool mMounted = false;
};

// Where the file system folds letter case, clip_1.mp4 is taken by CLIP_1.MP4, which a listing
// shows only as it is stored: the names stay those of the plain search, whether the search
// finds out that the folder folds case or learns it only from a listing that matches nothing.
TEST_F(NamingTest, FoldersThatFoldLetterCaseGiveTheNamesOfThePlainSearch)
{
    struct Case
    {
        const char* what;
        // When false, number 1 is taken by a reservation and has no file, so the disk gives no
        // hint at that number that the folder folds letter case.
        bool firstNumberOnDisk;
        std::string expected;
    };
    const Case cases[] = {
        {"the first number on disk in other letter case", true, "clip_61.mp4"},
        {"the first number only reserved", false, "clip_61.mp4"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        const fs::path backing = orvo::test::MakeTempDir("backing");
        // Stored in upper case on purpose: a test for clip.mp4 through the mounted view finds it,
        // while a listing shows only CLIP.MP4.
        orvo::test::WriteFileBytes(backing / "CLIP.MP4", "");
        for (int i = c.firstNumberOnDisk ? 1 : 2; i <= 60; ++i)
            orvo::test::WriteFileBytes(backing / ("CLIP_" + std::to_string(i) + ".MP4"), "");
        const CaseFoldingFolder folder(backing);
        if (!folder.Mounted())
            GTEST_SKIP() << "FUSE cannot mount a folder here";
        // Confirms that the view really folds letter case. Without that, the lower-case names
        // would be free and a wrong result below would point at the search and not at the mount.
        ASSERT_TRUE(fs::exists(folder.Path() / "clip_60.mp4"));
        UniqueName::ClearNamesSet();
        if (!c.firstNumberOnDisk)
            UniqueName::AddName(U16((folder.Path() / "clip_1.mp4").string()));

        EXPECT_EQ(U8(UniqueName::GenerateAutomaticFileName(u"/media/clip.mov", u".mp4", {},
                                                           U16(folder.Path().string()), u"", {})),
                  (folder.Path() / c.expected).string());
    }
}
#endif

// The number search on its own, with an 8-bit counter so that its end can be reached: every
// name but the one numbered inFreeNumber is taken, inBlockedNumber is blocked by a related
// path, and a listing claims inListed as taken without a test.
struct SearchProbe
{
    // Holds the numbers whose names were built, in order. Blocked and listed numbers do not
    // appear, because the search rules them out before it asks for a name.
    std::vector<unsigned> numbersTried;
    UTF16String Search(unsigned inFreeNumber, unsigned inBlockedNumber,
                       const std::set<unsigned>& inListed = {})
    {
        // Serves both as the name builder and as the yardstick for the free name. For inFreeNumber
        // 0 it gives clip_0.mp4, which is never offered because counting starts at 1, so 0 means
        // that no name is free.
        const auto name = [](unsigned inNumber) {
            return u"/out/clip_" + vyrcore::string::AsciiToUTF16(std::to_string(inNumber)) +
                   u".mp4";
        };
        // The counter type is set explicitly, which puts the last number at 255. The callbacks
        // answer, in order, whether a name is taken, whether a number is blocked, what a number's
        // name is and whether the listing has it.
        return UniqueName::detail::SearchFreeName<std::uint8_t>(
            u"/out/clip.mp4",
            [&](const UTF16String& inName) { return inName != name(inFreeNumber); },
            [&](std::uint8_t inNumber) { return inNumber == inBlockedNumber; },
            [&](std::uint8_t inNumber)
            {
                numbersTried.push_back(inNumber);
                return name(inNumber);
            },
            [&](std::uint8_t inNumber) { return inListed.contains(inNumber); });
    }
};

TEST(SearchFreeName, TriesEveryNumberOnceUpToTheLargest)
{
    orvo::test::AssertCapture asserts;
    SearchProbe probe;
    // Number 7 is blocked, so the names built are 1 to 6 and then 8 to 255, 254 in all, and index
    // 6 holds 8. The free name sits on the largest number to show that the end of the range is
    // itself tried and that reaching it is not reported as a failure.
    EXPECT_EQ(probe.Search(255, 7), u"/out/clip_255.mp4");
    ASSERT_EQ(probe.numbersTried.size(), 254u) << "every number but the blocked one";
    EXPECT_EQ(probe.numbersTried.front(), 1u);
    EXPECT_EQ(probe.numbersTried[6], 8u);
    EXPECT_EQ(probe.numbersTried.back(), 255u);
    EXPECT_EQ(asserts.Count(), 0u);
}

TEST(SearchFreeName, EndsWithAReportAndAnEmptyResultWhenEveryNumberIsTaken)
{
    orvo::test::AssertCapture asserts;
    SearchProbe probe;
    // After 255 an 8-bit counter would go back to 0 and the search would never end. It has to stop
    // there, report the failed condition and return an empty name, which callers can tell from a
    // real path.
    EXPECT_EQ(probe.Search(/*never free*/ 0, /*none blocked*/ 0), u"");
    EXPECT_EQ(probe.numbersTried.size(), 255u) << "the counter does not wrap round";
    EXPECT_EQ(asserts.Conditions(), std::vector<std::string>{"number < max"});
}

// A listing that misses names the tests find (a folder that folds letter case, a file made
// since it was read) only costs tests: the result stays that of the plain search.
TEST(SearchFreeName, SkipsListedNumbersUntestedAndTestsTheRestInFull)
{
    SearchProbe probe;
    // Numbers 1 to 5 and 7 are passed over on the listing's word. Number 6 is not listed but is
    // found taken when tested, then 8 and 9 are too, and 10 is free. The listed 11 lies past the
    // answer and has no effect.
    EXPECT_EQ(probe.Search(10, 0, {1, 2, 3, 4, 5, 7, 11}), u"/out/clip_10.mp4");
    EXPECT_EQ(probe.numbersTried, (std::vector<unsigned>{6, 8, 9, 10}));

    orvo::test::AssertCapture asserts;
    SearchProbe listedToTheEnd;
    std::set<unsigned> all;
    // The loop variable is wider than the search's counter, since an 8-bit one could never exceed
    // 255 and end the loop.
    for (unsigned number = 1; number <= 255; ++number)
        all.insert(number);
    // With every number listed no name is built or tested, yet the search still ends with the same
    // report and empty result as when each test fails.
    EXPECT_EQ(listedToTheEnd.Search(0, 0, all), u"");
    EXPECT_TRUE(listedToTheEnd.numbersTried.empty());
    EXPECT_EQ(asserts.Conditions(), std::vector<std::string>{"number < max"});
}
} // namespace

namespace
{
// Every entry under inRoot, so that a look that made something shows.
std::set<std::string> TreeOf(const fs::path& inRoot)
{
    // A sorted set makes two snapshots comparable whatever order the file system lists entries in.
    // Links are recorded but not followed, so a dangling link appears like any other entry. Only
    // paths are compared, not contents.
    std::set<std::string> tree;
    for (const auto& entry : fs::recursive_directory_iterator(inRoot))
        tree.insert(entry.path().string());
    return tree;
}
} // namespace

TEST_F(NamingTest, TheLookOnlyFormGivesTheMakingFormsNameAndMakesNothing)
{
    using From = UniqueName::OutputFolderChoice::From;
    const fs::path home = orvo::test::TestHome();
    const fs::path media = orvo::test::MakeTempDir("media");
    orvo::test::WriteFileBytes(home / "afile", "");
    // The target is never created, so the link occupies the path without leading to a folder. A
    // preferred folder can't be made there and the source's folder is used.
    fs::create_symlink(home / "gone", home / "dangling");

    struct Case
    {
        const char* what;
        fs::path preferred; // empty: the preference is off
        From from;
        // True when the preferred folder is missing but can be created, so the look has to
        // foretell a step that it doesn't carry out itself.
        bool made;
    };
    const Case cases[] = {
        {"no preferred folder", {}, From::kSource, false},
        {"an existing preferred folder", home / "exists", From::kPreferred, false},
        {"a missing one", home / "missing", From::kPreferred, true},
        {"a missing one with missing parents", home / "a" / "b" / "c", From::kPreferred, true},
        {"a file on its way", home / "afile" / "c", From::kSource, false},
        {"a file at its path", home / "afile", From::kSource, false},
        {"a dangling link at its path", home / "dangling", From::kSource, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // The making form creates "missing" and "a" in their own cases. Removing them each round
        // gives every case the same starting tree.
        fs::remove_all(home / "exists");
        fs::remove_all(home / "missing");
        fs::remove_all(home / "a");
        fs::create_directories(home / "exists");
        // A taken name in each candidate folder, so that the numbering is compared too.
        orvo::test::WriteFileBytes(home / "exists" / "clip.mp4", "");
        orvo::test::WriteFileBytes(media / "clip.mp4", "");
        SetPrefs(true, !c.preferred.empty(), U16(c.preferred.string()));
        const UTF16String source = U16((media / "clip.mov").string());

        // Taken after the set-up and before either look. Both looks must come before the making
        // form, because once that has created the folder a look would no longer report that it has
        // to be made.
        const std::set<std::string> before = TreeOf(home);
        const UniqueName::OutputFolderChoice looked =
            UniqueName::ChooseAutomaticOutputFolder(source, u"", true);
        const UTF16String lookedName =
            UniqueName::GenerateAutomaticFileNameLookOnly(source, u"mp4", {}, u"", u"", {});
        EXPECT_EQ(TreeOf(home), before) << "looking made nothing";

        const UTF16String madeName =
            UniqueName::GenerateAutomaticFileName(source, u"mp4", {}, u"", u"", {});
        // In the source's folder and in "exists" the plain name is taken, so both forms must give
        // clip_1.mp4. In a folder not yet made, both must give clip.mp4.
        EXPECT_EQ(lookedName, madeName);
        EXPECT_EQ(looked.from, c.from);
        EXPECT_EQ(looked.madePreferredFolder, c.made);
        // The preferred path is reported even when it can't be used and the source's folder is
        // chosen, so a caller can tell which preference was passed over.
        EXPECT_EQ(U8(looked.preferredFolder), c.preferred.string());
        EXPECT_EQ(U8(looked.folder.FullPath()),
                  (c.from == From::kPreferred ? c.preferred : media).string());
        const bool madeNow = c.made && fs::is_directory(c.preferred);
        EXPECT_EQ(madeNow, c.made) << "the making form made the folder the look foretold";
    }

    // The last case left the preference on with a path set. A given folder still wins, and the
    // preferred folder then comes back empty because it was not considered.
    const UniqueName::OutputFolderChoice given =
        UniqueName::ChooseAutomaticOutputFolder(u"/media/clip.mov", Out(""), true);
    EXPECT_EQ(given.from, From::kGiven);
    EXPECT_EQ(given.preferredFolder, u"");
}

TEST_F(NamingTest, ANameIsTakenWhenReservedOnDiskOrRelated)
{
    // Sets up one name for each way of being taken, so that a case fails for one reason only.
    Prepare({"file.mp4", "->dangling.mp4", "folder.mp4/"}, {"reserved.mp4"});
    struct Case
    {
        const char* name;
        std::vector<UTF16String> related;
        bool taken;
    };
    // The last two cases belong together: a related path takes a name only if it is that same
    // name, letter case aside. An unrelated entry in the list leaves free.mp4 free.
    const Case cases[] = {
        {"free.mp4", {}, false},
        {"file.mp4", {}, true},
        {"dangling.mp4", {}, true},
        {"folder.mp4", {}, true},
        {"reserved.mp4", {}, true},
        {"related.mp4", {UpperAscii(Out("related.mp4"))}, true},
        {"free.mp4", {Out("related.mp4")}, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(UniqueName::IsOutputNameTaken(Out(c.name), c.related), c.taken);
    }
}
