// Files and folders.
//
// What these classes make for the user is the user's alone: files 0600, and the folders made
// with Dir::CreatePrivate 0700 (Dir::Create follows the umask, for folders of the user's
// documents). A file is written or locked through a symbolic link only when the link and the
// file it leads to belong to the user the process runs as, and never when the file belongs to
// another account (a process of root's meeting a user's file included): that raises
// file_exception with EPERM, its reason naming the owner.
//
// Dir and File are values naming a path; constructing one touches nothing on disk. Operations
// that touch the disk raise dir_exception or file_exception on failure; both carry the path
// and the system's reason. Paths are absolute POSIX paths held as UTF-16 and reach the system
// in the form vyrcore::paths::SystemPath gives: a path that has none (an unpaired surrogate,
// a NUL) is refused with EINVAL by every operation and exists for none. FullPath never ends
// in a separator (except the root "/").
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "Types.h"
#include "fileio.h"

#pragma GCC visibility push(default) // the library's interface; the rest is hidden

namespace vyrcore::filesupport
{
// Where a path lives. Only the local file system exists here.
using StorageType = int;
inline constexpr StorageType kStorageDefault = 0;

class filesystem_exception : public std::runtime_error
{
public:
    filesystem_exception(const UTF16String& inPath, const std::string& inReason, int inErrno = 0);
    const UTF16String& Path() const noexcept { return mPath; }
    const std::string& Reason() const noexcept { return mReason; }
    // The system's errno value, 0 when the failure did not come from the system.
    int ErrorCode() const noexcept { return mErrno; }

private:
    UTF16String mPath;
    std::string mReason;
    int mErrno;
};

class file_exception : public filesystem_exception
{
public:
    using filesystem_exception::filesystem_exception;
};

class dir_exception : public filesystem_exception
{
public:
    using filesystem_exception::filesystem_exception;
};

// The error of a lock on inPath that LockExclusive could not take (inErrno its result): for
// ETIMEDOUT the reason says that another process holds it and after how long the wait ended.
file_exception LockError(const UTF16String& inPath, int inErrno);

// The errors of a failed system call on inPath: the reason reads inWhat, ": " and the system's
// text for inErrno ("cannot open: No such file or directory"), or the system's text alone when
// inWhat is empty. ErrorCode() is inErrno.
file_exception FileError(const UTF16String& inPath, std::string_view inWhat, int inErrno);
dir_exception DirError(const UTF16String& inPath, std::string_view inWhat, int inErrno);

// The one rule for "no file to read here": true for the errors with which opening a path for
// reading fails while no file stands there, so that a reader may take the path as holding no
// file rather than a damaged one. They are:
//   ENOENT        nothing at the path, or a dangling symbolic link;
//   ENOTDIR       a part of the path on the way is not a folder;
//   EISDIR        a folder stands at the path;
//   ELOOP         symbolic links that never end in a file;
//   ENAMETOOLONG  a path (or a link's target) too long to name any file.
// Any other error (EACCES, EIO, EINVAL for a pipe or a device ...) means that something stands
// there that could not be read: a damaged or unreadable file, not a missing one.
bool NoFileThere(int inErrno);

// The system's form of inPath (vyrcore::paths::SystemPath) for an operation about to act on
// it. A path that has none raises file_exception, or dir_exception, with EINVAL.
std::string FileSystemPath(const UTF16String& inPath);
std::string DirSystemPath(const UTF16String& inPath);

class Dir
{
public:
    // A folder value with an empty path.
    Dir() = default;
    explicit Dir(const UTF16String& inPath, StorageType inStorage = kStorageDefault);
    // The child folder inName of inParent. inName is joined as it is; callers that take a
    // name from outside check it first.
    Dir(const Dir& inParent, const UTF16String& inName);

    bool Exists() const;
    // Creates the folder and any missing parents, with the modes the umask leaves. Returns true
    // when it created the folder, false when it already existed. Raises dir_exception on
    // failure (also when a file stands where a folder should be).
    bool Create() const;
    // As Create, but each folder it makes is 0700: only its user may look in. A folder that
    // already exists keeps its mode.
    bool CreatePrivate() const;
    // Removes the folder and everything in it. Symbolic links inside are removed, never
    // followed. Refuses (dir_exception) an empty path, a relative path and the root. A
    // missing folder is not an error.
    void Delete() const;

    UTF16String FullPath() const { return mPath; }
    bool IsEmpty() const { return mPath.empty(); }
    StorageType Storage() const { return mStorage; }

    // The folder given to config::SetClientPrefsDir.
    static Dir PrefDir();

    friend bool operator==(const Dir& inA, const Dir& inB) { return inA.mPath == inB.mPath; }

private:
    UTF16String mPath;
    StorageType mStorage = kStorageDefault;
};

class File
{
public:
    File() = default;
    explicit File(const UTF16String& inPath, StorageType inStorage = kStorageDefault);
    File(const Dir& inParent, const UTF16String& inName);

    // True when a regular file (or a link to one) exists at the path.
    bool Exists() const;
    // Creates an empty file (0600). An existing file keeps its content and mode unless
    // inReplaceExisting, which empties it. The parent folder must exist. Raises file_exception
    // on failure.
    void Create(bool inReplaceExisting) const;
    // Removes the file. Raises file_exception when it cannot (a missing file included).
    void Delete() const;
    // Creates the file (0600) holding inContent in one step: no process ever sees it at the path
    // without its whole content, and a crash on the way leaves nothing behind. Returns false
    // and changes nothing when a file (of any kind) already stands at the path, so of several
    // processes creating one file at once exactly one gets true. The parent folder must exist.
    // Raises file_exception on failure.
    bool CreateWithContent(std::string_view inContent) const;
    // Copies this file's bytes to inTarget (0600, whatever this file's mode), replacing what
    // stands there: the copy is written under a new name made exclusively in inTarget's folder
    // and renamed over inTarget, so a file or link at inTarget is replaced, never opened or
    // followed. Raises file_exception when it cannot, leaving inTarget as it was.
    void CopyTo(const File& inTarget) const;

