// The library's texts in the user's language: the string files of its bundle, and the
// descriptions of ingest presets when the localiser's language changes.
#include <filesystem>
#include <map>
#include <string>

#include <gtest/gtest.h>

#include "AppUtils.h"
#include "IngestPresetSupport.h"
#include "Jobhub/Preset.h"
#include "LogFile.h"
#include "TestSupport.h"
#include "vyrcore/config.h"

namespace
{
using orvo::test::U16;
using orvo::test::U8;
namespace IngestUIUtils = Orvo::foundation::IngestUIUtils;
using StringTable = std::map<std::string, vyrcore::UTF16String, std::less<>>;

// The bundle as it is copied next to the built library.
const std::filesystem::path kBundle = ORVO_TEST_BINARY_DIR "/share/OrvoAppFoundation";

// The labels of the encoding log's header and footer.
constexpr const char* kLogHeader = "$$$/Orvo/foundation/LogHeader=Log File Created: ";
constexpr const char* kLogFooter = "$$$/Orvo/foundation/LogFooter=Log File Closed: ";

// Every key text the library looks up or exports.
std::vector<const char*> AllKeys()
{
    return {kLogHeader,
            kLogFooter,
            IngestUIUtils::kZIngest_FormatName,
            IngestUIUtils::kZIngest_FormatPlusEncodeParen,
            IngestUIUtils::kZIngest_FormatPlusPresetParen,
            IngestUIUtils::kZIngest_CopyTo,
            IngestUIUtils::kZIngest_TranscodeTo,
            IngestUIUtils::kZIngest_Metadata,
            IngestUIUtils::kZIngest_Rename,
            IngestUIUtils::kZIngest_CommaSpaceDelimiter,
            IngestUIUtils::kZIngest_NoPresetSelected,
            IngestUIUtils::kZIngest_MD5Comparison,
            IngestUIUtils::kZIngest_FileSizeComparison,
            IngestUIUtils::kZIngest_ContentsComparison};
}

std::string KeyOf(const std::string& inKeyText)
{
    return inKeyText.substr(0, inKeyText.find('='));
}

std::string DefaultOf(const std::string& inKeyText)
{
    return inKeyText.substr(inKeyText.find('=') + 1);
}

StringTable LoadBundleFile(const std::string& inLanguage)
{
    return vyrcore::config::LoadStringsFile(
        U16((kBundle / "strings" / (inLanguage + ".strings")).string()));
}

void RegisterBundle()
{
    // The library may register its bundle itself; registering it again must change nothing.
    vyrcore::config::Localizer::Get().RegisterResourceFolder(U16(kBundle.string()));
}

// Every step on and no metadata preset, so that the text for a missing one shows too.
Jobhub::IngestPresetSettings AllSteps()
{
    Jobhub::IngestPresetSettings s = orvo::test::IngestPresetWithAllSteps();
    s.metadataPresetPath = u"";
    return s;
}

const vyrcore::UTF16String kEnglishToolTip = u"Copy to /Volumes/Backup/Card 1\n"
                                             u"Transcode to /Volumes/Edit/Proxies\n"
                                             u"H.264 (Match Source)\n"
                                             u"Metadata: <None>, Rename: Shoot Day.ingestrename";

// ---- The string files

TEST(BundleStrings, EnglishFileHoldsEveryKeyWithItsDefaultText)
{
    // The English file must say exactly what the code falls back to; a stripped trailing
    // blank or a mistyped key shows here.
    const StringTable english = LoadBundleFile("en");
    for (const std::string keyText : AllKeys())
    {
        SCOPED_TRACE(keyText);
        const auto found = english.find(KeyOf(keyText));
        ASSERT_NE(found, english.end());
        EXPECT_EQ(U8(found->second), DefaultOf(keyText));
    }
}

// The string files of the library's bundle and of the desktop program (built only with Qt).
class StringFolders : public testing::TestWithParam<const char*>
{
};

TEST_P(StringFolders, EveryLanguageTranslatesEveryEnglishKey)
{
    const std::filesystem::path folder = std::filesystem::path(ORVO_TEST_BINARY_DIR) / GetParam();
    if (!std::filesystem::exists(folder / "en.strings"))
        GTEST_SKIP() << folder << " is not built here";
    const auto load = [&folder](const std::string& inLanguage)
    { return vyrcore::config::LoadStringsFile(U16((folder / (inLanguage + ".strings")).string())); };
    const StringTable english = load("en");
    std::size_t languages = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
    {
        if (entry.path().extension() != ".strings" || entry.path().stem() == "en")
            continue;
        ++languages;
        SCOPED_TRACE(entry.path().filename().string());
        const StringTable other = load(entry.path().stem().string());
        for (const auto& [key, value] : english)
        {
            SCOPED_TRACE(key);
            const auto found = other.find(key);
            ASSERT_NE(found, other.end());
            // Blanks at either end are part of the layout, not of the words.
            EXPECT_EQ(value.empty() || value.front() == u' ',
                      found->second.empty() || found->second.front() == u' ');
            EXPECT_EQ(value.empty() || value.back() == u' ',
                      found->second.empty() || found->second.back() == u' ');
            EXPECT_EQ(value.find(u"@0") != vyrcore::UTF16String::npos,
                      found->second.find(u"@0") != vyrcore::UTF16String::npos);
        }
        EXPECT_EQ(other.size(), english.size()) << "a key that English does not have";
    }
    EXPECT_GE(languages, 1u) << "no language besides English";
}

INSTANTIATE_TEST_SUITE_P(Bundles, StringFolders,
                         testing::Values("share/OrvoAppFoundation/strings",
                                         "share/orvo-encoder/strings"),
                         [](const testing::TestParamInfo<const char*>& inInfo)
                         { return inInfo.index == 0 ? "Library" : "Encoder"; });

// ---- Switching the language

TEST(Localisation, IngestTextsFollowTheLanguage)
{
    RegisterBundle();
    auto& localizer = vyrcore::config::Localizer::Get();
    const auto preset = Jobhub::CreateIngestPreset(u"Ingest", AllSteps());

    ASSERT_EQ(localizer.GetLanguage(), "en");
    EXPECT_EQ(IngestUIUtils::MakeIngestToolTip(preset), kEnglishToolTip);
    EXPECT_EQ(IngestUIUtils::MakeIngestFormatString(preset), u"Ingest (H.264)");

    // Nothing may be kept from the first call: the next one speaks the new language.
    localizer.SetLanguage("de");
    EXPECT_EQ(U8(IngestUIUtils::MakeIngestToolTip(preset)),
              "Kopieren nach /Volumes/Backup/Card 1\n"
              "Transkodieren nach /Volumes/Edit/Proxies\n"
              "H.264 (Match Source)\n"
              "Metadaten: <Keine>, Umbenennen: Shoot Day.ingestrename");
    EXPECT_EQ(IngestUIUtils::MakeIngestFormatString(preset), u"Ingest (H.264)");
    EXPECT_EQ(U8(localizer.Localize(IngestUIUtils::kZIngest_ContentsComparison)),
              "Bitweiser Vergleich");

    localizer.SetLanguage("en");
    EXPECT_EQ(IngestUIUtils::MakeIngestToolTip(preset), kEnglishToolTip);
}

TEST(Localisation, LogLabelsFollowTheLanguage)
{
    RegisterBundle();
    vyrcore::config::Localizer::Get().SetLanguage("de");
    const std::filesystem::path folder = orvo::test::MakeTempDir("log");
    Orvo::foundation::LogFile log;
    log.SetLogFilePath(U16((folder / "log.txt").string()));
    log.WriteHeader(Orvo::foundation::kWriteWhereLog);
    log.WriteFooter(Orvo::foundation::kWriteWhereLog);

    const std::string bytes = orvo::test::ReadFileBytes(folder / "log.txt");
    vyrcore::UTF16String text;
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 2)
        text.push_back(static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) |
                                             static_cast<unsigned char>(bytes[i + 1]) << 8));
    const std::string log8 = U8(text);
    EXPECT_EQ(log8.rfind("\nProtokolldatei erstellt: ", 0), 0u) << log8;
    EXPECT_NE(log8.find("\nProtokolldatei geschlossen: "), std::string::npos) << log8;
    EXPECT_EQ(log8.find("Log File"), std::string::npos) << log8;
}

