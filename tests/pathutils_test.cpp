// Path splitting and joining, existence on disk, and the file-name cleaner.
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "Tarn/PathUtils.h"
#include "TestSupport.h"
#include "vyrcore/filesupport.h"
#include "vyrcore/fileutils.h"

namespace
{
using orvo::test::U16;
using orvo::test::U8;
using vyrcore::UTF16String;
namespace fs = std::filesystem;
namespace PathUtils = Tarn::PathUtils;

struct SplitCase
{
    const char16_t* path;
    const char16_t* folder;
    const char16_t* title;
    const char16_t* extension;
};

// The last dot starts the extension, except where only dots or nothing come before it in the file
// name: .profile is all title, while .cfg.bak splits into .cfg and .bak. A dot in a folder name
// doesn't count. The folder keeps its final slash, and a name ending in a dot has "." as its
// extension, so no character is lost.
const SplitCase kSplitCases[] = {
    {u"/out/clip.mp4", u"/out/", u"clip", u".mp4"},
    {u"/out/a.tar.gz", u"/out/", u"a.tar", u".gz"},
    {u"/out/clip", u"/out/", u"clip", u""},
    {u"/out/.profile", u"/out/", u".profile", u""},
    {u"/out/.cfg.bak", u"/out/", u".cfg", u".bak"},
    {u"/out/..x.y", u"/out/", u"..x", u".y"},
    {u"/out/clip.", u"/out/", u"clip", u"."},
    {u"/out/.", u"/out/", u".", u""},
    {u"/out/..", u"/out/", u"..", u""},
    {u"/out/...", u"/out/", u"...", u""},
    {u"/out/", u"/out/", u"", u""},
    {u"/out//clip.mp4", u"/out//", u"clip", u".mp4"},
    {u"/my.folder/clip", u"/my.folder/", u"clip", u""},
    {u"/", u"/", u"", u""},
    {u"clip.mp4", u"", u"clip", u".mp4"},
    {u"", u"", u"", u""},
    {u"/out/\U0001F3AC.m\u00E4", u"/out/", u"\U0001F3AC", u".m\u00E4"},
};

// Whatever the split, the parts put together must give back the exact path. A change to where the
// extension begins therefore has to move the title's end with it.
TEST(PathUtilsSplit, PartsJoinBackIntoThePath)
{
    for (const SplitCase& c : kSplitCases)
    {
        const UTF16String path = c.path;
        SCOPED_TRACE(U8(path));
        EXPECT_EQ(PathUtils::GetDrivePart(path), u"");
        EXPECT_EQ(PathUtils::GetDirectoryPart(path), c.folder);
        EXPECT_EQ(PathUtils::GetFullDirectoryPart(path), c.folder);
        EXPECT_EQ(PathUtils::GetFilePart(path), c.title);
        EXPECT_EQ(PathUtils::GetExtensionPart(path), c.extension);
        EXPECT_EQ(PathUtils::GetFullDirectoryPart(path) + PathUtils::GetFilePart(path) +
                      PathUtils::GetExtensionPart(path),
                  path);
        EXPECT_EQ(PathUtils::MakeFullPath(
                      PathUtils::GetDrivePart(path), PathUtils::GetDirectoryPart(path),
                      PathUtils::GetFilePart(path), PathUtils::GetExtensionPart(path)),
                  path);
    }
}

TEST(PathUtilsJoin, AddsOneSeparatorWhereTheFolderLacksIt)
{
    EXPECT_EQ(PathUtils::MakeFullPath(u"", u"/out", u"clip", u".mp4"), u"/out/clip.mp4");
    EXPECT_EQ(PathUtils::MakeFullPath(u"", u"/out/", u"clip", u""), u"/out/clip");
    // An empty folder gets no separator; adding one would turn a relative name into a path at the
    // root.
    EXPECT_EQ(PathUtils::MakeFullPath(u"", u"", u"clip", u".mp4"), u"clip.mp4");
    // The extension is taken as given: no dot is added.
    EXPECT_EQ(PathUtils::MakeFullPath(u"", u"/out/", u"clip", u"mp4"), u"/out/clipmp4");

    EXPECT_EQ(PathUtils::AddTrailingSlash(u"/out"), u"/out/");
    EXPECT_EQ(PathUtils::AddTrailingSlash(u"/out/"), u"/out/");
    EXPECT_EQ(PathUtils::AddTrailingSlash(u"/"), u"/");
    EXPECT_EQ(PathUtils::AddTrailingSlash(u""), u"");
}

class ExistsOnDiskTest : public ::testing::Test
{
protected:
    UTF16String P(const std::string& inName) const { return U16((mDir / inName).string()); }

