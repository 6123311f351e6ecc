// Application utilities shared by the modules: output file names, the set of output names
// reserved in this application, the preset's name in output paths, display strings and the
// shared drawing surface. Unless a section says otherwise, these functions take no lock and
// are meant for one thread at a time, normally the main thread.
#pragma once

#include <cstdint>
#include <vector>

#include "Jobhub/Preset.h"
#include "OrvoFoundationExport.h"
#include "vyrcore/Types.h"
#include "vyrcore/filesupport.h"

namespace vyrui::pictor
{
class Pictor;
struct ColorRGBA;
} // namespace vyrui::pictor

namespace Orvo::foundation
{
using vyrcore::UTF16String;
using vyrcore::UTF8String;
} // namespace Orvo::foundation

// ==== Output file names and reserved names ====
// Automatic output paths and the set of output names this application has handed out.
//
// GenerateAutomaticFileName proposes an output path from a source file, a format's extension
// and the user's folder preferences ("UseOutputFilePath", "OutputFilePath"). With
// "IncrementOutputFilePath" on it proposes a path no one uses: the plain name first, then
// title_1, title_2 ... in order, skipping a name that is reserved (AddName), that something
// occupies on disk (a dangling symbolic link included), or that equals a related path, and
// skipping a number for which a related path numbered with it exists on disk. Reserved names
// and related paths are compared with letter case folded by vyrcore::string::ToLowerCase;
// the disk follows the file system's rules.
//
// In a folder that already holds many numbered names of the output, the search reads the
// folder's listing once instead of testing each number on disk; the name it chooses is the
// same, and is tested on disk before it is proposed.
//
// Nothing here takes a lock: the search and the set operations must run on one thread at a
// time. Another process may still create the proposed file before the caller does; the caller
// reserves the path with AddName so that this application does not hand it out twice, and
// releases it with DeleteName.
namespace Orvo::foundation::AppUtils::PathUtils::UniqueName
{
// The output path for an encoding of inSourcePath.
//
// - The extension is inExtension with a "." put in front when it lacks one; an empty
//   extension gives a path without extension.
// - The folder is inOutputFolder when given (used as it is, never created). Otherwise it is
//   the folder of "OutputFilePath" when "UseOutputFilePath" is on and the path is not empty
//   (created when missing; if creating it raises an error, the source's folder is used), else
//   the source's folder.
// - The title is inOutputTitle, or the source's title when that is empty. Characters that may
//   not appear in a file name are replaced by "-" (see vyrcore::utility::FileUtils), and a
//   title that would name a folder ("." or "..") becomes "-" or "--".
// - inOtherExtensions: each entry that differs from the normalised extension (letter case
//   counts) names a related path, the output's folder and title with that entry appended
//   unchanged (give it with its dot). inOtherPaths are related paths as they are.
//
// With "IncrementOutputFilePath" off the plain path comes back without any test. An earlier
// number in the title is kept: a taken clip_1 gives clip_1_1. The result is not reserved.
//
// Should every number up to the largest 32-bit value be taken, the debug assertion
// "number < max" is reported and the result is empty: no path that is in use is ever handed
// out. Errors raised by the disk tests (vyrcore::filesupport::file_exception) reach the caller.
ORVO_API UTF16String GenerateAutomaticFileName(const UTF16String& inSourcePath,
                                               const UTF16String& inExtension,
                                               const std::vector<UTF16String>& inOtherExtensions,
                                               const UTF16String& inOutputFolder,
                                               const UTF16String& inOutputTitle,
                                               const std::vector<UTF16String>& inOtherPaths);

// GenerateAutomaticFileName's answer without touching the disk beyond looking: no folder is
// made. Where the preferred folder is missing and would be made, the path is the one the
// making form gives once it has made it (the folder is empty then, so no name in it is taken
// on disk); where it could not be made, the source's folder's. For a preview ("what would an
// encoding write") that must never disagree with the encoding itself.
ORVO_API UTF16String GenerateAutomaticFileNameLookOnly(
    const UTF16String& inSourcePath, const UTF16String& inExtension,
    const std::vector<UTF16String>& inOtherExtensions, const UTF16String& inOutputFolder,
    const UTF16String& inOutputTitle, const std::vector<UTF16String>& inOtherPaths);

// The folder GenerateAutomaticFileName puts an output in, and how it came to it.
struct OutputFolderChoice
{
    // Where the folder came from.
    enum class From
    {
        kGiven,     // the caller's inOutputFolder
        kPreferred, // the preferred folder ("OutputFilePath")
        kSource,    // the source's folder
    };
    vyrcore::filesupport::Dir folder; // the folder the output goes in
    From from = From::kSource;        // where it came from
    // "OutputFilePath" while "UseOutputFilePath" is on, whether or not it is used: with
    // kSource and this not empty, the preferred folder could not be made. Empty when no
    // preferred folder is in use, and with kGiven.
    UTF16String preferredFolder;
    // The preferred folder was missing and has been made (in look-only use: would be made,
    // with every missing folder above it).
    bool madePreferredFolder = false;
};

// The choice of folder of GenerateAutomaticFileName for inSourcePath: inOutputFolder when
// given; else the preferred folder when in use and it exists or can be made; else the source's
// folder. With inLookOnly nothing is made: a missing preferred folder is taken when making it
// would succeed, that is when the nearest existing folder on its way up is a folder this
// process may make folders in (a file or a dangling link there, or no access, makes the
// making fail), and the folder's path is the same as the making form's.
ORVO_API OutputFolderChoice ChooseAutomaticOutputFolder(const UTF16String& inSourcePath,
                                                        const UTF16String& inOutputFolder,
                                                        bool inLookOnly);

// GenerateAutomaticFileName's test of a name: true when inName is reserved (AddName), when
// something occupies it on disk (a dangling symbolic link included), or when it equals one of
// inRelatedPaths. Reserved names and related paths are compared with letter case folded. Looks
// only.
ORVO_API bool IsOutputNameTaken(const UTF16String& inName,
                                const std::vector<UTF16String>& inRelatedPaths);

// Reserves inName (one more reservation when it is already reserved). Letter case is folded;
// nothing else about the path is normalised, so "/out/" and "/out" are different names. An
// empty name is ignored.
ORVO_API void AddName(const UTF16String& inName);
// Takes back one reservation of inName, in any letter case. A name that is not reserved, and
// an empty name, are ignored.
ORVO_API void DeleteName(const UTF16String& inName);
// Takes back every reservation.
ORVO_API void ClearNamesSet();

} // namespace Orvo::foundation::AppUtils::PathUtils::UniqueName

