// The preset's name in output paths: appending it and finding the base path again.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "AppUtils.h"
#include "Jobhub/Preset.h"
#include "Preferences.h"
#include "TestSupport.h"

namespace
{
using Orvo::foundation::CPreferences;
using orvo::test::U8;
using vyrcore::UTF16String;
namespace Append = Orvo::foundation::AppUtils::AppendPresetNameUtils;

// The preference lives in the shared instance and outlasts a test, so each test that depends on it
// sets it first. A failed ASSERT in here leaves only this helper, not the calling test.
void SetAppendPreference(bool inAppend)
{
    ASSERT_TRUE(CPreferences::GetInstance()->SetPref(
        Orvo::foundation::kPrefKey_AppendPresetNameToFilename, inAppend));
}

TEST(AppendPresetName, SeparatorIsOneUnderscore)
{
    EXPECT_EQ(Append::GetAppendPresetNameSeparator(), u"_");
}

TEST(AppendPresetName, AddsTheCleanedNameBeforeTheExtensionOrAtTheEnd)
{
    SetAppendPreference(true);
    struct Case
    {
        UTF16String path;
        // Whether the path's ending may be taken as an extension. With false, clip.mp4 is a whole
        // name and gives clip.mp4_Web.
        bool hasExtension;
        UTF16String presetName;
        UTF16String expected;
    };
    // Only the last extension counts (a.tar.gz gives a.tar_Web.gz), and neither a dot in a
    // folder's name nor a leading dot starts one. A suffix already there is not detected, so
    // clip_Web gains a second one. The characters / : ? become hyphens, and an empty preset name
    // adds not even the underscore.
    const Case cases[] = {
        {u"/out/clip.mp4", true, u"Web", u"/out/clip_Web.mp4"},
        {u"/out/clip.mp4", false, u"Web", u"/out/clip.mp4_Web"},
        {u"/out/clip", true, u"Web", u"/out/clip_Web"},
        {u"/out/my.folder/clip", true, u"Web", u"/out/my.folder/clip_Web"},
        {u"/out/.hidden", true, u"Web", u"/out/.hidden_Web"},
        {u"/out/a.tar.gz", true, u"Web", u"/out/a.tar_Web.gz"},
        {u"/out/clip_Web.mp4", true, u"Web", u"/out/clip_Web_Web.mp4"},
        {u"/out/clip.mp4", true, u"Web/HQ: 1080p?", u"/out/clip_Web-HQ- 1080p-.mp4"},
        {u"/out/clip.mp4", true, u"", u"/out/clip.mp4"},
        {u"", true, u"Web", u""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(U8(c.path) + " / " + U8(c.presetName));
        EXPECT_EQ(U8(Append::AppendPresetNameIfNecessary(c.path, c.hasExtension,
                                                         Jobhub::CreatePreset(c.presetName))),
                  U8(c.expected));
    }
}

TEST(AppendPresetName, LeavesThePathAloneUnlessAnEncodingPresetAndThePreferenceAskForIt)
{
    const UTF16String path = u"/out/clip.mp4";
    SetAppendPreference(true);
    // The first two calls run with the preference on, so only the missing or ingest preset can
    // hold the name back. The last uses an encoding preset, so only the preference can.
    EXPECT_EQ(Append::AppendPresetNameIfNecessary(path, true, Jobhub::IPresetRef()), path);
    EXPECT_EQ(Append::AppendPresetNameIfNecessary(
                  path, true, Jobhub::CreateIngestPreset(u"Web", Jobhub::IngestPresetSettings{})),
              path);
    SetAppendPreference(false);
    EXPECT_EQ(Append::AppendPresetNameIfNecessary(path, true, Jobhub::CreatePreset(u"Web")), path);
}

TEST(AppendPresetName, PathWhoseExtensionCannotBeCutIsReportedAndKept)
{
    SetAppendPreference(true);
    orvo::test::AssertCapture asserts;
    // The file layer keeps paths without a trailing separator, so cutting the extension's
    // length off this one would cut in the wrong place.
    const UTF16String path = u"/out/clip.mp4/";
    // Taking the four characters of .mp4 off the end of this path would leave "/out/clip." instead
    // of "/out/clip".
    EXPECT_EQ(Append::AppendPresetNameIfNecessary(path, true, Jobhub::CreatePreset(u"Web")), path);
    EXPECT_EQ(asserts.Conditions(), std::vector<std::string>{"file.FullPath() == inPath"});
}

TEST(GetBaseOutputFilePath, TakesOffTheExtensionAndTheLastSuffixInTheTitle)
{
    struct Case
    {
        UTF16String path;
        UTF16String presetName;
        UTF16String expected;
    };
    // Whatever follows the suffix goes with it, so clip_Web_2 gives clip, while clip_Web_Web loses
    // only its last suffix. The match is case-sensitive, and the preset name is cleaned before the
    // search: Web/HQ is looked for as Web-HQ.
    const Case cases[] = {
        {u"/out/clip_Web.mp4", u"Web", u"/out/clip"},
        {u"/out/clip_Web_2.mp4", u"Web", u"/out/clip"},
        {u"/out/clip_Web_Web.mp4", u"Web", u"/out/clip_Web"},
        {u"/out/clip.mp4", u"Web", u"/out/clip"},
        {u"/out/clip_web.mp4", u"Web", u"/out/clip_web"},
        {u"/out/clip.mp4_Web", u"Web", u"/out/clip"},
        {u"/out/clip_Web-HQ.mp4", u"Web/HQ", u"/out/clip"},
        // The folder part is never searched.
        {u"/out/a_Web/clip.mp4", u"Web", u"/out/a_Web/clip"},
        {u"/out/a_Web/clip_Web.mp4", u"Web", u"/out/a_Web/clip"},
        // An empty name matches nothing.
        {u"/out/clip_Web.mp4", u"", u"/out/clip_Web"},
        {u"/out/", u"Web", u"/out/"},
        {u"", u"Web", u""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(U8(c.path) + " / " + U8(c.presetName));
        EXPECT_EQ(U8(Append::GetBaseOutputFilePath(c.path, c.presetName)), U8(c.expected));
    }
}

// Round trip with awkward names. The preset name "_" gives my_clip__.mp4, where the last double
// underscore must be found and not the single one inside my_clip. "H.264 1080p" brings a dot of
// its own ahead of the real extension.
TEST(GetBaseOutputFilePath, FindsWhatAppendingAdded)
{
    SetAppendPreference(true);
    for (const UTF16String& name :
         {UTF16String(u"Web"), UTF16String(u"H.264 1080p"), UTF16String(u"a/b\\c:d*e?\"<>|"),
          UTF16String(u"_"), UTF16String(u"\u65E5\u672C \U0001F3AC")})
    {
        SCOPED_TRACE(U8(name));
        const UTF16String appended = Append::AppendPresetNameIfNecessary(
            u"/out/my_clip.mp4", true, Jobhub::CreatePreset(name));
        // Without this check the test would pass even if nothing had been appended, since the base
        // of the unchanged path is /out/my_clip as well.
        EXPECT_NE(appended, u"/out/my_clip.mp4");
        EXPECT_EQ(U8(Append::GetBaseOutputFilePath(appended, name)), "/out/my_clip");
    }
}
} // namespace
