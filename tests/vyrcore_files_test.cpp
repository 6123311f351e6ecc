// The core library's files and folders.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <unistd.h>

#include "TestSupport.h"
#include "vyrcore/config.h"
#include "vyrcore/filesupport.h"
#include "vyrcore/testing/config.h"

using namespace vyrcore;
using namespace vyrcore::filesupport;
using orvo::test::U16;
namespace fs = std::filesystem;

TEST(VyrcoreFiles, DirCreateMakesParentsAndReportsWhatItDid)
{
    const fs::path root = orvo::test::MakeTempDir();
    const Dir dir(Dir(U16(root.string())), u"a/b/c");
    EXPECT_FALSE(dir.Exists());
    EXPECT_TRUE(dir.Create());
    EXPECT_TRUE(fs::is_directory(root / "a/b/c"));
    EXPECT_FALSE(dir.Create());
    EXPECT_EQ(dir.FullPath(), U16((root / "a/b/c").string()));
    EXPECT_EQ(Dir(U16(root.string() + "///")).FullPath(), U16(root.string()));
}

TEST(VyrcoreFiles, DirCreateUnderAFileRaisesWithPathAndReason)
{
    const fs::path root = orvo::test::MakeTempDir();
    orvo::test::WriteFileBytes(root / "file", "x");
    const Dir dir(U16((root / "file/sub").string()));
    try
    {
        dir.Create();
        FAIL() << "no exception";
    }
    catch (const dir_exception& e)
    {
        EXPECT_EQ(e.Path(), dir.FullPath());
        EXPECT_NE(e.Reason().find("Not a directory"), std::string::npos) << e.Reason();
    }
    EXPECT_THROW(Dir(U16((root / "file").string())).Create(), dir_exception);
}

TEST(VyrcoreFiles, DirDeleteRemovesContentButNeverFollowsLinks)
{
    const fs::path root = orvo::test::MakeTempDir();
    const fs::path outside = root / "outside";
    fs::create_directories(outside / "keep");
    orvo::test::WriteFileBytes(outside / "keep/precious.txt", "data");
    const fs::path victim = root / "victim";
    fs::create_directories(victim / "deep/er");
    orvo::test::WriteFileBytes(victim / "deep/er/f.txt", "x");
    fs::create_directory_symlink(outside, victim / "link-to-outside");
    fs::create_directory_symlink(outside, victim / "deep/link2");
    fs::create_symlink(outside / "keep/precious.txt", victim / "file-link");

    Dir(U16(victim.string())).Delete();
    EXPECT_FALSE(fs::exists(fs::symlink_status(victim)));
    EXPECT_EQ(orvo::test::ReadFileBytes(outside / "keep/precious.txt"), "data");

    // A folder path that is itself a link: only the link goes.
    fs::create_directory_symlink(outside, root / "alias");
    Dir(U16((root / "alias").string())).Delete();
    EXPECT_FALSE(fs::exists(fs::symlink_status(root / "alias")));
    EXPECT_TRUE(fs::exists(outside / "keep/precious.txt"));
    // A missing folder is not an error.
    EXPECT_NO_THROW(Dir(U16((root / "missing").string())).Delete());
}

TEST(VyrcoreFiles, DirDeleteRefusesDangerousPaths)
{
    for (const UTF16String path : {u"", u"relative/path", u"/", u"//", u"/.", u"/tmp/.."})
        EXPECT_THROW(Dir(path).Delete(), dir_exception) << orvo::test::U8(path);
    EXPECT_TRUE(fs::exists("/tmp"));
}

TEST(VyrcoreFiles, FileNamePartsAndParent)
{
    struct Case
    {
        UTF16String path, name, title, extWithDot, parent;
    };
    const Case kCases[] = {
        {u"/out/clip.mp4", u"clip.mp4", u"clip", u".mp4", u"/out"},
        {u"/out/a.b.c", u"a.b.c", u"a.b", u".c", u"/out"},
        {u"/out/noext", u"noext", u"noext", u"", u"/out"},
        {u"/out/.profile", u".profile", u".profile", u"", u"/out"},
        {u"/out/..mp4", u"..mp4", u"..mp4", u"", u"/out"},
        {u"/out/.clip.mp4", u".clip.mp4", u".clip", u".mp4", u"/out"},
        {u"/out/clip.", u"clip.", u"clip", u".", u"/out"},
        {u"/clip.mov", u"clip.mov", u"clip", u".mov", u"/"},
    };
    for (const auto& c : kCases)
    {
        const File file(c.path);
        EXPECT_EQ(file.GetName(), c.name);
        EXPECT_EQ(file.GetTitle(), c.title);
        EXPECT_EQ(file.GetExtension(false), c.extWithDot);
        EXPECT_EQ(file.GetExtension(true), c.extWithDot.empty() ? u"" : c.extWithDot.substr(1));
        EXPECT_EQ(file.Parent().FullPath(), c.parent);
    }
}

