// Display strings: counted phrases, item summaries, and the descriptions of ingest presets.
// Part of AppUtils.h.
#pragma once

#include <cstdint>
#include <vector>

#include "Jobhub/Preset.h"
#include "OrvoFoundationExport.h"
#include "vyrcore/Types.h"

namespace Orvo::foundation
{
using vyrcore::UTF16String;
using vyrcore::UTF8String;
} // namespace Orvo::foundation

// ==== Count and summary strings ====
// Two stateless builders of user-visible phrases. They localise nothing themselves: callers
// pass phrases that are already localised. Counts are written as plain unsigned decimal
// digits (no sign, grouping or padding, whatever the locale) and put into a text by replacing
// its placeholder "@0". Neither touches shared state, so concurrent calls are independent.
namespace Orvo::foundation::AppUtils::StringUtils
{
// The counted phrase for inN: inPlural for every count other than 1 (0 included), inSingular
// for 1. The count replaces "@0" in the chosen phrase, except that a singular is returned
// unchanged, "@0" and all, when inFormatSingular is false. A phrase without "@0" comes back
// as it is. Example: (3, "@0 file", "@0 files", true) gives "3 files".
ORVO_API UTF16String GetStringForN(std::uint32_t inN, const UTF16String& inSingular,
                                   const UTF16String& inPlural, bool inFormatSingular);

// Folds inItems into one line that names each distinct item once, in the order of its first
// occurrence, joined by ", ". An item seen more than once carries its number of occurrences
// in parentheses directly after it: {"H.264", "HEVC", "H.264"} gives "H.264(2), HEVC". Items
// are equal only when their code units are (case-sensitive, no trimming); empty items count
// like any other. No item is dropped and the line is never shortened. An empty list gives an
// empty string. The fragments "(@0)" and ", " are fixed, not localised.
ORVO_API UTF16String GetSummaryString(std::vector<UTF16String> inItems);
} // namespace Orvo::foundation::AppUtils::StringUtils

// ==== Ingest preset descriptions ====
// Text that describes an ingest preset to the user: a short format label and a tooltip of up
// to four lines (copy, transcode, metadata and rename steps). Every fixed text comes from the
// localiser through the keys below; line feeds are not localised. Both functions take no lock.
namespace Orvo::foundation::IngestUIUtils
{
// Localisation keys, "$$$/Path/Key=Default text". The last three name the ways an ingest
// checks its copies; the application shows them, this library does not.
ORVO_API extern const char* const kZIngest_FormatName;            // "Ingest"
ORVO_API extern const char* const kZIngest_FormatPlusEncodeParen; // " (@0)", @0 the format
ORVO_API extern const char* const kZIngest_FormatPlusPresetParen; // " (@0)", @0 the preset
ORVO_API extern const char* const kZIngest_CopyTo;                // "Copy to "
ORVO_API extern const char* const kZIngest_TranscodeTo;           // "Transcode to "
ORVO_API extern const char* const kZIngest_Metadata;              // "Metadata: "
ORVO_API extern const char* const kZIngest_Rename;                // "Rename: "
ORVO_API extern const char* const kZIngest_CommaSpaceDelimiter;   // ", "
ORVO_API extern const char* const kZIngest_NoPresetSelected;      // "<None>"
ORVO_API extern const char* const kZIngest_MD5Comparison;
ORVO_API extern const char* const kZIngest_FileSizeComparison;
ORVO_API extern const char* const kZIngest_ContentsComparison;

// Both functions require a non-null handle to an ingest preset. Anything else is reported
// through the debug assertion service ("Requires Ingest Preset") and gives an empty string;
// the handle is never dereferenced when it is null.

// The format label: "Ingest", or "Ingest (H.264)" when the preset says it has a transcode
// step (HasIngestTranscode), with the settings' transcode format name in the parentheses.
ORVO_API UTF16String MakeIngestFormatString(const Jobhub::IPresetRef& inPreset);

// The tooltip, with the default texts at most four lines and never ending in a line feed:
//   Copy to <copy destination>
//   Transcode to <transcode destination>
//   <format name> (<preset name>)
//   Metadata: <metadata preset file name>, Rename: <rename preset file name>
// Each part appears only when its step is enabled in the settings. A transcode part is
// preceded by a line feed only after a copy part; a metadata part always is, so is a rename
// part without a metadata part before it. An empty preset path shows as "<None>"; any other
// path shows only its file name, extension included, whether or not the file exists. A
// preset with no step enabled gives an empty tooltip.
ORVO_API UTF16String MakeIngestToolTip(const Jobhub::IPresetRef& inPreset);
} // namespace Orvo::foundation::IngestUIUtils
