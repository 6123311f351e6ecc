#include "Tarn/PathUtils.h"

#include <cerrno>
#include <cstring>
#include <string>

#include <sys/stat.h>

#include "vyrcore/filesupport.h"
#include "vyrcore/string.h"

namespace Tarn::PathUtils
{
namespace
{
constexpr char16_t kSeparator = u'/';
constexpr char16_t kDot = u'.';

// Index of the first code unit of the name.
std::size_t NameStart(const UTF16String& inPath)
{
    const auto slash = inPath.rfind(kSeparator);
    return slash == UTF16String::npos ? 0 : slash + 1;
}

// Index of the extension's dot, or inPath.size() when the name has no extension.
std::size_t ExtensionStart(const UTF16String& inPath)
{
    std::size_t titleStart = NameStart(inPath);
    while (titleStart < inPath.size() && inPath[titleStart] == kDot)
        ++titleStart;
    const auto dot = inPath.rfind(kDot);
    if (dot == UTF16String::npos || dot < titleStart)
        return inPath.size();
    return dot;
}

// The system's form of a path. Plain ASCII, the common case, needs no conversion; anything
// else goes through the core library's UTF-8 conversion.
std::string SystemPath(const UTF16String& inPath)
{
    std::string narrow(inPath.size(), '\0');
    for (std::size_t i = 0; i < inPath.size(); ++i)
    {
        if (inPath[i] >= 0x80)
            return vyrcore::string::UTF16ToUTF8(inPath);
        narrow[i] = static_cast<char>(inPath[i]);
    }
    return narrow;
}
} // namespace

UTF16String AddTrailingSlash(const UTF16String& inPath)
{
    if (inPath.empty() || inPath.back() == kSeparator)
        return inPath;
    return inPath + kSeparator;
}

UTF16String GetDrivePart(const UTF16String&)
{
    return {};
}

UTF16String GetDirectoryPart(const UTF16String& inPath)
{
    return inPath.substr(0, NameStart(inPath));
}

UTF16String GetFullDirectoryPart(const UTF16String& inPath)
{
    return GetDrivePart(inPath) + GetDirectoryPart(inPath);
}

UTF16String GetFilePart(const UTF16String& inPath)
{
    const std::size_t start = NameStart(inPath);
    return inPath.substr(start, ExtensionStart(inPath) - start);
}

UTF16String GetExtensionPart(const UTF16String& inPath)
{
    return inPath.substr(ExtensionStart(inPath));
}

UTF16String MakeFullPath(const UTF16String& inDrive, const UTF16String& inDirectory,
                         const UTF16String& inTitle, const UTF16String& inExtension)
{
    UTF16String path;
    path.reserve(inDrive.size() + inDirectory.size() + 1 + inTitle.size() + inExtension.size());
    path += inDrive;
    path += inDirectory;
    if (!inDirectory.empty() && inDirectory.back() != kSeparator)
        path += kSeparator;
    path += inTitle;
    path += inExtension;
    return path;
}

bool ExistsOnDisk(const UTF16String& inPath, bool inFollowLinks)
{
    if (inPath.empty() || inPath.find(u'\0') != UTF16String::npos)
        return false;
    const std::string path = SystemPath(inPath);
    struct stat st;
    const int rc = inFollowLinks ? stat(path.c_str(), &st) : lstat(path.c_str(), &st);
    if (rc == 0)
        return true;
    const int err = errno;
    if (err == ENOENT || err == ENOTDIR || err == ENAMETOOLONG)
        return false;
    throw vyrcore::filesupport::file_exception(
        inPath, std::string("cannot tell whether the path exists: ") + std::strerror(err), err);
}
} // namespace Tarn::PathUtils
