// Application utilities shared by the modules: output file names, the set of output names
// reserved in this application, the preset's name in output paths, display strings and the
// shared drawing surface. Unless a section says otherwise, these functions take no lock and
// are meant for one thread at a time, normally the main thread.
#pragma once

#include "OrvoFoundationExport.h"
#include "vyrcore/Types.h"

namespace Orvo::foundation
{
using vyrcore::UTF16String;
using vyrcore::UTF8String;
} // namespace Orvo::foundation

// ==== Output file names and reserved names ====

// ==== Preset name in output paths ====

// ==== Count and summary strings ====
// Two stateless builders of user-visible phrases. They localise nothing themselves: callers
// pass phrases that are already localised. Counts are written as plain unsigned decimal
// digits (no sign, grouping or padding, whatever the locale) and put into a text by replacing
// its placeholder "@0". Neither touches shared state, so concurrent calls are independent.
#include <cstdint>
#include <vector>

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

// ==== Shared drawing surface ====
