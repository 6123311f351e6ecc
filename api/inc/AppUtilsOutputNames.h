// Output file names: automatic unique output paths, the set of output names this application
// has reserved, and the encoding preset's name in output paths. Part of AppUtils.h. These
// functions take no lock and are meant for one thread at a time, normally the main thread.
#pragma once

#include <vector>

#include "Jobhub/Preset.h"
#include "OrvoFoundationExport.h"
#include "vyrcore/Types.h"
#include "vyrcore/filesupport.h"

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
