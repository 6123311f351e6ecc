// Counted phrases, item summaries and ingest-preset descriptions.
#include <cstdint>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "AppUtils.h"
#include "IngestPresetSupport.h"
#include "Jobhub/Preset.h"
#include "Jobhub/testing/Preset.h"
#include "TestSupport.h"

namespace
{
using orvo::test::U16;
using orvo::test::U8;
namespace StringUtils = Orvo::foundation::AppUtils::StringUtils;
namespace IngestUIUtils = Orvo::foundation::IngestUIUtils;
using Jobhub::IngestPresetSettings;

// ---- GetStringForN

TEST(GetStringForN, ChoosesTheFormAndPutsInTheCount)
{
    struct Case
    {
        std::uint32_t n;
        const char* singular;
        const char* plural;
        bool formatSingular;
        const char* expected;
    };
    const Case kCases[] = {
        {0, "@0 file", "@0 files", true, "0 files"},
        {0, "@0 file", "@0 files", false, "0 files"},
        {1, "@0 file", "@0 files", true, "1 file"},
        // Without formatting, the singular comes back untouched, placeholder and all.
        {1, "@0 file", "@0 files", false, "@0 file"},
        {1, "one file", "@0 files", false, "one file"},
        {2, "@0 file", "@0 files", false, "2 files"},
        {2, "@0 file", "many files", true, "many files"},
        {10, "@0 file", "@0 files", true, "10 files"},
        {std::numeric_limits<std::uint32_t>::max(), "@0 file", "@0 files", true,
         "4294967295 files"},
        // The count lands wherever the phrase puts it.
        {7, "", "Dateien: @0", true, "Dateien: 7"},
        {3, "", "", true, ""},
    };
    for (const Case& c : kCases)
    {
        SCOPED_TRACE(std::to_string(c.n) + " '" + c.plural + "'");
        EXPECT_EQ(
            U8(StringUtils::GetStringForN(c.n, U16(c.singular), U16(c.plural), c.formatSingular)),
            c.expected);
    }
}

TEST(GetStringForN, NonAsciiPhrasesKeepTheirCodeUnits)
{
    // A phrase outside the Basic Multilingual Plane goes through unchanged around the count.
    const vyrcore::UTF16String plural = u"@0 \U0001F4C1 fichiers é";
    EXPECT_EQ(StringUtils::GetStringForN(5, u"", plural, true), u"5 \U0001F4C1 fichiers é");
}

// ---- GetSummaryString

TEST(GetSummaryString, GroupsItemsInOrderOfFirstOccurrence)
{
    struct Case
    {
        const char* name;
        std::vector<std::string> items;
        const char* expected;
    };
    const Case kCases[] = {
        {"nothing", {}, ""},
        {"one item", {"HEVC"}, "HEVC"},
        {"one item twice", {"HEVC", "HEVC"}, "HEVC(2)"},
        {"worked example", {"H.264", "HEVC", "H.264", "H.264", "AAC"}, "H.264(3), HEVC, AAC"},
        {"first occurrence decides", {"b", "a", "b"}, "b(2), a"},
        {"case matters", {"hevc", "HEVC", "hevc"}, "hevc(2), HEVC"},
        {"blanks matter", {"HEVC", "HEVC "}, "HEVC, HEVC "},
        {"repeated empty items", {"", ""}, "(2)"},
        {"one empty item", {""}, ""},
        {"empty then text", {"", "x"}, ", x"},
        {"text then empty", {"x", ""}, "x, "},
        {"count of ten or more", std::vector<std::string>(12, "AAC"), "AAC(12)"},
        // Fixed fragments in the items are left alone: no substitution inside an item.
        {"placeholders in items", {"@0", "@0", "(@0)"}, "@0(2), (@0)"},
    };
    for (const Case& c : kCases)
    {
        SCOPED_TRACE(c.name);
        std::vector<vyrcore::UTF16String> items;
        for (const std::string& item : c.items)
            items.push_back(U16(item));
        EXPECT_EQ(U8(StringUtils::GetSummaryString(items)), c.expected);
    }
}

TEST(GetSummaryString, ComparesCodeUnitsWithoutNormalising)
{
    // "é" precomposed and "e" + combining acute look alike but are different items.
    const std::vector<vyrcore::UTF16String> items = {u"\u00e9", u"e\u0301", u"\u00e9"};
    EXPECT_EQ(StringUtils::GetSummaryString(items), u"\u00e9(2), e\u0301");
}

TEST(GetSummaryString, ManyDistinctItemsAreAllKept)
{
    std::vector<vyrcore::UTF16String> items;
    vyrcore::UTF16String expected;
    for (int i = 0; i < 300; ++i)
    {
        items.push_back(U16("item" + std::to_string(i)));
        expected += (i ? u", " : u"") + items.back();
    }
    items.push_back(u"item0");
    expected.replace(0, 5, u"item0(2)");
    EXPECT_EQ(StringUtils::GetSummaryString(items), expected);
}
// ---- Ingest preset descriptions

IngestPresetSettings Only(bool copy, bool transcode, bool metadata, bool rename)
{
    IngestPresetSettings s = orvo::test::IngestPresetWithAllSteps();
    s.copyEnabled = copy;
    s.transcodeEnabled = transcode;
    s.metadataEnabled = metadata;
    s.renameEnabled = rename;
    return s;
}

TEST(IngestPresetDescriptions, ExportedKeysAreExact)
{
    // The application looks these keys up itself and translators file texts under them: a
    // changed path (the capital F of Foundation included) or default breaks both.
    const std::pair<const char*, const char*> kKeys[] = {
        {IngestUIUtils::kZIngest_FormatName, "$$$/Orvo/Foundation/Ingest/FormatName=Ingest"},
        {IngestUIUtils::kZIngest_FormatPlusEncodeParen,
         "$$$/Orvo/Foundation/Ingest/FormatPlusEncodeParen= (@0)"},
        {IngestUIUtils::kZIngest_FormatPlusPresetParen,
         "$$$/Orvo/Foundation/Ingest/FormatPlusPresetParen= (@0)"},
        {IngestUIUtils::kZIngest_CopyTo, "$$$/Orvo/Foundation/Ingest/CopyTo=Copy to "},
        {IngestUIUtils::kZIngest_TranscodeTo,
         "$$$/Orvo/Foundation/Ingest/TranscodeTo=Transcode to "},
        {IngestUIUtils::kZIngest_Metadata, "$$$/Orvo/Foundation/Ingest/Metadata=Metadata: "},
        {IngestUIUtils::kZIngest_Rename, "$$$/Orvo/Foundation/Ingest/Rename=Rename: "},
        {IngestUIUtils::kZIngest_CommaSpaceDelimiter,
         "$$$/Orvo/Foundation/Ingest/CommaSpaceDelimiter=, "},
        {IngestUIUtils::kZIngest_NoPresetSelected,
         "$$$/Orvo/Foundation/Ingest/NoPresetSelected=<None>"},
        {IngestUIUtils::kZIngest_MD5Comparison,
         "$$$/Orvo/Foundation/Ingest/MD5Comparison=MD5 comparison"},
        {IngestUIUtils::kZIngest_FileSizeComparison,
         "$$$/Orvo/Foundation/Ingest/FileSizeComparison=File size comparison"},
        {IngestUIUtils::kZIngest_ContentsComparison,
         "$$$/Orvo/Foundation/Ingest/ContentsComparison=Bit-by-bit comparison"},
    };
    for (const auto& [actual, expected] : kKeys)
        EXPECT_STREQ(actual, expected);
}

TEST(IngestPresetDescriptions, RequireAnIngestPreset)
{
    using Function = vyrcore::UTF16String (*)(const Jobhub::IPresetRef&);
    struct Case
    {
        const char* name;
        Jobhub::IPresetRef preset;
        Function function;
        const char* functionName;
    };
    const Case kCases[] = {
        {"null handle, label", Jobhub::IPresetRef(), &IngestUIUtils::MakeIngestFormatString,
         "MakeIngestFormatString"},
        {"null handle, tooltip", Jobhub::IPresetRef(), &IngestUIUtils::MakeIngestToolTip,
         "MakeIngestToolTip"},
        {"encoding preset, label", Jobhub::CreatePreset(u"H.264 High"),
         &IngestUIUtils::MakeIngestFormatString, "MakeIngestFormatString"},
        {"encoding preset, tooltip", Jobhub::CreatePreset(u"H.264 High"),
         &IngestUIUtils::MakeIngestToolTip, "MakeIngestToolTip"},
    };
    for (const Case& c : kCases)
    {
        SCOPED_TRACE(c.name);
        orvo::test::AssertCapture capture;
        vyrcore::UTF16String result = u"unset";
        // A null handle must not be dereferenced: that would raise the null-interface error.
        EXPECT_NO_THROW(result = c.function(c.preset));
        EXPECT_EQ(result, u"");
        ASSERT_EQ(capture.Count(), 1u);
        const auto& report = capture.Reports()[0];
        EXPECT_EQ(report.condition, "inPreset && inPreset->GetIngestPreset()");
        EXPECT_EQ(report.message, "Requires Ingest Preset\n");
        EXPECT_STREQ(report.function, c.functionName);
        EXPECT_NE(std::string(report.file).find("OrvoAppUtils"), std::string::npos);
    }
}

TEST(IngestPresetDescriptions, SilencedReportStillGivesEmptyTextAndLeavesTheOtherSite)
{
    {
        orvo::test::AssertCapture ignore(vyrcore::debug::AssertAction::kIgnoreAlways);
        EXPECT_EQ(IngestUIUtils::MakeIngestFormatString({}), u"");
    }
    orvo::test::AssertCapture capture;
    EXPECT_EQ(IngestUIUtils::MakeIngestFormatString({}), u"");
    EXPECT_EQ(IngestUIUtils::MakeIngestFormatString(Jobhub::CreatePreset(u"p")), u"");
    EXPECT_EQ(capture.Count(), 0u);
    EXPECT_EQ(IngestUIUtils::MakeIngestToolTip({}), u"");
    EXPECT_EQ(capture.Count(), 1u);
}

TEST(IngestPresetDescriptions, ValidPresetsReportNothing)
{
    orvo::test::AssertCapture capture;
    const auto preset =
        Jobhub::CreateIngestPreset(u"Ingest", orvo::test::IngestPresetWithAllSteps());
    EXPECT_FALSE(IngestUIUtils::MakeIngestFormatString(preset).empty());
    EXPECT_FALSE(IngestUIUtils::MakeIngestToolTip(preset).empty());
    EXPECT_EQ(capture.Count(), 0u);
}

TEST(MakeIngestFormatString, NamesTheTranscodeFormatWhenThePresetHasATranscode)
{
    struct Case
    {
        const char* name;
        bool hasIngestTranscode;
        bool transcodeEnabled;
        const char16_t* formatName;
        const char16_t* expected;
    };
    const Case kCases[] = {
        {"no transcode", false, false, u"H.264", u"Ingest"},
        {"transcode", true, true, u"H.264", u"Ingest (H.264)"},
        {"empty format name", true, true, u"", u"Ingest ()"},
        // A format name is shown as it is, placeholders included.
        {"placeholder in the name", true, true, u"@0 @1", u"Ingest (@0 @1)"},
        // The label follows HasIngestTranscode, not the settings' flag.
        {"host says transcode", true, false, u"HEVC", u"Ingest (HEVC)"},
        {"host says no transcode", false, true, u"HEVC", u"Ingest"},
    };
    for (const Case& c : kCases)
    {
        SCOPED_TRACE(c.name);
        IngestPresetSettings settings;
        settings.transcodeEnabled = c.transcodeEnabled;
        settings.transcodeFormatName = c.formatName;
        const auto preset =
            Jobhub::testing::CreateIngestPreset(u"Ingest", settings, c.hasIngestTranscode);
        EXPECT_EQ(IngestUIUtils::MakeIngestFormatString(preset), c.expected);
    }
}

TEST(MakeIngestToolTip, ListsTheEnabledStepsLineByLine)
{
    struct Case
    {
        const char* name;
        IngestPresetSettings settings;
        const char16_t* expected;
    };
    IngestPresetSettings emptyCopy = Only(true, false, false, false);
    emptyCopy.copyDestination.clear();
    IngestPresetSettings emptyPresetName = Only(false, true, false, false);
    emptyPresetName.transcodePresetName.clear();
    IngestPresetSettings placeholderNames = Only(false, true, false, false);
    placeholderNames.transcodeFormatName = u"F@0";
    placeholderNames.transcodePresetName = u"P@0";
    IngestPresetSettings noPresetPaths = Only(false, false, true, true);
    noPresetPaths.metadataPresetPath.clear();
    noPresetPaths.renamePresetPath.clear();
    IngestPresetSettings missingFiles = Only(false, false, true, true);
    missingFiles.metadataPresetPath = u"/nowhere/at all/Template.v2.xmp";
    missingFiles.renamePresetPath = u"relative/NoExtension";

    const Case kCases[] = {
        {"no step", Only(false, false, false, false), u""},
        {"copy alone", Only(true, false, false, false), u"Copy to /Volumes/Backup/Card 1"},
        {"copy to an empty destination", emptyCopy, u"Copy to "},
        {"transcode alone", Only(false, true, false, false),
         u"Transcode to /Volumes/Edit/Proxies\nH.264 (Match Source)"},
        {"empty transcode preset name", emptyPresetName,
         u"Transcode to /Volumes/Edit/Proxies\nH.264 ()"},
        {"names shown as they are", placeholderNames,
         u"Transcode to /Volumes/Edit/Proxies\nF@0 (P@0)"},
        {"metadata alone", Only(false, false, true, false), u"\nMetadata: Studio.xmp"},
        {"rename alone", Only(false, false, false, true), u"\nRename: Shoot Day.ingestrename"},
        {"metadata and rename share a line", Only(false, false, true, true),
         u"\nMetadata: Studio.xmp, Rename: Shoot Day.ingestrename"},
        {"empty preset paths", noPresetPaths, u"\nMetadata: <None>, Rename: <None>"},
        {"paths need not exist", missingFiles, u"\nMetadata: Template.v2.xmp, Rename: NoExtension"},
        {"copy and transcode", Only(true, true, false, false),
         u"Copy to /Volumes/Backup/Card 1\nTranscode to /Volumes/Edit/Proxies\n"
         u"H.264 (Match Source)"},
        {"copy and rename", Only(true, false, false, true),
         u"Copy to /Volumes/Backup/Card 1\nRename: Shoot Day.ingestrename"},
        {"transcode and metadata", Only(false, true, true, false),
         u"Transcode to /Volumes/Edit/Proxies\nH.264 (Match Source)\nMetadata: Studio.xmp"},
        {"every step", orvo::test::IngestPresetWithAllSteps(),
         u"Copy to /Volumes/Backup/Card 1\n"
         u"Transcode to /Volumes/Edit/Proxies\n"
         u"H.264 (Match Source)\n"
         u"Metadata: Studio.xmp, Rename: Shoot Day.ingestrename"},
    };
    for (const Case& c : kCases)
    {
        SCOPED_TRACE(c.name);
        const auto preset = Jobhub::CreateIngestPreset(u"Ingest", c.settings);
        EXPECT_EQ(U8(IngestUIUtils::MakeIngestToolTip(preset)), U8(c.expected));
    }
}

TEST(MakeIngestToolTip, TranscodePartFollowsTheSettingsNotTheHost)
{
    const auto withoutStep = Jobhub::testing::CreateIngestPreset(
        u"Ingest", Only(false, false, false, false), /*inHasIngestTranscode=*/true);
    EXPECT_EQ(IngestUIUtils::MakeIngestToolTip(withoutStep), u"");
    const auto withStep = Jobhub::testing::CreateIngestPreset(
        u"Ingest", Only(false, true, false, false), /*inHasIngestTranscode=*/false);
    EXPECT_EQ(IngestUIUtils::MakeIngestToolTip(withStep),
              u"Transcode to /Volumes/Edit/Proxies\nH.264 (Match Source)");
}
} // namespace