TEST(VyrcoreFiles, FileCreateKeepsOrEmptiesAndDeleteReports)
{
    const fs::path root = orvo::test::MakeTempDir();
    const File file(Dir(U16(root.string())), u"f.txt");
    file.Create(false);
    EXPECT_TRUE(file.Exists());
    orvo::test::WriteFileBytes(root / "f.txt", "content");
    file.Create(false);
    EXPECT_EQ(orvo::test::ReadFileBytes(root / "f.txt"), "content");
    file.Create(true);
    EXPECT_EQ(orvo::test::ReadFileBytes(root / "f.txt"), "");
    file.Delete();
    EXPECT_FALSE(file.Exists());
    EXPECT_THROW(file.Delete(), file_exception);
    EXPECT_THROW(File(U16((root / "missing/f.txt").string())).Create(false), file_exception);
    EXPECT_FALSE(File(U16(root.string())).Exists()); // a folder is not a file
}

TEST(VyrcoreFiles, ByteStreamNeverTruncatesAndWritesAtPosition)
{
    const fs::path root = orvo::test::MakeTempDir();
    orvo::test::WriteFileBytes(root / "log", "abcdef");
    const File file(U16((root / "log").string()));
    {
        OPlatformByteStream stream(file, 1);
        EXPECT_EQ(stream.GetLength(), 6u);
        stream.SetPosition(stream.GetLength());
        stream.Write("XY", 2);
        stream.SetPosition(1);
        stream.Write("-", 1);
        EXPECT_EQ(stream.GetLength(), 8u);
    }
    EXPECT_EQ(orvo::test::ReadFileBytes(root / "log"), "a-cdefXY");
    EXPECT_THROW(OPlatformByteStream(File(U16((root / "no/such").string())), 1), file_exception);
}

TEST(VyrcoreFiles, AppendingStreamWritesAtTheEndWhereverOthersLeftIt)
{
    const fs::path root = orvo::test::MakeTempDir();
    orvo::test::WriteFileBytes(root / "log", "ab");
    const File file(U16((root / "log").string()));
    OPlatformByteStream first(file, OPlatformByteStream::kWrite | OPlatformByteStream::kAppend);
    OPlatformByteStream second(file, OPlatformByteStream::kWrite | OPlatformByteStream::kAppend);
    first.SetPosition(0);
    first.Write("cd", 2);
    second.Write("ef", 2);
    first.Write("g", 1);
    EXPECT_EQ(orvo::test::ReadFileBytes(root / "log"), "abcdefg");
}

TEST(VyrcoreFiles, CreateWithContentNeverReplacesAndLeavesNothingElse)
{
    const fs::path root = orvo::test::MakeTempDir();
    const File file(U16((root / "new.txt").string()));
    EXPECT_TRUE(file.CreateWithContent("first"));
    EXPECT_FALSE(file.CreateWithContent("second"));
    EXPECT_EQ(orvo::test::ReadFileBytes(root / "new.txt"), "first");
    EXPECT_EQ(std::distance(fs::directory_iterator(root), fs::directory_iterator()), 1);

    fs::create_symlink(root / "target", root / "link");
    EXPECT_FALSE(File(U16((root / "link").string())).CreateWithContent("x"))
        << "a dangling link is not followed";
    EXPECT_FALSE(fs::exists(root / "target"));
    EXPECT_THROW(File(U16((root / "missing/f.txt").string())).CreateWithContent("x"),
                 file_exception);
}

TEST(VyrcoreFiles, UserDocumentsFollowsXdgThenHome)
{
    const std::string home = orvo::test::TestHome().string();
    EXPECT_EQ(commondirs::UserDocumentsDir().FullPath(), U16(home + "/Documents"));

    fs::create_directories(fs::path(home) / ".config");
    orvo::test::WriteFileBytes(fs::path(home) / ".config/user-dirs.dirs",
                               "# comment\nXDG_DOCUMENTS_DIR=\"$HOME/Dokumente\"\n");
    EXPECT_EQ(commondirs::UserDocumentsDir().FullPath(), U16(home + "/Dokumente"));

    setenv("XDG_DOCUMENTS_DIR", "/elsewhere/docs", 1);
    EXPECT_EQ(commondirs::UserDocumentsDir().FullPath(), u"/elsewhere/docs");
    unsetenv("XDG_DOCUMENTS_DIR");
}

TEST(VyrcoreFiles, WithoutAUsableHomeTheAllUsersFolderStandsIn)
{
    vyrcore::testing::SetAllUsersDocumentsDir(u"/srv/shared-docs");
    unsetenv("HOME");
    EXPECT_EQ(commondirs::UserDocumentsDir(), commondirs::AllUsersDocumentsDir());
    setenv("HOME", "/no/such/home", 1);
    EXPECT_EQ(commondirs::UserDocumentsDir().FullPath(), u"/srv/shared-docs");
}

TEST(VyrcoreFiles, PrefDirIsTheConfiguredFolder)
{
    EXPECT_TRUE(Dir::PrefDir().IsEmpty());
    config::SetClientPrefsDir(u"/prefs/Corvane/Orvo Encoder/15.0");
    EXPECT_EQ(Dir::PrefDir().FullPath(), u"/prefs/Corvane/Orvo Encoder/15.0");
}
