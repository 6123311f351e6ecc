// EscapeControls (Escape.h): the controls of a text from outside written as escapes, one UTF-8
// sequence at a time.
#include "Escape.h"

#include <cstdio>

namespace orvo::encoding
{
namespace
{
// The code point of the well-formed UTF-8 sequence at inText[ioPos], advancing past it; -1,
// advancing one byte, for a byte that starts none (a stray continuation byte, a truncated,
// overlong or surrogate sequence).
long DecodeUTF8(const std::string& inText, std::size_t& ioPos)
{
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(inText[i]); };
    const unsigned char lead = byte(ioPos);
    std::size_t length = 0;
    long point = 0;
    long least = 0;
    if (lead < 0x80)
        return inText[ioPos++];
    if (lead >= 0xC2 && lead <= 0xDF)
        length = 2, point = lead & 0x1F, least = 0x80;
    else if (lead >= 0xE0 && lead <= 0xEF)
        length = 3, point = lead & 0x0F, least = 0x800;
    else if (lead >= 0xF0 && lead <= 0xF4)
        length = 4, point = lead & 0x07, least = 0x10000;
    if (length == 0 || ioPos + length > inText.size())
    {
        ++ioPos;
        return -1;
    }
    for (std::size_t i = 1; i < length; ++i)
    {
        if ((byte(ioPos + i) & 0xC0) != 0x80)
        {
            ++ioPos;
            return -1;
        }
        point = (point << 6) | (byte(ioPos + i) & 0x3F);
    }
    if (point < least || point > 0x10FFFF || (point >= 0xD800 && point <= 0xDFFF))
    {
        ++ioPos;
        return -1;
    }
    ioPos += length;
    return point;
}

// Code points a terminal acts on or that change how the text around them reads: C0 controls,
// DEL, C1 controls, the line and paragraph separators, and the bidirectional marks,
// embeddings, overrides and isolates.
bool IsControlPoint(long inPoint)
{
    return inPoint < 0x20 || (inPoint >= 0x7F && inPoint <= 0x9F) || inPoint == 0x061C ||
           inPoint == 0x200E || inPoint == 0x200F || inPoint == 0x2028 || inPoint == 0x2029 ||
           (inPoint >= 0x202A && inPoint <= 0x202E) || (inPoint >= 0x2066 && inPoint <= 0x2069);
}
} // namespace

std::string EscapeControls(const std::string& inText, bool inKeepLineEnds)
{
    std::string escaped;
    escaped.reserve(inText.size());
    std::size_t pos = 0;
    while (pos < inText.size())
    {
        const std::size_t start = pos;
        const long point = DecodeUTF8(inText, pos);
        char code[16];
        if (point < 0)
        {
            // Not UTF-8: the byte itself, shown, never passed on (a lone 0x9B is a control
            // sequence to some terminals).
            std::snprintf(code, sizeof code, "\\x%02x", static_cast<unsigned char>(inText[start]));
            escaped += code;
        }
        else if (point == '\\')
            escaped += "\\\\";
        else if (point == '\n')
            escaped += inKeepLineEnds ? "\n" : "\\n";
        else if (point == '\r')
            escaped += "\\r";
        else if (point == '\t')
            escaped += "\\t";
        else if (point < 0x20 || point == 0x7F)
        {
            std::snprintf(code, sizeof code, "\\x%02x", static_cast<unsigned>(point));
            escaped += code;
        }
        else if (IsControlPoint(point))
        {
            std::snprintf(code, sizeof code, "\\u%04lx", point);
            escaped += code;
        }
        else
            escaped.append(inText, start, pos - start);
    }
    return escaped;
}
} // namespace orvo::encoding
