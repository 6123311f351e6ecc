// Path primitives: the one place where a path is cut into its parts, joined again and put into
// the system's form. Files and folders, the path utilities and the property-list files all
// call these, so each rule has a single home.
//
// Paths are POSIX paths and "/" is the only separator. Nothing here touches the disk or
// normalises a path (no "." or ".." resolution, no merging of repeated separators). Each
// function comes for UTF-16 paths and for paths already in the system's form (UTF-8).
//
// Parts: the name is what follows the last "/" (all of the path when there is none). In the
// name, leading dots belong to the title; the extension starts at the last dot after them and
// runs to the end:
//
//     "/out/a.tar.gz" -> title "a.tar", extension ".gz"
//     "/out/.profile", "/out/..mp4" -> no extension
//     "/out/.cfg.bak" -> title ".cfg", extension ".bak"
//     "/out/clip."    -> title "clip", extension "."
//
// The system's form of a path is its UTF-8. A path holding an unpaired surrogate or a NUL code
// unit has none: a replacement character would name a different file, and a NUL would cut the
// name short. SystemPath gives nothing for such a path, so an operation that would act on it
// refuses it (EINVAL) and a look-up finds nothing there, never another file.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "Types.h"

#pragma GCC visibility push(default) // the library's interface; the rest is hidden

namespace vyrcore::paths
{
// Index of the name's first code unit: just after the last "/", 0 when there is none.
std::size_t NameStart(std::u16string_view inPath);
std::size_t NameStart(std::string_view inPath);

// Index of the extension's dot in inPath, inPath.size() when the name has no extension.
std::size_t ExtensionStart(std::u16string_view inPath);
std::size_t ExtensionStart(std::string_view inPath);

// The folder holding the name: everything before the last "/", or "/" when that is the root's.
// Empty when inPath holds no "/".
UTF16String ParentOf(std::u16string_view inPath);
std::string ParentOf(std::string_view inPath);

// inFolder, one "/", then inName. No "/" is added when inFolder is empty or already ends with
// one; inName is appended as it is.
UTF16String Join(std::u16string_view inFolder, std::u16string_view inName);
std::string Join(std::string_view inFolder, std::string_view inName);

// The system's form of inPath (UTF-8), or nothing when inPath holds an unpaired surrogate or a
// NUL code unit. An empty path gives an empty string.
std::optional<std::string> SystemPath(std::u16string_view inPath);
} // namespace vyrcore::paths

#pragma GCC visibility pop
