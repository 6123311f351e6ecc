// LoadPropList and SavePropList: property-list files on disk.
//
// A save never changes the old file in place. It writes a new file beside it under a unique
// temporary name, flushes it, renames it over the old one and flushes the folder, so after a
// crash or power cut the file holds either the old or the new content, never a mix. Until the
// rename every failure removes the temporary file and leaves the old one as it was.
//
// A process killed during a save cannot remove its temporary file. So the temporary file is
// held under an advisory lock (flock) from before its name appears (it is made without a name
// and linked in, where the file system allows) until after the rename, and every save, once
// its own file is in place, removes the temporary files of that name that no live process
// holds: what a crash leaves behind lasts until the next save.
#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <random>
#include <string>

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "proplist_impl.h"
#include "vyrcore/fileio.h"
#include "vyrcore/filesupport.h"
#include "vyrcore/paths.h"
#include "vyrcore/proplist.h"
#include "vyrcore/string.h"

#include "userfiles.h"

namespace vyrcore::proplist::utils
{
namespace
{
using filesupport::dir_exception;
using filesupport::file_exception;
using filesupport::FileError;

// Room kept for the temporary name's own characters within the system's name limit.
constexpr std::size_t kMaxTempStemBytes = 200;
// A new file is the user's alone; an existing one keeps its mode.
constexpr mode_t kNewFileMode = 0600;
// The largest file a load reads and a save writes. Reading takes several times a file's size
// in memory, so a file of any size (a sparse one costs nothing on disk) would otherwise end
// the process; this bound lies far above any real list (100,000 entries take some megabytes).
constexpr std::size_t kMaxFileBytes = std::size_t{256} << 20;

std::string NarrowPath(const UTF16String& inPath)
{
    if (inPath.empty())
        throw file_exception(inPath, "empty path", ENOENT);
    return filesupport::FileSystemPath(inPath);
}

// The folder part of a path ("." for a bare name, "/" for a name in the root).
std::string FolderOf(const std::string& inPath)
{
    std::string folder = paths::ParentOf(inPath);
    return folder.empty() ? "." : folder;
}

// The temporary file of a save: ".<name>.XXXXXX" in the target's folder, created exclusively
// and locked. Removes itself unless the rename has taken it over.
class TempFile
{
public:
    // Raises the file error when no temporary file can be made.
    TempFile(const UTF16String& inPath, const std::string& inFolder, const std::string& inStem);
    TempFile(const TempFile&) = delete;
    TempFile& operator=(const TempFile&) = delete;
    ~TempFile()
    {
        mFD.Close();
        if (!mPath.empty())
            unlink(mPath.c_str());
    }