    UTF16String FullPath() const { return mPath; }
    Dir Parent() const;
    // "clip.mp4" -> GetName "clip.mp4", GetTitle "clip", GetExtension(false) ".mp4",
    // GetExtension(true) "mp4". Leading dots belong to the title: ".profile" and "..mp4" have no
    // extension.
    UTF16String GetName() const;
    UTF16String GetTitle() const;
    UTF16String GetExtension(bool inWithoutDot) const;

    friend bool operator==(const File& inA, const File& inB) { return inA.mPath == inB.mPath; }

private:
    UTF16String mPath;
    StorageType mStorage = kStorageDefault;
};

// An exclusive advisory lock (flock) among the processes that save one file, held from
// construction to destruction. It binds only those who take it: reading the file takes no lock
// and is never held up by one. The system releases it when the process ends, however it ends,
// so a holder that is killed never leaves it taken.
//
// The lock belongs to the file that stands at the path even as an atomic save replaces it by
// another (a rename): once taken, it is checked to be on the file the path names now, and
// taken again on the new one when not. While no file stands at the path, the folder that is to
// hold it is locked instead (created when missing, as a save would), so that the saves that
// create the file exclude each other too.
//
// A wait for the lock is bounded (fileio::LockWaitBound, 10 seconds) and ends at once on
// fileio::StopLockWaits. The file must be the user's: with files of their own 0600 no other
// account can open them to hold their locks.
//
// A process that holds the lock and asks for it again (on another descriptor) waits for itself
// until the bound.
class FileLock
{
public:
    // Waits until the lock is held. Raises file_exception for an empty path, a file that
    // cannot be opened, a lock not had within the bound (ETIMEDOUT; its reason says another
    // process holds it) or a stopped wait (ECANCELED); dir_exception for a folder that cannot
    // be made or opened.
    explicit FileLock(const File& inFile);
    ~FileLock();
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;

private:
    fileio::UniqueFD mFD;
};

// Whether an existing folder may hold the user's private files, and what was done to make it so.
struct FolderJudgement
{
    enum class Verdict
    {
        kOwn,       // the user's, writable by no one else
        kTightened, // the user's, but writable by others: made 0700
        kRefused,   // another account's, or writable by others and not the user's to change
    };
    Verdict verdict = Verdict::kOwn;
    // For kTightened and kRefused, why, in words ("belongs to bob, not to alice").
    std::string reason;
};

// Judges the folder at inDir (which must exist; links on the way are followed) for holding
// the files of the user the process runs as. A folder of the user's own that a group or every
// account may write is tightened to 0700 (user-private groups make 0775 folders that are safe,
// so they are not refused). With inShared, for a folder the user only passes through (the
// documents folder), a folder of root's passes too, and one that others may write passes only
// with the sticky bit, as /tmp does. Raises dir_exception when the folder cannot be looked at.
FolderJudgement JudgeUsersFolder(const Dir& inDir, bool inShared);

namespace commondirs
{
// The user's documents folder: $XDG_DOCUMENTS_DIR, else the XDG_DOCUMENTS_DIR entry of
// user-dirs.dirs, else $HOME/Documents. Without a usable HOME it returns
// AllUsersDocumentsDir(). The folder is not created.
Dir UserDocumentsDir();
// The documents folder shared by all users of the machine.
Dir AllUsersDocumentsDir();
} // namespace commondirs

// Writes bytes into an existing or new (0600) regular file. Opening never truncates; the write
// position starts at 0.
class OPlatformByteStream
{
public:
    enum : std::uint32_t
    {
        kWrite = 1,
        // Every Write goes to the end of the file as it is at that moment, in one system call
        // where the system allows (the write position is not used), so that writes of other
        // processes appending to the same file are never overwritten.
        kAppend = 2,
        // The stream holds an exclusive advisory lock on the file while it is open, waiting
        // for other holders first (as long as fileio::LockExclusive waits): streams that all
        // ask for it, in any process, take turns.
        kLock = 4,
    };

    // Raises file_exception when the file cannot be opened for writing (anything but a
    // regular file included) or its lock cannot be had.
    OPlatformByteStream(const File& inFile, std::uint32_t inFlags);
    // Flushes and closes; errors while closing are swallowed (the destructor cannot throw).
    virtual ~OPlatformByteStream();
    OPlatformByteStream(const OPlatformByteStream&) = delete;
    OPlatformByteStream& operator=(const OPlatformByteStream&) = delete;

    // The file's length. A stream that holds the lock (kLock) keeps it instead of asking the
    // system each time: the length the file had once the lock was held, and what the stream
    // wrote since; no other stream that takes the lock writes meanwhile. (A change made
    // without the lock, a truncation, is seen by the next stream, not by this one.)
    virtual std::uint64_t GetLength();
    // Has no effect on a stream opened with kAppend.
    virtual void SetPosition(std::uint64_t inOffset);
    // Writes all inSize bytes at the write position and advances it (with kAppend: at the end
    // of the file).
    virtual void Write(const void* inData, std::size_t inSize);

private:
    fileio::UniqueFD mFD;
    UTF16String mPath;
    std::uint64_t mPosition = 0;
    bool mAppend = false;
    // With kLock: the file's length as this stream knows it while holding the lock.
    std::optional<std::uint64_t> mLockedLength;
};
} // namespace vyrcore::filesupport

#pragma GCC visibility pop
