#include "userfiles.h"

#include <cerrno>
#include <climits>
#include <vector>

#include <fcntl.h>
#include <pwd.h>
#include <unistd.h>

#include "vyrcore/filesupport.h"
#include "vyrcore/paths.h"

namespace vyrcore::userfiles
{
namespace
{
// Links followed before giving up, as the system does for paths.
constexpr int kMaxLinkHops = 40;

std::string FolderOf(const std::string& inPath)
{
    std::string folder = paths::ParentOf(inPath);
    return folder.empty() ? "." : folder;
}

[[noreturn]] void RefuseOthers(const UTF16String& inShownPath, const std::string& inWhat,
                               uid_t inOwner)
{
    const std::string owner = AccountName(inOwner);
    throw filesupport::file_exception(
        inShownPath,
        inWhat + " belongs to " + owner + ", not to " + AccountName(geteuid()) +
            ", and is not used; to work on " + owner + "'s files, run as them (sudo -u " +
            owner + ")",
        EPERM);
}
} // namespace

std::string AccountName(uid_t inUid)
{
    std::vector<char> buffer(16384);
    struct passwd entry;
    struct passwd* found = nullptr;
    if (getpwuid_r(inUid, &entry, buffer.data(), buffer.size(), &found) == 0 && found != nullptr)
        return found->pw_name;
    return "user " + std::to_string(inUid);
}

void CheckUsersFile(const UTF16String& inShownPath, const struct stat& inStat)
{
    if (inStat.st_uid != geteuid())
        RefuseOthers(inShownPath, "the file", inStat.st_uid);
}

std::string ResolveUsersPath(const UTF16String& inShownPath, const std::string& inPath)
{
    std::string path = inPath;
    bool viaLink = false;
    for (int hop = 0; hop < kMaxLinkHops; ++hop)
    {
        struct stat st;
        if (lstat(path.c_str(), &st) != 0)
            return path;
        if (!S_ISLNK(st.st_mode))
        {
            // The file a link leads to must be the user's too; one that stands at the name
            // itself is judged by whoever opens it.
            if (viaLink)
                CheckUsersFile(inShownPath, st);
            return path;
        }
        if (st.st_uid != geteuid())
            RefuseOthers(inShownPath, "the symbolic link " + path, st.st_uid);
        std::string target(PATH_MAX, '\0');
        const ssize_t length = readlink(path.c_str(), target.data(), target.size());
        if (length < 0)
            throw filesupport::FileError(inShownPath, "cannot read the symbolic link " + path,
                                         errno);
        if (static_cast<std::size_t>(length) >= target.size())
            throw filesupport::file_exception(inShownPath, "symbolic link target too long",
                                              ENAMETOOLONG);
        target.resize(static_cast<std::size_t>(length));
        path = target.starts_with('/') ? target : paths::Join(FolderOf(path), target);
        viaLink = true;
    }
    throw filesupport::file_exception(inShownPath, "too many levels of symbolic links", ELOOP);
}

fileio::UniqueFD OpenUsersName(const UTF16String& inShownPath, const std::string& inPath,
                               int inFlags, mode_t inMode)
{
    const int flags = inFlags | O_NOFOLLOW | O_CLOEXEC;
    // The name itself first: it is most often no link, and then opening it is all there is to
    // do. A link there makes O_NOFOLLOW refuse it (ELOOP), and only then are its links
    // followed as the rule allows.
    std::string path = inPath;
    fileio::UniqueFD fd(open(path.c_str(), flags, inMode));
    if (!fd && errno == ELOOP)
    {
        path = ResolveUsersPath(inShownPath, inPath);
        const int opened = open(path.c_str(), flags, inMode);
        const int openError = errno;
        fd = fileio::UniqueFD(opened);
        errno = openError;
        if (!fd && errno == ELOOP)
            throw filesupport::file_exception(
                inShownPath, "a symbolic link appeared at " + path + " while it was opened",
                ELOOP);
    }
    return fd;
}

void JudgeOpenedFile(const UTF16String& inShownPath, int inFD, Use inUse, struct stat& outStat)
{
    if (fstat(inFD, &outStat) != 0)
        throw filesupport::FileError(inShownPath, "cannot look at the file", errno);
    if (inUse == Use::kWrite)
        CheckUsersFile(inShownPath, outStat);
}

fileio::UniqueFD OpenUsersFile(const UTF16String& inShownPath, const std::string& inPath,
                               int inFlags, mode_t inMode, Use inUse, struct stat* outStat)
{
    fileio::UniqueFD fd = OpenUsersName(inShownPath, inPath, inFlags, inMode);
    if (!fd || (inUse == Use::kRead && outStat == nullptr))
        return fd;
    struct stat st;
    JudgeOpenedFile(inShownPath, fd.Get(), inUse, st);
    if (outStat != nullptr)
        *outStat = st;
    return fd;
}
} // namespace vyrcore::userfiles