    int FD() const { return mFD.Get(); }
    const std::string& Path() const { return mPath; }
    // Closes the descriptor: 0, or the error close may carry from delayed writes. The lock
    // stays, on a second descriptor of the same open file, until the TempFile goes.
    int Close()
    {
        if (!mLock)
            mLock = fileio::UniqueFD(fcntl(mFD.Get(), F_DUPFD_CLOEXEC, 0));
        return mFD.Close();
    }
    void Release() { mPath.clear(); }

private:
    std::string mPath;
    fileio::UniqueFD mFD;
    fileio::UniqueFD mLock;
};

// The six characters that make a temporary name unique, as mkstemp's.
std::string RandomSuffix()
{
    static constexpr char kLetters[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    thread_local std::mt19937_64 generator{std::random_device{}() ^
                                           (static_cast<std::uint64_t>(getpid()) << 32)};
    std::string suffix(6, ' ');
    for (char& c : suffix)
        c = kLetters[generator() % (sizeof kLetters - 1)];
    return suffix;
}

TempFile::TempFile(const UTF16String& inPath, const std::string& inFolder,
                   const std::string& inStem)
{
    const std::string prefix = inFolder + "/" + inStem;
    // Locked before it has a name, so that no other save's clean-up ever takes it for debris.
    fileio::UniqueFD unnamed(open(inFolder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600));
    if (unnamed)
    {
        if (flock(unnamed.Get(), LOCK_EX) != 0)
            throw FileError(inPath, "cannot lock a temporary file in " + inFolder, errno);
        const std::string self = "/proc/self/fd/" + std::to_string(unnamed.Get());
        for (int attempt = 0; attempt < 100; ++attempt)
        {
            std::string candidate = prefix + RandomSuffix();
            if (linkat(AT_FDCWD, self.c_str(), AT_FDCWD, candidate.c_str(), AT_SYMLINK_FOLLOW) == 0)
            {
                mPath = std::move(candidate);
                mFD = std::move(unnamed);
                return;
            }
            if (errno != EEXIST)
                break;
        }
        if (errno != ENOENT && errno != EXDEV && errno != EPERM)
            throw FileError(inPath, "cannot create a temporary file in " + inFolder, errno);
    }
    else if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL)
        throw FileError(inPath, "cannot create a temporary file in " + inFolder, errno);

    // No unnamed files here (or no /proc to link one through): a named one, locked at once.
    std::string pattern = prefix + "XXXXXX";
    mFD = fileio::UniqueFD(mkostemp(pattern.data(), O_CLOEXEC));
    if (!mFD)
        throw FileError(inPath, "cannot create a temporary file in " + inFolder, errno);
    mPath = std::move(pattern);
    if (flock(mFD.Get(), LOCK_EX) != 0)
        throw FileError(inPath, "cannot lock a temporary file in " + inFolder, errno);
}

// Removes the temporary files "<inStem>XXXXXX" in inFolder that no live process holds: those
// of saves that were killed before their rename. Best effort: what cannot be looked at or
// removed stays for a later save.
void RemoveStaleTempFiles(const std::string& inFolder, const std::string& inStem)
{
    const fileio::UniqueFD folderFD(open(inFolder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!folderFD)
        return;
    DIR* folder = fdopendir(dup(folderFD.Get()));
    if (folder == nullptr)
        return;
    while (const dirent* entry = readdir(folder))
    {
        const std::string_view name = entry->d_name;
        if (name.size() != inStem.size() + 6 || !name.starts_with(inStem))
            continue;
        const fileio::UniqueFD file(
            openat(folderFD.Get(), entry->d_name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
        struct stat st;
        if (!file || fstat(file.Get(), &st) != 0 || !S_ISREG(st.st_mode) ||
            flock(file.Get(), LOCK_EX | LOCK_NB) != 0)
            continue;
        // Held now, so no live save owns it; and it is still the file of that name.
        struct stat named;
        if (fstatat(folderFD.Get(), entry->d_name, &named, AT_SYMLINK_NOFOLLOW) == 0 &&
            named.st_dev == st.st_dev && named.st_ino == st.st_ino)
            unlinkat(folderFD.Get(), entry->d_name, 0);
    }
    closedir(folder);
}

void SyncFolder(const std::string& inFolder, const UTF16String& inPath)
{
    const fileio::UniqueFD folder(open(inFolder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!folder)
        throw FileError(inPath, "cannot open the folder to flush it", errno);
    // Some file systems cannot flush a folder at all (EINVAL); the rename stands either way.
    if (fsync(folder.Get()) != 0 && errno != EINVAL)
        throw FileError(inPath, "cannot flush the folder", errno);
}

void WriteFileAtomically(const UTF16String& inPath, const std::string& inBytes,
                         fileio::UniqueFD* outWritten)
{
    const std::string target = userfiles::ResolveUsersPath(inPath, NarrowPath(inPath));
    const std::string name = target.substr(paths::NameStart(target));
    if (name.empty() || name == "." || name == "..")
        throw file_exception(inPath, "the path names a folder", EISDIR);
    const std::string folder = FolderOf(target);

    struct stat st;
    if (stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
    {
        if (!string::IsValidUTF8(folder))
            throw dir_exception(inPath, "the folder's path is not valid UTF-8", EINVAL);
        filesupport::Dir(string::UTF8ToUTF16(folder)).CreatePrivate();
    }

    mode_t mode = kNewFileMode;
    if (lstat(target.c_str(), &st) == 0)
    {
        // Renaming over a folder, a device or a pipe would destroy it.
        if (S_ISDIR(st.st_mode))
            throw file_exception(inPath, "a folder stands where the file should be", EISDIR);
        if (!S_ISREG(st.st_mode))
            throw file_exception(inPath, "not a regular file", EINVAL);
        // Another account's file (a user's, for a process of root's) is not taken over.
        userfiles::CheckUsersFile(inPath, st);
        mode = st.st_mode & 07777;
    }
    else if (errno != ENOENT)
        throw FileError(inPath, "cannot look at the old file", errno);

    const std::string stem = "." + name.substr(0, std::min(name.size(), kMaxTempStemBytes)) + ".";
    TempFile temp(inPath, folder, stem);

    if (fchmod(temp.FD(), mode) != 0)
        throw FileError(inPath, "cannot set the new file's permissions", errno);
    if (const int err = fileio::WriteAll(temp.FD(), inBytes.data(), inBytes.size()))
        throw FileError(inPath, "cannot write the new file", err);
    if (fsync(temp.FD()) != 0)
        throw FileError(inPath, "cannot flush the new file", errno);
    // Opened while the file is still this save's alone: once renamed, another process's save
    // may put its own file at the path before the caller looks there.
    fileio::UniqueFD written;
    if (outWritten != nullptr)
    {
        written = fileio::UniqueFD(
            open(temp.Path().c_str(), O_RDONLY | O_NOFOLLOW | O_NOCTTY | O_NONBLOCK | O_CLOEXEC));
        struct stat mine;
        struct stat opened;
        if (written && (fstat(temp.FD(), &mine) != 0 || fstat(written.Get(), &opened) != 0 ||
                        mine.st_dev != opened.st_dev || mine.st_ino != opened.st_ino))
            written = fileio::UniqueFD();
    }
    if (const int err = temp.Close())
        throw FileError(inPath, "cannot close the new file", err);
    if (rename(temp.Path().c_str(), target.c_str()) != 0)
        throw FileError(inPath, "cannot replace the old file", errno);
    temp.Release();
    if (outWritten != nullptr)
        *outWritten = std::move(written);
    SyncFolder(folder, inPath);
    RemoveStaleTempFiles(folder, stem);
}

// The file's bytes. Where outNoFile is given and the file cannot be opened because there is none
// (filesupport::NoFileThere), gives the open's error there and no bytes instead of raising: a
// missing file is no exception to such a caller, and raising one costs the unwinder's first run.
std::string ReadWholeFile(const UTF16String& inPath, int* outNoFile = nullptr)
{
    // O_NONBLOCK: opening a pipe must not wait for a writer; only regular files are read.
    const fileio::UniqueFD file = userfiles::OpenUsersFile(
        inPath, NarrowPath(inPath), O_RDONLY | O_NOCTTY | O_NONBLOCK, 0, userfiles::Use::kRead);
    if (!file)
    {
        const int error = errno;
        if (outNoFile != nullptr && filesupport::NoFileThere(error))
        {
            *outNoFile = error;
            return std::string();
        }
        throw FileError(inPath, "cannot open", error);
    }
    const int fd = file.Get();

    struct stat st;
    if (fstat(fd, &st) != 0)
        throw FileError(inPath, "cannot look at the file", errno);
    if (S_ISDIR(st.st_mode))
        throw file_exception(inPath, "a folder, not a property-list file", EISDIR);
    if (!S_ISREG(st.st_mode))
        throw file_exception(inPath, "not a regular file", EINVAL);

    if (static_cast<std::uintmax_t>(st.st_size) > kMaxFileBytes)
        throw file_exception(inPath, "too large for a property-list file", EFBIG);

    // One byte more than the file holds, so a file that grows meanwhile is noticed; it is read
    // up to the same bound.
    std::string bytes;
    bytes.resize(static_cast<std::size_t>(st.st_size) + 1);
    std::size_t size = 0;
    while (true)
    {
        if (size == bytes.size())
        {
            if (size > kMaxFileBytes)
                throw file_exception(inPath, "too large for a property-list file", EFBIG);
            bytes.resize(std::min(bytes.size() * 2, kMaxFileBytes + 1));
        }
        std::size_t got = 0;
        if (const int error = fileio::ReadAll(fd, bytes.data() + size, bytes.size() - size, got))
            throw FileError(inPath, "cannot read", error);
        size += got;
        if (size < bytes.size())
            break;
    }
    bytes.resize(size);
    return bytes;
}
} // namespace

namespace
{
void ParseFileBytes(const UTF16String& inPath, std::string& ioBytes, PropList& ioList,
                    bool inReplace)
{
    const detail::WipeOnExit wipeBytes(ioBytes);
    try
    {
        detail::ParseXMLInPlace(ioBytes.data(), ioBytes.size(), ioList, inReplace);
    }
    catch (const file_exception& e)
    {
        throw file_exception(inPath, e.Reason(), e.ErrorCode());
    }
}
} // namespace

void LoadPropList(const UTF16String& inPath, PropList& ioList, bool inReplace)
{
    std::string bytes = ReadWholeFile(inPath);
    ParseFileBytes(inPath, bytes, ioList, inReplace);
}

int LoadPropListIfThere(const UTF16String& inPath, PropList& ioList, bool inReplace)
{
    int noFile = 0;
    std::string bytes = ReadWholeFile(inPath, &noFile);
    if (noFile != 0)
        return noFile;
    ParseFileBytes(inPath, bytes, ioList, inReplace);
    return 0;
}

namespace
{
void SaveList(const UTF16String& inPath, const PropList& inList, fileio::UniqueFD* outWritten)
{
    std::string bytes;
    const detail::WipeOnExit wipeBytes(bytes);
    try
    {
        bytes = SerializeToXML(inList);
    }
    catch (const file_exception& e)
    {
        throw file_exception(inPath, e.Reason(), e.ErrorCode());
    }
    // What a save writes, a load must read back.
    if (bytes.size() > kMaxFileBytes)
        throw file_exception(inPath, "the list is too large to save", EFBIG);
    WriteFileAtomically(inPath, bytes, outWritten);
}
} // namespace

void SavePropList(const UTF16String& inPath, const PropList& inList)
{
    SaveList(inPath, inList, nullptr);
}

void SavePropList(const UTF16String& inPath, const PropList& inList, fileio::UniqueFD& outWritten)
{
    outWritten = fileio::UniqueFD();
    SaveList(inPath, inList, &outWritten);
}
} // namespace vyrcore::proplist::utils
