// Helpers for file names.
#pragma once

#include "Types.h"

#pragma GCC visibility push(default) // the library's interface; the rest is hidden

namespace vyrcore::utility
{
class FileUtils
{
public:
    // Replaces, in place, every code unit of ioName that may not appear in a file name by
    // inReplacement. The set is chosen so that a cleaned name stays valid on every file
    // system that media are commonly shared on, not only on the local one:
    //
    //   - the path separators "/" and "\";
    //   - the characters that common desktop file systems refuse in names:
    //     ":" * ? " < > |
    //   - control characters: U+0000 to U+001F and U+007F;
    //   - unpaired surrogates (a high surrogate not followed by a low one, a low surrogate not
    //     preceded by a high one): such a name has no UTF-8 form, so it cannot be stored
    //     under its own name.
    //
    // Everything else is kept, surrogate pairs included. The length of ioName never changes.
    // Whole names that a file system treats specially ("." and "..", reserved device names,
    // trailing dots or blanks) are not looked at: callers that build a name from parts decide
    // about those. inReplacement should itself be a legal code unit; it is used as given.
    static void ReplaceIllegalFileNameCharacters(UTF16String& ioName, char16_t inReplacement);
};
} // namespace vyrcore::utility

#pragma GCC visibility pop
