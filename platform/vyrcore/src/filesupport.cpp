#include "vyrcore/filesupport.h"

#include "TestAccess.h"
#include "userfiles.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <optional>
#include <string>
#include <system_error>

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "vyrcore/config.h"
#include "vyrcore/paths.h"
#include "vyrcore/string.h"

namespace vyrcore::filesupport
{
namespace
{
template <class Error> std::string SystemPathOf(const UTF16String& inPath)
{
    // The last path converted on this thread, and its system form: a file written again and
    // again (the log's, at every entry) is converted once.
    thread_local UTF16String sLastPath;
    thread_local std::string sLastSystemPath;
    if (!sLastSystemPath.empty() && inPath.size() == sLastPath.size() &&
        std::memcmp(inPath.data(), sLastPath.data(), inPath.size() * sizeof(char16_t)) == 0)
        return sLastSystemPath;
    std::optional<std::string> path = paths::SystemPath(inPath);
    if (!path)
        throw Error(inPath, "the path holds an unpaired surrogate or a NUL, which no name can",
                    EINVAL);
    sLastPath = inPath;
    sLastSystemPath = *path;
    return std::move(*path);
}

std::string SystemReason(int inErrno)
{
    return std::strerror(inErrno);
}

template <class Error>
Error SystemError(const UTF16String& inPath, std::string_view inWhat, int inErrno)
{
    if (inWhat.empty())
        return Error(inPath, SystemReason(inErrno), inErrno);
    return Error(inPath, std::string(inWhat) + ": " + SystemReason(inErrno), inErrno);
}

// stat of inPath; false when it fails or the path has no system form (nothing can be there).
bool StatPath(const UTF16String& inPath, struct stat& outStat)
{
    const std::optional<std::string> path = paths::SystemPath(inPath);
    return path && !path->empty() && stat(path->c_str(), &outStat) == 0;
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
    return Normalise(paths::Join(inParent, inName));
}

// Deletes the content of the open folder inDir, then nothing else: the caller removes the
// folder itself. Works with *at() calls relative to the folder's descriptor, so a symbolic
// link met on the way is unlinked as a link and never followed.
void DeleteContent(fileio::UniqueFD inDir, const std::string& inPathForErrors,
                   const UTF16String& inRoot)
{
    DIR* dir = fdopendir(inDir.Get());
    if (dir == nullptr)
        throw DirError(inRoot, "cannot read folder " + inPathForErrors, errno);
    inDir.Release(); // closedir closes it now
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
                throw DirError(inRoot, "cannot read folder " + inPathForErrors, errno);
            break;
        }
        const std::string name = entry->d_name;
        if (name == "." || name == "..")
            continue;
        const std::string shown = inPathForErrors + "/" + name;
        struct stat st;
        if (fstatat(dirfd(dir), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
        {
            if (errno == ENOENT)
                continue;
            throw DirError(inRoot, "cannot inspect " + shown, errno);
        }
        if (S_ISDIR(st.st_mode))
        {
            fileio::UniqueFD child(
                openat(dirfd(dir), name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
            if (!child)
                throw DirError(inRoot, "cannot open folder " + shown, errno);
            DeleteContent(std::move(child), shown, inRoot);
            if (unlinkat(dirfd(dir), name.c_str(), AT_REMOVEDIR) != 0 && errno != ENOENT)
                throw DirError(inRoot, "cannot remove folder " + shown, errno);
        }
        else if (unlinkat(dirfd(dir), name.c_str(), 0) != 0 && errno != ENOENT)
            throw DirError(inRoot, "cannot remove " + shown, errno);
    }
}

// Copies inSize bytes of the regular file inFrom into the empty file inTo, leaving holes where
// inFrom has them (a sparse file of any size costs no more than its data), with the kernel
// moving the data where it can. Returns 0 or the errno of what failed.
int CopyBytes(int inFrom, int inTo, off_t inSize)
{
    off_t data = 0;
    while (data < inSize)
    {
        data = lseek(inFrom, data, SEEK_DATA);
        if (data < 0 && errno == ENXIO)
            break; // nothing but a hole up to the end
        if (data < 0)
            return errno;
        off_t hole = lseek(inFrom, data, SEEK_HOLE);
        if (hole < 0)
            return errno;
        hole = std::min(hole, inSize);
        while (data < hole)
        {
            off_t in = data;
            off_t out = data;
            const ssize_t copied = copy_file_range(inFrom, &in, inTo, &out,
                                                   static_cast<std::size_t>(hole - data), 0);
            if (copied > 0)
            {
                data += copied;
                continue;
            }
            if (copied == 0)
                return EIO; // the file shrank while it was copied
            if (errno != EXDEV && errno != ENOSYS && errno != EOPNOTSUPP && errno != EINVAL)
                return errno;
            // No kernel copy between these two: through a buffer.
            char buffer[65536];
            const ssize_t got = pread(inFrom, buffer,
                                      std::min<std::size_t>(sizeof buffer, hole - data), data);
            if (got < 0 && errno == EINTR)
                continue;
            if (got <= 0)
                return got < 0 ? errno : EIO;
            std::uint64_t offset = static_cast<std::uint64_t>(data);
            if (const int err = fileio::WriteAll(inTo, buffer, static_cast<std::size_t>(got), &offset))
                return err;
            data += got;
        }
    }
    return ftruncate(inTo, inSize) == 0 ? 0 : errno;
}

// What the library makes for the user is the user's alone.
constexpr mode_t kPrivateFileMode = 0600;

std::mutex sAllUsersMutex;
UTF16String sAllUsersOverride;
} // namespace

bool NoFileThere(int inErrno)
{
    return inErrno == ENOENT || inErrno == ENOTDIR || inErrno == EISDIR || inErrno == ELOOP ||
           inErrno == ENAMETOOLONG;
}

file_exception FileError(const UTF16String& inPath, std::string_view inWhat, int inErrno)
{
    return SystemError<file_exception>(inPath, inWhat, inErrno);
}

dir_exception DirError(const UTF16String& inPath, std::string_view inWhat, int inErrno)
{
    return SystemError<dir_exception>(inPath, inWhat, inErrno);
}

std::string FileSystemPath(const UTF16String& inPath)
{
    return SystemPathOf<file_exception>(inPath);
}

std::string DirSystemPath(const UTF16String& inPath)
{
    return SystemPathOf<dir_exception>(inPath);
}

filesystem_exception::filesystem_exception(const UTF16String& inPath, const std::string& inReason,
                                           int inErrno)
    : std::runtime_error(string::UTF16ToUTF8(inPath) + ": " + inReason), mPath(inPath),
      mReason(inReason), mErrno(inErrno)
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
    struct stat st;
    return StatPath(mPath, st) && S_ISDIR(st.st_mode);
}

namespace
{
// Creates inDir and each missing ancestor in turn, from the top, with inMode (less the umask).
bool CreateFolders(const UTF16String& inPath, mode_t inMode)
{
    if (inPath.empty())
        throw dir_exception(inPath, "cannot create a folder with an empty path", EINVAL);
    const std::string path = DirSystemPath(inPath);
    struct stat st;
    if (stat(path.c_str(), &st) == 0)
    {
        if (S_ISDIR(st.st_mode))
            return false;
        throw dir_exception(inPath, "a file stands where the folder should be", ENOTDIR);
    }
    std::size_t pos = path[0] == '/' ? 1 : 0;
    while (true)
    {
        pos = path.find('/', pos);
        const std::string prefix = path.substr(0, pos);
        if (mkdir(prefix.c_str(), inMode) != 0 && errno != EEXIST)
            throw DirError(inPath, "cannot create " + prefix, errno);
        if (pos == std::string::npos)
            break;
        ++pos;
    }
    if (stat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
        throw dir_exception(inPath, "a file stands where the folder should be", ENOTDIR);
    return true;
}
} // namespace

bool Dir::Create() const
{
    return CreateFolders(mPath, 0777);
}

bool Dir::CreatePrivate() const
{
    return CreateFolders(mPath, 0700);
}

void Dir::Delete() const
{
    if (mPath.empty())
        throw dir_exception(mPath, "refusing to delete a folder with an empty path", EINVAL);
    if (mPath.front() != u'/')
        throw dir_exception(mPath, "refusing to delete a folder given by a relative path", EINVAL);
    const std::string path = DirSystemPath(mPath);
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
        throw DirError(mPath, "", errno);
    }
    if (S_ISLNK(st.st_mode))
    {
        // The folder named is itself a link: remove the link, never what it points to.
        if (unlink(path.c_str()) != 0)
            throw DirError(mPath, "cannot remove link", errno);
        return;
    }
    if (!S_ISDIR(st.st_mode))
        throw dir_exception(mPath, "not a folder", ENOTDIR);
    fileio::UniqueFD dir(open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!dir)
        throw DirError(mPath, "cannot open folder", errno);
    DeleteContent(std::move(dir), path, mPath);
    if (rmdir(path.c_str()) != 0 && errno != ENOENT)
        throw DirError(mPath, "cannot remove folder", errno);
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
    struct stat st;
    return StatPath(mPath, st) && !S_ISDIR(st.st_mode);
}

void File::Create(bool inReplaceExisting) const
{
    if (mPath.empty())
        throw file_exception(mPath, "cannot create a file with an empty path", EINVAL);
    int flags = O_WRONLY | O_CREAT | O_NONBLOCK;
    if (inReplaceExisting)
        flags |= O_TRUNC;
    const fileio::UniqueFD fd = userfiles::OpenUsersFile(mPath, FileSystemPath(mPath), flags,
                                                         kPrivateFileMode, userfiles::Use::kWrite);
    if (!fd)
        throw FileError(mPath, "cannot create file", errno);
}

void File::Delete() const
{
    if (mPath.empty())
        throw FileError(mPath, "cannot delete file", EINVAL);
    if (unlink(FileSystemPath(mPath).c_str()) != 0)
        throw FileError(mPath, "cannot delete file", errno);
}

bool File::CreateWithContent(std::string_view inContent) const
{
    if (mPath.empty())
        throw file_exception(mPath, "cannot create a file with an empty path", EINVAL);
    const std::string path = FileSystemPath(mPath);
    const std::string parent = paths::ParentOf(path);
    const std::string folder = parent.empty() ? std::string(".") : parent;

    // The content is written into a file without a name, which is then linked into place:
    // link() never replaces an existing file, and a crash before it leaves nothing on disk.
    // Where the file system has no unnamed files, a named one in the same folder is linked
    // and removed again.
    std::string named;
    fileio::UniqueFD fd(open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, kPrivateFileMode));
    if (!fd && (errno == EOPNOTSUPP || errno == EISDIR))
    {
        named = folder + "/." + path.substr(paths::NameStart(path)) + ".XXXXXX";
        fd = fileio::UniqueFD(mkostemp(named.data(), O_CLOEXEC)); // made 0600
    }
    if (!fd)
        throw FileError(mPath, "cannot create file", errno);