// ==== Preset name in output paths ====
// The encoding preset's name in output file names: clip.mp4 made with the preset Web becomes
// clip_Web.mp4 when the preference "AppendPresetNameToFilename" asks for it. The preset's name
// is cleaned of characters that may not appear in a file name (each becomes "-"). These
// functions hold no state.
namespace Orvo::foundation::AppUtils::AppendPresetNameUtils
{
// "_", the text between the file's title and the preset's name.
ORVO_API UTF16String GetAppendPresetNameSeparator();

// inPath with "_" and the preset's cleaned name added: before the extension when
// inHasExtension is true and the path has one, else at the very end. Nothing is added (inPath
// comes back unchanged) for a null preset, an ingest preset, the preference off, an empty
// path or a name that is empty after cleaning. An earlier suffix is not looked for: appending
// twice gives clip_Web_Web.mp4.
//
// A path whose extension cannot be cut off cleanly (the path is not longer than its
// extension, or it is not in the one form the file layer keeps, as with a trailing "/") is
// reported as an assertion and comes back unchanged.
ORVO_API UTF16String AppendPresetNameIfNecessary(const UTF16String& inPath,
                                                 const bool inHasExtension,
                                                 Jobhub::IPresetRef inPreset);

// inPath without its extension and without the preset's suffix: the file's title is cut
// before the last occurrence of "_" + inPresetName (cleaned as when it was appended; letter
// case counts), and whatever followed it in the title goes too, so clip_Web_2.mp4 gives clip.
// Only the title is searched: the folder part is kept whole (/out/a_Web/clip.mp4 gives
// /out/a_Web/clip). An empty preset name cuts nothing. The result never has an extension.
ORVO_API UTF16String GetBaseOutputFilePath(const UTF16String& inPath,
                                           const UTF16String& inPresetName);
} // namespace Orvo::foundation::AppUtils::AppendPresetNameUtils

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

// ==== Shared drawing surface ====
// One process-wide drawing context bound to an off-screen surface of its own, so that code can
// measure and draw outside any window's drawing pass, and the application's divider colour.
// No lock guards them: call them from one thread at a time, normally the main thread. Callers
// that draw or look at the colour include vyrui/pictor.h.
namespace Orvo::foundation::AppUtils::SharedUIUtils
{
// The shared Pictor, made on the first call that can make it from the drawing supplier of the
// application's main top-level window (on a 1 x 1 off-screen surface). Null, with a debug
// assertion, while there is no application, workspace, main window, supplier or surface; the
// next call then tries again. The library keeps ownership: do not delete it, and do not use it
// after ReleaseSharedPictor (which the last Orvo::foundation::Terminate calls).
ORVO_API vyrui::pictor::Pictor* GetSharedPictor();
// Deletes the shared Pictor, then its surface. Harmless when nothing is held.
ORVO_API void ReleaseSharedPictor();
// The divider colour (colour 4000000) of the toolkit's current default theme, fetched afresh on
// every call, so a change of the default theme shows at once.
ORVO_API vyrui::pictor::ColorRGBA GetOrvoDividerColor();
} // namespace Orvo::foundation::AppUtils::SharedUIUtils

// ==== User preset and template folders; imported projects ====
// The folders under the preferences folder (CPreferences::GetSystemPrefsDir) that hold the
// user's own encoding presets and metadata templates, and the usage record of an imported
// project. No lock is taken; two callers making the same folder at once both succeed.
//
// While the preferences folder is unknown (it could not be made), no folder is named: the
// folder functions then behave as when making the folder failed, and never name or make a
// folder relative to the working folder.

namespace Orvo::foundation::AppUtils
{
// The folder of the user's presets. Unless inSkipUserFolder, the current user's own folder
// (preferences folder / user / "Presets") when a user is known and that folder exists; it is
// never made here. Otherwise preferences folder / "Presets", made when missing. When making it
// fails, an application of type 8 (Kord::GetApplicationType) gets the
// vyrcore::filesupport::dir_exception; any other reports the assertion "false" and gets the
// folder all the same, although it does not exist.
ORVO_API vyrcore::filesupport::Dir GetUserPresetDir(bool inSkipUserFolder);

// Preferences folder / "Export Templates" when inExportTemplates, else preferences folder /
// "Preservation Rules", made when missing. A failure to make it raises
// vyrcore::filesupport::dir_exception.
ORVO_API vyrcore::filesupport::Dir GetXMPTemplateFolderDir(bool inExportTemplates);

// Records the import of the project inDocID from inSource in the process's usage log: the
// event "add_source" of the component "VYR" with the value inDocID and the field "source"
// inSource. Returns false, recording nothing, when the application has installed no usage
// logger (vyrcore::config::UsageLogger).
ORVO_API bool LogImportedProjectDocID(const UTF8String& inDocID, const UTF8String& inSource);
} // namespace Orvo::foundation::AppUtils
