#include "vyrcore/filesupport.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <mutex>
#include <string>

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "vyrcore/config.h"
#include "vyrcore/string.h"

namespace vyrcore::filesupport
{
namespace
{
std::string Narrow(const UTF16String& inPath)
{
    return string::UTF16ToUTF8(inPath);
}

std::string SystemReason(int inErrno)
{
    return std::strerror(inErrno);
}

// Removes trailing separators (but keeps the root) so that FullPath has one form.
UTF16String Normalise(UTF16String inPath)
{
    while (inPath.size() > 1 && inPath.back() == u'/')
        inPath.pop_back();
    return inPath;
}

UTF16String Join(const UTF16String& inParent, const UTF16String& inName)
{
    if (inName.empty())
        return inParent;
    if (inParent.empty())
        return Normalise(inName);
    if (inParent.back() == u'/')
        return Normalise(inParent + inName);
    return Normalise(inParent + u'/' + inName);
}

std::size_t NameStart(const UTF16String& inPath)
{
    const auto slash = inPath.rfind(u'/');
    return slash == UTF16String::npos ? 0 : slash + 1;
}

// Where a file name's extension starts, or npos. Leading dots belong to the title (".profile"
// and "..mp4" have no extension), the same rule as the path utilities' split.
std::size_t ExtensionStart(const UTF16String& inName)
{
    const auto firstOther = inName.find_first_not_of(u'.');
    const auto dot = inName.rfind(u'.');
    if (dot == UTF16String::npos || firstOther == UTF16String::npos || dot < firstOther)
        return UTF16String::npos;
    return dot;
}

// Deletes the content of the open folder fd, then nothing else: the caller removes the
// folder itself. Works with *at() calls relative to the folder's descriptor, so a symbolic
// link met on the way is unlinked as a link and never followed.
void DeleteContent(int inDirFD, const std::string& inPathForErrors, const UTF16String& inRoot)
{
    DIR* dir = fdopendir(inDirFD);
    if (dir == nullptr)
    {
        const int err = errno;
        close(inDirFD);
        throw dir_exception(
            inRoot, "cannot read folder " + inPathForErrors + ": " + SystemReason(err), err);
    }
    struct Closer
    {
        DIR* d;
        ~Closer() { closedir(d); }
    } closer{dir};

    while (true)
    {
        errno = 0;
        dirent* entry = readdir(dir);
        if (entry == nullptr)
        {
            if (errno != 0)
            {
                const int err = errno;
                throw dir_exception(
                    inRoot, "cannot read folder " + inPathForErrors + ": " + SystemReason(err),
                    err);
            }
            break;
        }
        const std::string name = entry->d_name;
        if (name == "." || name == "..")
            continue;
        struct stat st;
        if (fstatat(dirfd(dir), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
        {
            const int err = errno;
            if (err == ENOENT)
                continue;
            throw dir_exception(
                inRoot, "cannot inspect " + inPathForErrors + "/" + name + ": " + SystemReason(err),
                err);
        }
        if (S_ISDIR(st.st_mode))
        {
            const int child =
                openat(dirfd(dir), name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            if (child < 0)
            {
                const int err = errno;
                throw dir_exception(inRoot,
                                    "cannot open folder " + inPathForErrors + "/" + name + ": " +
                                        SystemReason(err),
                                    err);
            }
            DeleteContent(child, inPathForErrors + "/" + name, inRoot);
            if (unlinkat(dirfd(dir), name.c_str(), AT_REMOVEDIR) != 0 && errno != ENOENT)
            {
                const int err = errno;
                throw dir_exception(inRoot,
                                    "cannot remove folder " + inPathForErrors + "/" + name + ": " +
                                        SystemReason(err),
                                    err);
            }
        }
        else if (unlinkat(dirfd(dir), name.c_str(), 0) != 0 && errno != ENOENT)
        {
            const int err = errno;
            throw dir_exception(
                inRoot, "cannot remove " + inPathForErrors + "/" + name + ": " + SystemReason(err),
                err);
        }
    }
}

// Writes all inSize bytes to inFD, going on after interruptions and short writes: at
// *ioOffset and on (advancing it by what was written), or, without an offset, where the
// descriptor stands (the end, for a descriptor opened for appending). Returns 0, or the errno
// of the write that failed.
int WriteAll(int inFD, const void* inData, std::size_t inSize, std::uint64_t* ioOffset = nullptr)
{
    const auto* bytes = static_cast<const char*>(inData);
    while (inSize > 0)
    {
        const ssize_t written = ioOffset
                                    ? pwrite(inFD, bytes, inSize, static_cast<off_t>(*ioOffset))
                                    : write(inFD, bytes, inSize);
        if (written < 0)
        {
            if (errno == EINTR)
                continue;
            return errno;
        }
        bytes += written;
        inSize -= static_cast<std::size_t>(written);
        if (ioOffset)
            *ioOffset += static_cast<std::uint64_t>(written);
    }
    return 0;
}

std::mutex sAllUsersMutex;
UTF16String sAllUsersOverride;
} // namespace

filesystem_exception::filesystem_exception(const UTF16String& inPath, const std::string& inReason,
                                           int inErrno)
    : std::runtime_error(Narrow(inPath) + ": " + inReason), mPath(inPath), mReason(inReason),
      mErrno(inErrno)
{
}

// ---- Dir

Dir::Dir(const UTF16String& inPath, StorageType inStorage)
    : mPath(Normalise(inPath)), mStorage(inStorage)
{
}

Dir::Dir(const Dir& inParent, const UTF16String& inName)
    : mPath(Join(inParent.mPath, inName)), mStorage(inParent.mStorage)
{
}

bool Dir::Exists() const
{
    if (mPath.empty())
        return false;
    struct stat st;
    return stat(Narrow(mPath).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool Dir::Create() const
{
    if (mPath.empty())
        throw dir_exception(mPath, "cannot create a folder with an empty path", EINVAL);
    const std::string path = Narrow(mPath);
    struct stat st;
    if (stat(path.c_str(), &st) == 0)
    {
        if (S_ISDIR(st.st_mode))
            return false;
        throw dir_exception(mPath, "a file stands where the folder should be", ENOTDIR);
    }
    // Create each missing ancestor in turn, from the top.
    std::size_t pos = path[0] == '/' ? 1 : 0;
    while (true)
    {
        pos = path.find('/', pos);
        const std::string prefix = path.substr(0, pos);
        if (mkdir(prefix.c_str(), 0755) != 0 && errno != EEXIST)
        {
            const int err = errno;
            throw dir_exception(mPath, "cannot create " + prefix + ": " + SystemReason(err), err);
        }
        if (pos == std::string::npos)
            break;
        ++pos;
    }
    if (stat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
        throw dir_exception(mPath, "a file stands where the folder should be", ENOTDIR);
    return true;
}

void Dir::Delete() const
{
    if (mPath.empty())
        throw dir_exception(mPath, "refusing to delete a folder with an empty path", EINVAL);
    if (mPath.front() != u'/')
        throw dir_exception(mPath, "refusing to delete a folder given by a relative path", EINVAL);
    const std::string path = Narrow(mPath);
    char* resolved = realpath(path.c_str(), nullptr);
    if (resolved != nullptr)
    {
        const bool isRoot = std::string(resolved) == "/";
        std::free(resolved);
        if (isRoot)
            throw dir_exception(mPath, "refusing to delete the root folder", EINVAL);
    }
    struct stat st;
    if (lstat(path.c_str(), &st) != 0)
    {
        if (errno == ENOENT)
            return;
        const int err = errno;
        throw dir_exception(mPath, SystemReason(err), err);
    }
    if (S_ISLNK(st.st_mode))
    {
        // The folder named is itself a link: remove the link, never what it points to.
        if (unlink(path.c_str()) != 0)
        {
            const int err = errno;
            throw dir_exception(mPath, "cannot remove link: " + SystemReason(err), err);
        }
        return;
    }
    if (!S_ISDIR(st.st_mode))
        throw dir_exception(mPath, "not a folder", ENOTDIR);
    const int fd = open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
    {
        const int err = errno;
        throw dir_exception(mPath, "cannot open folder: " + SystemReason(err), err);
    }
    DeleteContent(fd, path, mPath);
    if (rmdir(path.c_str()) != 0 && errno != ENOENT)
    {
        const int err = errno;
        throw dir_exception(mPath, "cannot remove folder: " + SystemReason(err), err);
    }
}

Dir Dir::PrefDir()
{
    return Dir(config::GetClientPrefsDir());
}

// ---- File

File::File(const UTF16String& inPath, StorageType inStorage)
    : mPath(Normalise(inPath)), mStorage(inStorage)
{
}

File::File(const Dir& inParent, const UTF16String& inName)
    : mPath(Join(inParent.FullPath(), inName)), mStorage(inParent.Storage())
{
}

bool File::Exists() const
{
    if (mPath.empty())
        return false;
    struct stat st;
    return stat(Narrow(mPath).c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

void File::Create(bool inReplaceExisting) const
{
    if (mPath.empty())
        throw file_exception(mPath, "cannot create a file with an empty path", EINVAL);
    int flags = O_WRONLY | O_CREAT | O_CLOEXEC;
    if (inReplaceExisting)
        flags |= O_TRUNC;
    const int fd = open(Narrow(mPath).c_str(), flags, 0644);
    if (fd < 0)
    {
        const int err = errno;
        throw file_exception(mPath, "cannot create file: " + SystemReason(err), err);
    }
    close(fd);
}

void File::Delete() const
{
    if (mPath.empty() || unlink(Narrow(mPath).c_str()) != 0)
    {
        const int err = mPath.empty() ? EINVAL : errno;
        throw file_exception(mPath, "cannot delete file: " + SystemReason(err), err);
    }
}

bool File::CreateWithContent(std::string_view inContent) const
{
    if (mPath.empty())
        throw file_exception(mPath, "cannot create a file with an empty path", EINVAL);
    const std::string path = Narrow(mPath);
    const UTF16String parent = Parent().FullPath();
    const std::string folder = parent.empty() ? std::string(".") : Narrow(parent);
    auto fail = [&](const std::string& inWhat, int inErr)
    { return file_exception(mPath, inWhat + ": " + SystemReason(inErr), inErr); };

    // The content is written into a file without a name, which is then linked into place:
    // link() never replaces an existing file, and a crash before it leaves nothing on disk.
    // Where the file system has no unnamed files, a named one in the same folder is linked
    // and removed again.
    std::string named;
    int fd = open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0644);
    if (fd < 0 && (errno == EOPNOTSUPP || errno == EISDIR))
    {
        named = folder + "/." + Narrow(GetName()) + ".XXXXXX";
        fd = mkostemp(named.data(), O_CLOEXEC);
        if (fd >= 0)
            fchmod(fd, 0644);
    }
    if (fd < 0)
        throw fail("cannot create file", errno);

    int err = WriteAll(fd, inContent.data(), inContent.size());
    if (err == 0 && fsync(fd) != 0)
        err = errno;
    if (err == 0)
    {
        const int linked = named.empty()
                               ? linkat(AT_FDCWD, ("/proc/self/fd/" + std::to_string(fd)).c_str(),
                                        AT_FDCWD, path.c_str(), AT_SYMLINK_FOLLOW)
                               : link(named.c_str(), path.c_str());
        err = linked == 0 ? 0 : errno;
    }
    close(fd);
    if (!named.empty())
        unlink(named.c_str());
    if (err == EEXIST)
        return false;
    if (err != 0)
        throw fail("cannot create file", err);
    return true;
}

Dir File::Parent() const
{
    const auto slash = mPath.rfind(u'/');
    if (slash == UTF16String::npos)
        return Dir();
    if (slash == 0)
        return Dir(u"/", mStorage);
    return Dir(mPath.substr(0, slash), mStorage);
}

UTF16String File::GetName() const
{
    return mPath.substr(NameStart(mPath));
}

UTF16String File::GetTitle() const
{
    const UTF16String name = GetName();
    const auto dot = ExtensionStart(name);
    return dot == UTF16String::npos ? name : name.substr(0, dot);
}

UTF16String File::GetExtension(bool inWithoutDot) const
{
    const UTF16String name = GetName();
    const auto dot = ExtensionStart(name);
    if (dot == UTF16String::npos)
        return {};
    return name.substr(inWithoutDot ? dot + 1 : dot);
}

// ---- common folders

namespace commondirs
{
namespace
{
// Reads XDG_DOCUMENTS_DIR from user-dirs.dirs: a line XDG_DOCUMENTS_DIR="$HOME/Docs".
std::string DocumentsFromUserDirs(const std::string& inHome)
{
    const char* configHome = std::getenv("XDG_CONFIG_HOME");
    const std::string file = (configHome != nullptr && configHome[0] == '/')
                                 ? std::string(configHome) + "/user-dirs.dirs"
                                 : inHome + "/.config/user-dirs.dirs";
    std::ifstream in(file);
    std::string line;
    while (std::getline(in, line))
    {
        const std::string prefix = "XDG_DOCUMENTS_DIR=\"";
        if (line.rfind(prefix, 0) != 0 || line.size() < prefix.size() + 1 || line.back() != '"')
            continue;
        std::string value = line.substr(prefix.size(), line.size() - prefix.size() - 1);
        if (value.rfind("$HOME", 0) == 0)
            value = inHome + value.substr(5);
        // An entry equal to HOME itself means "no documents folder".
        if (!value.empty() && value[0] == '/' && value != inHome && value != inHome + "/")
            return value;
    }
    return {};
}
} // namespace

Dir UserDocumentsDir()
{
    const char* home = std::getenv("HOME");
    struct stat st;
    if (home == nullptr || home[0] != '/' || stat(home, &st) != 0 || !S_ISDIR(st.st_mode))
        return AllUsersDocumentsDir();
    const char* xdg = std::getenv("XDG_DOCUMENTS_DIR");
    if (xdg != nullptr && xdg[0] == '/')
        return Dir(string::UTF8ToUTF16(xdg));
    const std::string fromFile = DocumentsFromUserDirs(home);
    if (!fromFile.empty())
        return Dir(string::UTF8ToUTF16(fromFile));
    return Dir(string::UTF8ToUTF16(std::string(home) + "/Documents"));
}

Dir AllUsersDocumentsDir()
{
    std::lock_guard lock(sAllUsersMutex);
    return Dir(sAllUsersOverride.empty() ? UTF16String(u"/home/Shared") : sAllUsersOverride);
}
} // namespace commondirs

// ---- OPlatformByteStream

OPlatformByteStream::OPlatformByteStream(const File& inFile, std::uint32_t inFlags)
    : mPath(inFile.FullPath())
{
    if ((inFlags & kWrite) == 0)
        throw file_exception(mPath, "the stream can only write", EINVAL);
    mAppend = (inFlags & kAppend) != 0;
    // No O_TRUNC: opening keeps the file's content.
    mFD = open(Narrow(mPath).c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | (mAppend ? O_APPEND : 0),
               0644);
    if (mFD < 0)
    {
        const int err = errno;
        throw file_exception(mPath, "cannot open for writing: " + SystemReason(err), err);
    }
    if ((inFlags & kLock) != 0)
    {
        int locked;
        do
            locked = flock(mFD, LOCK_EX);
        while (locked != 0 && errno == EINTR);
        if (locked != 0)
        {
            const int err = errno;
            close(mFD);
            throw file_exception(mPath, "cannot lock: " + SystemReason(err), err);
        }
    }
}

OPlatformByteStream::~OPlatformByteStream()
{
    if (mFD >= 0)
        close(mFD);
}

std::uint64_t OPlatformByteStream::GetLength()
{
    struct stat st;
    if (fstat(mFD, &st) != 0)
    {
        const int err = errno;
        throw file_exception(mPath, "cannot query length: " + SystemReason(err), err);
    }
    return static_cast<std::uint64_t>(st.st_size);
}

void OPlatformByteStream::SetPosition(std::uint64_t inOffset)
{
    mPosition = inOffset;
}

void OPlatformByteStream::Write(const void* inData, std::size_t inSize)
{
    const int err = WriteAll(mFD, inData, inSize, mAppend ? nullptr : &mPosition);
    if (err != 0)
        throw file_exception(mPath, "cannot write: " + SystemReason(err), err);
}
} // namespace vyrcore::filesupport

namespace vyrcore::testing
{
void SetAllUsersDocumentsDir(const UTF16String& inPath)
{
    std::lock_guard lock(vyrcore::filesupport::sAllUsersMutex);
    vyrcore::filesupport::sAllUsersOverride = inPath;
}
} // namespace vyrcore::testing