    int err = fileio::WriteAll(fd.Get(), inContent.data(), inContent.size());
    if (err == 0 && fsync(fd.Get()) != 0)
        err = errno;
    if (err == 0)
    {
        const int linked =
            named.empty() ? linkat(AT_FDCWD, ("/proc/self/fd/" + std::to_string(fd.Get())).c_str(),
                                   AT_FDCWD, path.c_str(), AT_SYMLINK_FOLLOW)
                          : link(named.c_str(), path.c_str());
        err = linked == 0 ? 0 : errno;
    }
    fd.Close();
    if (!named.empty())
        unlink(named.c_str());
    if (err == EEXIST)
        return false;
    if (err != 0)
        throw FileError(mPath, "cannot create file", err);
    return true;
}

void File::CopyTo(const File& inTarget) const
{
    const std::string from = FileSystemPath(mPath);
    const std::string to = FileSystemPath(inTarget.mPath);
    const fileio::UniqueFD source =
        userfiles::OpenUsersFile(mPath, from, O_RDONLY | O_NOCTTY | O_NONBLOCK, 0,
                                 userfiles::Use::kRead);
    if (!source)
        throw FileError(mPath, "cannot open to copy", errno);
    struct stat st;
    if (fstat(source.Get(), &st) != 0)
        throw FileError(mPath, "cannot look at the file", errno);
    if (!S_ISREG(st.st_mode))
        throw file_exception(mPath, "not a regular file", EINVAL);

    // A new name no one else can have made (mkostemp creates exclusively, 0600), renamed over
    // the target: nothing that stands at the target, a link included, is ever opened.
    std::string temporary = paths::ParentOf(to) + "/." + to.substr(paths::NameStart(to)) + ".XXXXXX";
    fileio::UniqueFD copy(mkostemp(temporary.data(), O_CLOEXEC));
    if (!copy)
        throw FileError(inTarget.mPath, "cannot create the copy", errno);
    struct Remover
    {
        std::string* path;
        ~Remover()
        {
            if (!path->empty())
                unlink(path->c_str());
        }
    } remover{&temporary};

    if (const int err = CopyBytes(source.Get(), copy.Get(), st.st_size); err != 0)
        throw FileError(inTarget.mPath, "cannot copy " + from + " here", err);
    if (fsync(copy.Get()) != 0)
        throw FileError(inTarget.mPath, "cannot flush the copy", errno);
    if (const int err = copy.Close())
        throw FileError(inTarget.mPath, "cannot close the copy", err);
    if (rename(temporary.c_str(), to.c_str()) != 0)
        throw FileError(inTarget.mPath, "cannot put the copy in place", errno);
    temporary.clear();
}

Dir File::Parent() const
{
    if (mPath.find(u'/') == UTF16String::npos)
        return Dir();
    return Dir(paths::ParentOf(mPath), mStorage);
}

UTF16String File::GetName() const
{
    return mPath.substr(paths::NameStart(mPath));
}

UTF16String File::GetTitle() const
{
    const std::size_t start = paths::NameStart(mPath);
    return mPath.substr(start, paths::ExtensionStart(mPath) - start);
}

UTF16String File::GetExtension(bool inWithoutDot) const
{
    const std::size_t dot = paths::ExtensionStart(mPath);
    if (dot == mPath.size())
        return {};
    return mPath.substr(inWithoutDot ? dot + 1 : dot);
}

// ---- FileLock

namespace
{
bool SameInode(const struct stat& inA, const struct stat& inB)
{
    return inA.st_dev == inB.st_dev && inA.st_ino == inB.st_ino;
}
} // namespace

file_exception LockError(const UTF16String& inPath, int inErrno)
{
    if (inErrno == ETIMEDOUT)
    {
        const auto seconds = std::chrono::duration<double>(fileio::LockWaitBound()).count();
        char bound[32];
        std::snprintf(bound, sizeof bound, "%g", seconds);
        return file_exception(inPath,
                              std::string("another process holds the file's lock; gave up after ") +
                                  bound + " s (the changes are kept for the next save)",
                              ETIMEDOUT);
    }
    if (inErrno == ECANCELED)
        return file_exception(inPath, "the wait for the file's lock was stopped", ECANCELED);
    return FileError(inPath, "cannot lock", inErrno);
}

FileLock::FileLock(const File& inFile)
{
    const UTF16String& path = inFile.FullPath();
    if (path.empty())
        throw file_exception(path, "cannot lock a file with an empty path", EINVAL);
    const std::string systemPath = FileSystemPath(path);
    // Each turn locks what stands at the path now; another turn is needed only when another
    // process replaced, created or removed the file while this one waited.
    while (true)
    {
        // O_NONBLOCK: a pipe at the path must not hold the open up.
        fileio::UniqueFD fd = userfiles::OpenUsersFile(
            path, systemPath, O_RDONLY | O_NOCTTY | O_NONBLOCK, 0, userfiles::Use::kWrite);
        const bool onFile = static_cast<bool>(fd);
        if (onFile)
        {
            if (const int err = fileio::LockExclusive(fd.Get()); err != 0)
                throw LockError(path, err);
        }
        else if (errno != ENOENT)
            throw FileError(path, "cannot open to lock", errno);
        else
        {
            const Dir folder = inFile.Parent();
            folder.CreatePrivate();
            fd = fileio::UniqueFD(
                open(DirSystemPath(folder.FullPath()).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
            if (!fd)
                throw DirError(folder.FullPath(), "cannot open to lock", errno);
            if (const int err = fileio::LockExclusive(fd.Get()); err != 0)
                throw LockError(path, err);
        }

        struct stat held;
        struct stat now;
        const bool found = stat(systemPath.c_str(), &now) == 0;
        const bool stillThere = onFile
                                    ? found && fstat(fd.Get(), &held) == 0 && SameInode(held, now)
                                    : !found && errno == ENOENT;
        if (stillThere)
        {
            mFD = std::move(fd);
            return;
        }
    }
}

// Closing the only descriptor of the lock releases it.
FileLock::~FileLock() = default;

// ---- whose a folder is

FolderJudgement JudgeUsersFolder(const Dir& inDir, bool inShared)
{
    const std::string path = DirSystemPath(inDir.FullPath());
    struct stat st;
    if (stat(path.c_str(), &st) != 0)
        throw DirError(inDir.FullPath(), "cannot look at the folder", errno);
    if (!S_ISDIR(st.st_mode))
        throw dir_exception(inDir.FullPath(), "not a folder", ENOTDIR);
    const uid_t me = geteuid();
    const bool othersWrite = (st.st_mode & (S_IWGRP | S_IWOTH)) != 0;
    char mode[8];
    std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(st.st_mode & 07777));
    if (inShared)
    {
        if (st.st_uid != me && st.st_uid != 0)
            return {FolderJudgement::Verdict::kRefused,
                    "belongs to " + userfiles::AccountName(st.st_uid) + ", not to " +
                        userfiles::AccountName(me) + " or root"};
        if (othersWrite && (st.st_mode & S_ISVTX) == 0)
            return {FolderJudgement::Verdict::kRefused,
                    std::string("other accounts may write it (mode ") + mode +
                        ") and it has no sticky bit, so they may replace what it holds"};
        return {};
    }
    if (st.st_uid != me)
        return {FolderJudgement::Verdict::kRefused, "belongs to " +
                                                         userfiles::AccountName(st.st_uid) +
                                                         ", not to " + userfiles::AccountName(me)};
    if (!othersWrite)
        return {};
    if (chmod(path.c_str(), 0700) != 0)
        return {FolderJudgement::Verdict::kRefused,
                std::string("other accounts may write it (mode ") + mode +
                    ") and it cannot be made 0700: " + std::strerror(errno)};
    return {FolderJudgement::Verdict::kTightened,
            std::string("other accounts could write it (mode ") + mode + "); it is 0700 now"};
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
    mFD = userfiles::OpenUsersName(mPath, FileSystemPath(mPath),
                                   O_WRONLY | O_CREAT | O_NONBLOCK | (mAppend ? O_APPEND : 0),
                                   kPrivateFileMode);
    if (!mFD)
        throw FileError(mPath, "cannot open for writing", errno);
    // A lock no one holds is taken before the file is judged, so that the one look at it
    // judges it and gives its length under the lock too. Nothing is written before the
    // judgement, and a refused file is closed (and so unlocked) at once. A lock that is held
    // elsewhere is waited for only once the file has passed, so that no other account's
    // lock, and no lock on something that is not a file, holds up a refusal.
    const bool lock = (inFlags & kLock) != 0;
    const bool locked = lock && fileio::TryLockExclusive(mFD.Get());
    struct stat st;
    userfiles::JudgeOpenedFile(mPath, mFD.Get(), userfiles::Use::kWrite, st);
    if (!S_ISREG(st.st_mode))
        throw file_exception(mPath, "not a regular file", EINVAL);
    if (lock && !locked)
    {
        const int err = fileio::LockExclusive(mFD.Get());
        if (err != 0)
            throw LockError(mPath, err);
        if (fstat(mFD.Get(), &st) != 0)
            throw FileError(mPath, "cannot query length", errno);
    }
    if (lock)
        mLockedLength = static_cast<std::uint64_t>(st.st_size);
}

OPlatformByteStream::~OPlatformByteStream() = default;

std::uint64_t OPlatformByteStream::GetLength()
{
    if (mLockedLength)
        return *mLockedLength;
    struct stat st;
    if (fstat(mFD.Get(), &st) != 0)
        throw FileError(mPath, "cannot query length", errno);
    return static_cast<std::uint64_t>(st.st_size);
}

void OPlatformByteStream::SetPosition(std::uint64_t inOffset)
{
    mPosition = inOffset;
}

void OPlatformByteStream::Write(const void* inData, std::size_t inSize)
{
    const int err = fileio::WriteAll(mFD.Get(), inData, inSize, mAppend ? nullptr : &mPosition);
    if (err != 0)
    {
        // How much of it reached the file is not known: the length is asked again.
        mLockedLength.reset();
        throw FileError(mPath, "cannot write", err);
    }
    if (mLockedLength)
        mLockedLength = mAppend ? *mLockedLength + inSize : std::max(*mLockedLength, mPosition);
}
} // namespace vyrcore::filesupport

namespace vyrcore::detail
{
void SetAllUsersDocumentsDir(const UTF16String& inPath)
{
    std::lock_guard lock(vyrcore::filesupport::sAllUsersMutex);
    vyrcore::filesupport::sAllUsersOverride = inPath;
}
} // namespace vyrcore::detail