    fs::path mDir = orvo::test::MakeTempDir("exists");
};

TEST_F(ExistsOnDiskTest, CountsWhateverOccupiesTheName)
{
    orvo::test::WriteFileBytes(mDir / "file.mp4", "x");
    fs::create_directory(mDir / "folder");
    fs::create_symlink(mDir / "file.mp4", mDir / "link.mp4");
    // The one entry for which the two modes differ: the link itself occupies the name, but
    // following it leads to nothing.
    fs::create_symlink(mDir / "missing.mp4", mDir / "dangling.mp4");

    struct Case
    {
        UTF16String path;
        bool itself;      // inFollowLinks false
        bool throughLink; // inFollowLinks true
    };
    // A file used as a folder and a 300-letter name make the system call fail, yet both mean that
    // nothing can be there, so the answer is false and not an error. In the path with an embedded
    // null, a C call would stop at the null and find file.mp4, so the whole string has to be
    // considered.
    const Case cases[] = {
        {P("file.mp4"), true, true},
        {P("folder"), true, true},
        {P("link.mp4"), true, true},
        {P("dangling.mp4"), true, false},
        {P("missing.mp4"), false, false},
        {P("missing/clip.mp4"), false, false},
        {P("file.mp4/clip.mp4"), false, false}, // a file where a folder should be
        {P(std::string(300, 'a')), false, false},
        {P("file.mp4") + u'\0' + u"x", false, false},
        {u"", false, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(U8(c.path));
        EXPECT_EQ(PathUtils::ExistsOnDisk(c.path, false), c.itself);
        EXPECT_EQ(PathUtils::ExistsOnDisk(c.path, true), c.throughLink);
    }
}

TEST_F(ExistsOnDiskTest, RaisesWhenTheAnswerIsUnknown)
{
    fs::create_symlink(mDir / "loop", mDir / "loop");
    try
    {
        // The loop is a folder on the way here, so it has to be resolved even when the last part
        // of the path is not followed.
        PathUtils::ExistsOnDisk(P("loop/clip.mp4"), false);
        // Without this the test would pass when nothing is thrown, since the checks sit in the
        // handler.
        FAIL() << "no error raised";
    }
    catch (const vyrcore::filesupport::file_exception& e)
    {
        EXPECT_EQ(e.Path(), P("loop/clip.mp4"));
        EXPECT_EQ(e.ErrorCode(), ELOOP);
    }
}

// The cleaner works in place, so this takes a copy and returns it, which lets the tests pass
// literals and compare results directly.
UTF16String Cleaned(UTF16String inName)
{
    vyrcore::utility::FileUtils::ReplaceIllegalFileNameCharacters(inName, u'-');
    return inName;
}

TEST(ReplaceIllegalFileNameCharacters, ReplacesEachIllegalCodeUnit)
{
    // Looping over the literal also visits its terminating null, so that unit is checked along
    // with the listed ones.
    for (char16_t unit : u"/\\:*?\"<>|\x01\t\n\r\x1F\x7F")
    {
        SCOPED_TRACE(static_cast<int>(unit));
        EXPECT_EQ(Cleaned(UTF16String(u"a") + unit + u"b"), u"a-b");
    }
    // The length is given because a string built from the bare literal would end at the null and
    // hold only "a".
    EXPECT_EQ(Cleaned(UTF16String(u"a\0b", 3)), u"a-b");
}

TEST(ReplaceIllegalFileNameCharacters, KeepsLegalTextAndReplacesBrokenSurrogates)
{
    struct Case
    {
        UTF16String in;
        UTF16String out;
    };
    // 0xD83C and 0xDFAC form one character only in that order. A half without its partner is
    // replaced, one dash per unit, so the length stays the same. In the last case the first high
    // half is followed by another high half and is replaced, but the second must still be tried as
    // the start of a pair, which is then kept.
    const Case cases[] = {
        {u"My clip (final) #2 & more_v1.0!", u"My clip (final) #2 & more_v1.0!"},
        {u"caf\u00E9 \u65E5\u672C \U0001F3AC", u"caf\u00E9 \u65E5\u672C \U0001F3AC"},
        {u"Web/HQ: 1080p?", u"Web-HQ- 1080p-"},
        {u".", u"."}, // whole names are the caller's business
        {u"", u""},
        {UTF16String(u"a") + char16_t(0xD83C), u"a-"},                      // high at the end
        {UTF16String(1, char16_t(0xDFAC)) + u"a", u"-a"},                   // lone low
        {UTF16String(1, char16_t(0xD83C)) + u"a", u"-a"},                   // high before a non-low
        {UTF16String{char16_t(0xDFAC), char16_t(0xD83C)}, u"--"},           // pair in reverse order
        {UTF16String{char16_t(0xD83C), char16_t(0xD83C), char16_t(0xDFAC)}, // high, then a pair
         UTF16String{u'-', char16_t(0xD83C), char16_t(0xDFAC)}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(U8(c.in));
        EXPECT_EQ(Cleaned(c.in), c.out);
    }
}
} // namespace
