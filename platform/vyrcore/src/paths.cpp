/*
 * Splits and joins paths by text alone, with '/' as the only separator and no look at the file
 * system. One set of templates serves UTF-16 and narrow strings, and the public overloads only
 * pick the character type. SystemPath turns a UTF-16 path into UTF-8 or refuses it.
 */
#include "vyrcore/paths.h"

#include "vyrcore/string.h"

namespace vyrcore::paths
{
namespace
{
template <class Char> std::size_t NameStartOf(std::basic_string_view<Char> inPath)
{
    const auto slash = inPath.rfind(Char('/'));
    return slash == inPath.npos ? 0 : slash + 1;
}

template <class Char> std::size_t ExtensionStartOf(std::basic_string_view<Char> inPath)
{
    // Leading dots belong to the title: ".profile" has no extension and yields its size, 8, while
    // "a/b.tar.gz" yields 7, the last dot. In "dir.d/file" the dot at 3 lies before the name at 6,
    // so the result is 10.
    std::size_t titleStart = NameStartOf(inPath);
    while (titleStart < inPath.size() && inPath[titleStart] == Char('.'))
        ++titleStart;
    const auto dot = inPath.rfind(Char('.'));
    if (dot == inPath.npos || dot < titleStart)
        return inPath.size();
    return dot;
}

template <class Char> std::basic_string<Char> ParentOfPath(std::basic_string_view<Char> inPath)
{
    const auto slash = inPath.rfind(Char('/'));
    if (slash == inPath.npos)
        return {};
    // The root keeps its slash: "/usr" gives "/", while "a/b" gives "a".
    return std::basic_string<Char>(inPath.substr(0, slash == 0 ? 1 : slash));
}

template <class Char>
std::basic_string<Char> JoinPath(std::basic_string_view<Char> inFolder,
                                 std::basic_string_view<Char> inName)
{
    std::basic_string<Char> path;
    path.reserve(inFolder.size() + 1 + inName.size());
    path += inFolder;
    // An empty folder adds no slash, which would turn a relative name into an absolute path.
    if (!inFolder.empty() && inFolder.back() != Char('/'))
        path += Char('/');
    path += inName;
    return path;
}
} // namespace

std::size_t NameStart(std::u16string_view inPath)
{
    return NameStartOf(inPath);
}

std::size_t NameStart(std::string_view inPath)
{
    return NameStartOf(inPath);
}

std::size_t ExtensionStart(std::u16string_view inPath)
{
    return ExtensionStartOf(inPath);
}

std::size_t ExtensionStart(std::string_view inPath)
{
    return ExtensionStartOf(inPath);
}

UTF16String ParentOf(std::u16string_view inPath)
{
    return ParentOfPath(inPath);
}

std::string ParentOf(std::string_view inPath)
{
    return ParentOfPath(inPath);
}

UTF16String Join(std::u16string_view inFolder, std::u16string_view inName)
{
    return JoinPath(inFolder, inName);
}

std::string Join(std::string_view inFolder, std::string_view inName)
{
    return JoinPath(inFolder, inName);
}

std::optional<std::string> SystemPath(std::u16string_view inPath)
{
    // Plain ASCII, the common case, is narrowed as it is.
    std::string narrow(inPath.size(), '\0');
    for (std::size_t i = 0; i < inPath.size(); ++i)
    {
        const char16_t unit = inPath[i];
        if (unit == 0)
            return std::nullopt;
        if (unit >= 0x80)
        {
            // The units before i are known to be ASCII and not null, so the search for a null
            // starts at i. The conversion then takes the whole path, and the partly filled narrow
            // copy is dropped.
            if (inPath.find(u'\0', i) != inPath.npos || !string::IsValidUTF16(inPath))
                return std::nullopt;
            return string::UTF16ToUTF8(inPath);
        }
        narrow[i] = static_cast<char>(unit);
    }
    return narrow;
}
} // namespace vyrcore::paths
