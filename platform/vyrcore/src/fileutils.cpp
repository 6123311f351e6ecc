/*
 * Overwrites in place the UTF-16 units it treats as illegal in a file name: controls, DEL, nine
 * reserved characters and unpaired surrogates. One unit replaces one unit, so the length stays the
 * same.
 */
#include "vyrcore/fileutils.h"

namespace vyrcore::utility
{
namespace
{
bool IsHighSurrogate(char16_t inUnit)
{
    return inUnit >= 0xD800 && inUnit <= 0xDBFF;
}
bool IsLowSurrogate(char16_t inUnit)
{
    return inUnit >= 0xDC00 && inUnit <= 0xDFFF;
}

bool IsIllegalUnit(char16_t inUnit)
{
    if (inUnit < 0x20 || inUnit == 0x7F)
        return true;
    switch (inUnit)
    {
    case u'/':
    case u'\\':
    case u':':
    case u'*':
    case u'?':
    case u'"':
    case u'<':
    case u'>':
    case u'|':
        return true;
    default:
        return false;
    }
}
} // namespace

void FileUtils::ReplaceIllegalFileNameCharacters(UTF16String& ioName, char16_t inReplacement)
{
    const std::size_t size = ioName.size();
    for (std::size_t i = 0; i < size; ++i)
    {
        const char16_t unit = ioName[i];
        if (IsHighSurrogate(unit))
        {
            // For D83D DE00 the index skips DE00, which would otherwise be replaced as a lone low
            // half; D83D before 'a' is replaced alone.
            if (i + 1 < size && IsLowSurrogate(ioName[i + 1]))
                ++i; // a well-formed pair: keep both halves
            else
                ioName[i] = inReplacement;
        }
        else if (IsLowSurrogate(unit) || IsIllegalUnit(unit))
        {
            ioName[i] = inReplacement;
        }
    }
}
} // namespace vyrcore::utility
