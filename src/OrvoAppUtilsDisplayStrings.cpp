// Display strings: counted phrases and item summaries, and the format labels and tooltips of
// ingest presets.
#include "AppUtilsDisplayStrings.h"

#include <cstddef>
#include <utility>

#include "vyrcore/config.h"
#include "vyrcore/debug.h"
#include "vyrcore/filesupport.h"
#include "vyrcore/string.h"

namespace Orvo::foundation::AppUtils::StringUtils
{
namespace
{
// The one place where a count enters a text: its decimal digits replace "@0" in inTemplate.
UTF16String SubstituteCount(const UTF16String& inTemplate, std::uint32_t inCount)
{
    return vyrcore::string::ReplaceInString(inTemplate, vyrcore::string::DecimalString(inCount));
}

struct SummaryEntry
{
    std::uint32_t count = 1;
    UTF16String text;
};
} // namespace

UTF16String GetStringForN(std::uint32_t inN, const UTF16String& inSingular,
                          const UTF16String& inPlural, bool inFormatSingular)
{
    if (inN == 1)
        return inFormatSingular ? SubstituteCount(inSingular, inN) : inSingular;
    return SubstituteCount(inPlural, inN);
}

UTF16String GetSummaryString(std::vector<UTF16String> inItems)
{
    // A plain list in order of first occurrence; the number of distinct items shown to a user
    // is small, so a linear search beats keeping an index beside it.
    std::vector<SummaryEntry> entries;
    for (UTF16String& item : inItems)
    {
        auto found = entries.begin();
        while (found != entries.end() && found->text != item)
            ++found;
        if (found != entries.end())
            ++found->count;
        else
            entries.push_back({1, std::move(item)});
    }

    UTF16String result;
    for (std::size_t i = 0; i < entries.size(); ++i)
    {
        if (i != 0)
            result += u", ";
        result += entries[i].text;
        if (entries[i].count >= 2)
            result += SubstituteCount(u"(@0)", entries[i].count);
    }
    return result;
}
} // namespace Orvo::foundation::AppUtils::StringUtils


namespace Orvo::foundation::IngestUIUtils
{
const char* const kZIngest_FormatName = "$$$/Orvo/Foundation/Ingest/FormatName=Ingest";
const char* const kZIngest_FormatPlusEncodeParen =
    "$$$/Orvo/Foundation/Ingest/FormatPlusEncodeParen= (@0)";
const char* const kZIngest_FormatPlusPresetParen =
    "$$$/Orvo/Foundation/Ingest/FormatPlusPresetParen= (@0)";
const char* const kZIngest_CopyTo = "$$$/Orvo/Foundation/Ingest/CopyTo=Copy to ";
const char* const kZIngest_TranscodeTo = "$$$/Orvo/Foundation/Ingest/TranscodeTo=Transcode to ";
const char* const kZIngest_Metadata = "$$$/Orvo/Foundation/Ingest/Metadata=Metadata: ";
const char* const kZIngest_Rename = "$$$/Orvo/Foundation/Ingest/Rename=Rename: ";
const char* const kZIngest_CommaSpaceDelimiter =
    "$$$/Orvo/Foundation/Ingest/CommaSpaceDelimiter=, ";
const char* const kZIngest_NoPresetSelected = "$$$/Orvo/Foundation/Ingest/NoPresetSelected=<None>";
const char* const kZIngest_MD5Comparison =
    "$$$/Orvo/Foundation/Ingest/MD5Comparison=MD5 comparison";
const char* const kZIngest_FileSizeComparison =
    "$$$/Orvo/Foundation/Ingest/FileSizeComparison=File size comparison";
const char* const kZIngest_ContentsComparison =
    "$$$/Orvo/Foundation/Ingest/ContentsComparison=Bit-by-bit comparison";

namespace
{
UTF16String Localized(const char* inKey)
{
    return vyrcore::config::Localizer::Get().Localize(inKey);
}

UTF16String LineFeed()
{
    return vyrcore::string::AsciiToUTF16("\n", 1);
}

// What the tooltip shows for a metadata or rename preset: its file name, or the localised
// "<None>" when no preset is chosen.
UTF16String PresetFileLabel(const UTF16String& inPath)
{
    if (inPath.empty())
        return Localized(kZIngest_NoPresetSelected);
    return vyrcore::filesupport::File(inPath, vyrcore::filesupport::kStorageDefault).GetName();
}

// The precondition of both functions. Each function reports it at its own assertion site, so
// that silencing one report leaves the other in place.
constexpr const char* kRequiresIngestCondition = "inPreset && inPreset->GetIngestPreset()";
constexpr const char* kRequiresIngestMessage = "Requires Ingest Preset\n";

bool IsIngestPreset(const Jobhub::IPresetRef& inPreset)
{
    return inPreset && inPreset->GetIngestPreset();
}
} // namespace

UTF16String MakeIngestFormatString(const Jobhub::IPresetRef& inPreset)
{
    const bool isIngest = IsIngestPreset(inPreset);
    VYR_ASSERT_TEXT(isIngest, kRequiresIngestCondition, kRequiresIngestMessage);
    if (!isIngest)
        return {};

    UTF16String result = Localized(kZIngest_FormatName);
    if (!inPreset->HasIngestTranscode())
        return result;
    const UTF16String paren = Localized(kZIngest_FormatPlusEncodeParen);
    const Jobhub::IngestPresetSettings settings = inPreset->GetIngestPresetSettings();
    result += vyrcore::string::ReplaceInString(paren, settings.transcodeFormatName);
    return result;
}

UTF16String MakeIngestToolTip(const Jobhub::IPresetRef& inPreset)
{
    const bool isIngest = IsIngestPreset(inPreset);
    VYR_ASSERT_TEXT(isIngest, kRequiresIngestCondition, kRequiresIngestMessage);
    if (!isIngest)
        return {};

    const Jobhub::IngestPresetSettings settings = inPreset->GetIngestPresetSettings();
    UTF16String result;
    if (settings.copyEnabled)
    {
        result += Localized(kZIngest_CopyTo);
        result += settings.copyDestination;
    }
    if (settings.transcodeEnabled)
    {
        if (settings.copyEnabled)
            result += LineFeed();
        result += Localized(kZIngest_TranscodeTo);
        result += settings.transcodeDestination;
        result += LineFeed();
        result += settings.transcodeFormatName;
        result += vyrcore::string::ReplaceInString(Localized(kZIngest_FormatPlusPresetParen),
                                                   settings.transcodePresetName);
    }
    // Metadata and rename share the last line, so it is opened by whichever comes first.
    if (settings.metadataEnabled)
    {
        result += LineFeed();
        result += Localized(kZIngest_Metadata);
        result += PresetFileLabel(settings.metadataPresetPath);
    }
    if (settings.renameEnabled)
    {
        result += settings.metadataEnabled ? Localized(kZIngest_CommaSpaceDelimiter) : LineFeed();
        result += Localized(kZIngest_Rename);
        result += PresetFileLabel(settings.renamePresetPath);
    }
    return result;
}
} // namespace Orvo::foundation::IngestUIUtils

