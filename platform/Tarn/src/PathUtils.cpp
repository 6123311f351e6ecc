#include "Tarn/PathUtils.h"

#include <cerrno>
#include <optional>
#include <string>

#include <sys/stat.h>

#include "vyrcore/filesupport.h"
#include "vyrcore/paths.h"

namespace Tarn::PathUtils
{
UTF16String AddTrailingSlash(const UTF16String& inPath)
{
    // Joining an empty name adds the separator, and leaves an empty path empty.
    return vyrcore::paths::Join(inPath, u"");
}

UTF16String GetDrivePart(const UTF16String&)
{
    return {};
}

UTF16String GetDirectoryPart(const UTF16String& inPath)
{
    return inPath.substr(0, vyrcore::paths::NameStart(inPath));
}

UTF16String GetFullDirectoryPart(const UTF16String& inPath)
{
    return GetDrivePart(inPath) + GetDirectoryPart(inPath);
}

UTF16String GetFilePart(const UTF16String& inPath)
{
    const std::size_t start = vyrcore::paths::NameStart(inPath);
    return inPath.substr(start, vyrcore::paths::ExtensionStart(inPath) - start);
}

UTF16String GetExtensionPart(const UTF16String& inPath)
{
    return inPath.substr(vyrcore::paths::ExtensionStart(inPath));
}

UTF16String MakeFullPath(const UTF16String& inDrive, const UTF16String& inDirectory,
                         const UTF16String& inTitle, const UTF16String& inExtension)
{
    UTF16String path = vyrcore::paths::Join(inDrive + inDirectory, inTitle);
    path += inExtension;
    return path;
}

bool ExistsOnDisk(const UTF16String& inPath, bool inFollowLinks)
{
    // A path without a system form names no file that could be there.
    const std::optional<std::string> path = vyrcore::paths::SystemPath(inPath);
    if (!path || path->empty())
        return false;
    struct stat st;
    const int rc = inFollowLinks ? stat(path->c_str(), &st) : lstat(path->c_str(), &st);
    if (rc == 0)
        return true;
    const int err = errno;
    if (err == ENOENT || err == ENOTDIR || err == ENAMETOOLONG)
        return false;
    throw vyrcore::filesupport::FileError(inPath, "cannot tell whether the path exists", err);
}
} // namespace Tarn::PathUtils
