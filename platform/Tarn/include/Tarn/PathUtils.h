// Splitting and joining POSIX paths held as UTF-16.
//
// A path is cut into a folder part, a title and an extension, and for every path P
//
//     GetFullDirectoryPart(P) + GetFilePart(P) + GetExtensionPart(P) == P
//
// holds exactly, so the parts can be changed and joined again without losing anything. The
// only separator is "/". The name is what follows the last separator (all of P when there is
// none); the folder part is everything up to and including that separator. In the name,
// leading dots belong to the title; the extension starts at the last dot after them and runs
// to the end:
//
//     "/out/clip.mp4"   -> "/out/"  "clip"     ".mp4"
//     "/out/a.tar.gz"   -> "/out/"  "a.tar"    ".gz"
//     "/out/.profile"   -> "/out/"  ".profile" ""
//     "/out/.cfg.bak"   -> "/out/"  ".cfg"     ".bak"
//     "/out/clip."      -> "/out/"  "clip"     "."
//     "/out/.." "/out/" -> "/out/"  ".." / ""  ""
//     "/"               -> "/"      ""         ""
//     "clip.mp4"        -> ""       "clip"     ".mp4"
//
// The split is vyrcore::paths' (NameStart, ExtensionStart, Join), the one the core library's
// files use. POSIX paths have no drive: the drive part is always empty and the directory part is
// the whole folder part. Nothing here touches the disk except ExistsOnDisk, and nothing normalises
// a path (no "." or ".." resolution, no merging of repeated separators).
#pragma once

#include "../vyrcore/Types.h"

#pragma GCC visibility push(default) // the library's interface; the rest is hidden

namespace Tarn::PathUtils
{
using vyrcore::UTF16String;

// inPath with a "/" at its end unless it already ends with one. An empty path stays empty:
// it names no folder, and the root is not assumed.
UTF16String AddTrailingSlash(const UTF16String& inPath);

// Always empty on POSIX.
UTF16String GetDrivePart(const UTF16String& inPath);
// The folder part without the drive: up to and including the last "/", empty when none.
UTF16String GetDirectoryPart(const UTF16String& inPath);
// The drive part followed by the directory part.
UTF16String GetFullDirectoryPart(const UTF16String& inPath);
// The title: the name without its extension.
UTF16String GetFilePart(const UTF16String& inPath);
// The extension with its dot, or empty.
UTF16String GetExtensionPart(const UTF16String& inPath);

// Joins the parts in the order given. A "/" is put between a non-empty folder and the title
// when the folder does not end with one; the extension is appended as it is (give it with its
// dot). The parts of any path join back into that path.
UTF16String MakeFullPath(const UTF16String& inDrive, const UTF16String& inDirectory,
                         const UTF16String& inTitle, const UTF16String& inExtension);

// True when something occupies inPath: a file, a folder, a device, or a symbolic link. With
// inFollowLinks false a link counts by itself, even when its target is missing, so a caller
// that finds a name free never writes through a link. With inFollowLinks true a link counts
// only when its target exists.
//
// False when nothing is there: the path or one of its folders is missing, a folder part is a
// regular file, the path is too long to exist, or the path is empty or holds a NUL code unit
// or an unpaired surrogate (no file can carry such a name: vyrcore::paths::SystemPath). Any
// other failure to look (a folder that may not be searched, a loop of links) raises
// vyrcore::filesupport::file_exception, because the answer is unknown.
bool ExistsOnDisk(const UTF16String& inPath, bool inFollowLinks);
} // namespace Tarn::PathUtils

#pragma GCC visibility pop