TEST(Localisation, EveryFixedIngestTextComesFromItsOwnKey)
{
    // A marked translation of every key, each different from the others (the two " (@0)"
    // templates included), shows any text that is written into the code instead of looked
    // up, and any key used in another's place.
    const std::filesystem::path folder = orvo::test::MakeTempDir("marked");
    std::filesystem::create_directories(folder / "strings");
    orvo::test::WriteFileBytes(folder / "strings" / "qps.strings",
                               "# marked texts\n"
                               "$$$/Orvo/Foundation/Ingest/FormatName=[Fmt]\n"
                               "$$$/Orvo/Foundation/Ingest/FormatPlusEncodeParen=<enc @0>\n"
                               "$$$/Orvo/Foundation/Ingest/FormatPlusPresetParen={pre @0}\n"
                               "$$$/Orvo/Foundation/Ingest/CopyTo=[Copy]\n"
                               "$$$/Orvo/Foundation/Ingest/TranscodeTo=[Trans]\n"
                               "$$$/Orvo/Foundation/Ingest/Metadata=[Meta]\n"
                               "$$$/Orvo/Foundation/Ingest/Rename=[Ren]\n"
                               "$$$/Orvo/Foundation/Ingest/CommaSpaceDelimiter=[+]\n"
                               "$$$/Orvo/Foundation/Ingest/NoPresetSelected=[none]\n");
    auto& localizer = vyrcore::config::Localizer::Get();
    localizer.RegisterResourceFolder(U16(folder.string()));
    localizer.SetLanguage("qps");

    const auto preset = Jobhub::CreateIngestPreset(u"Ingest", AllSteps());
    EXPECT_EQ(U8(IngestUIUtils::MakeIngestFormatString(preset)), "[Fmt]<enc H.264>");
    // Only the line feeds stay as they were.
    EXPECT_EQ(U8(IngestUIUtils::MakeIngestToolTip(preset)), "[Copy]/Volumes/Backup/Card 1\n"
                                                            "[Trans]/Volumes/Edit/Proxies\n"
                                                            "H.264{pre Match Source}\n"
                                                            "[Meta][none][+][Ren]Shoot Day.ingestrename");
}
} // namespace
