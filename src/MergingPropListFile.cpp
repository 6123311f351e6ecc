// MergingPropListFile: the read, and the locked read-again, merge, keep-damaged-copy and write
// of a property-list file shared between processes.
#include "MergingPropListFile.h"

#include <fcntl.h>
#include <unistd.h>

namespace Orvo::foundation
{
using vyrcore::filesupport::File;
using vyrcore::filesupport::FileLock;
using vyrcore::proplist::PropList;
using ReadOutcome = CPreferences::ReadOutcome;

namespace
{
// Beside a file that failed to load, the copy of its bytes kept before a save replaces it.
const UTF16String kDamagedCopySuffix(u".bad");
} // namespace

CPreferences::ReadReport MergingPropListFile::Read(const File& inFile, PropList& ioList)
{
    ReadReport report{ReadOutcome::kNoFile, inFile, 0, false};
    if (!inFile.FullPath().empty())
    {
        // One attempt to read instead of a look first: a file that is not there fails to open
        // before the list is touched, and the system is asked once instead of twice. A missing
        // file, the usual case for a new user, raises nothing.
        try
        {
            report.error =
                vyrcore::proplist::utils::LoadPropListIfThere(inFile.FullPath(), ioList, false);
            if (report.error == 0)
                report.outcome = ReadOutcome::kRead;
        }
        catch (const vyrcore::filesupport::filesystem_exception& e)
        {
            report.error = e.ErrorCode();
            if (!vyrcore::filesupport::NoFileThere(e.ErrorCode()))
                report.outcome = ReadOutcome::kDamaged;
        }
        catch (...)
        {
            report.outcome = ReadOutcome::kDamaged;
        }
    }
    mLastRead = report;
    return report;
}

void MergingPropListFile::MakeEmptyIfMissing(const File& inFile)
{
    if (inFile.Exists())
        return;
    inFile.Create(false);
    mMadeEmpty = inFile;
}

MergingPropListFile::SaveResult MergingPropListFile::Save(const File& inFile, bool inMayMerge,
                                                          const ApplyChanges& inApply,
                                                          const PropList& inWhole)
{
    if (inFile.FullPath().empty())
        throw vyrcore::filesupport::file_exception(inFile.FullPath(),
                                                   "the preferences folder is not known");
    // From reading the file again to renaming the new one over it, no other process saves.
    const FileLock lock = Lock(inFile);
    PropList onDisk;
    if (inMayMerge && ReadAgain(inFile, onDisk))
    {
        // Where the file holds this process's changes already, writing it again would change
        // nothing but its identity.
        if (!inApply(onDisk))
        {
            Remember(inFile, std::move(onDisk));
            return SaveResult::kNothingToSave;
        }
        vyrcore::fileio::UniqueFD written = Write(inFile, onDisk);
        Remember(inFile, std::move(onDisk), std::move(written));
        return SaveResult::kSaved;
    }
    mSeen.reset();
    KeepDamagedCopy(inFile);
    static_cast<void>(Write(inFile, inWhole));
    return SaveResult::kSaved;
}

File MergingPropListFile::DamagedCopyOf(const File& inFile)
{
    return File(inFile.FullPath() + kDamagedCopySuffix);
}

FileLock MergingPropListFile::Lock(const File& inFile)
{
    return FileLock(inFile);
}

bool MergingPropListFile::ReadAgain(const File& inFile, PropList& outList)
{
    if (TakeSeen(inFile, outList))
        return true;
    return Read(inFile, outList).outcome == ReadOutcome::kRead;
}

namespace
{
bool SameTime(const timespec& inA, const timespec& inB)
{
    return inA.tv_sec == inB.tv_sec && inA.tv_nsec == inB.tv_nsec;
}

// The same file, unchanged: the same inode of the same device, of the same size, modified and
// changed at the same moments.
bool SameFileUnchanged(const struct stat& inA, const struct stat& inB)
{
    return inA.st_dev == inB.st_dev && inA.st_ino == inB.st_ino && inA.st_size == inB.st_size &&
           SameTime(inA.st_mtim, inB.st_mtim) && SameTime(inA.st_ctim, inB.st_ctim);
}
} // namespace

void MergingPropListFile::Remember(const File& inFile, PropList&& inList)
{
    // Under the lock, with nothing written: the file at the path is the one locked, which no
    // other process can replace before the lock goes.
    const std::string path = vyrcore::filesupport::FileSystemPath(inFile.FullPath());
    Remember(inFile, std::move(inList),
             vyrcore::fileio::UniqueFD(
                 open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK)));
}

void MergingPropListFile::Remember(const File& inFile, PropList&& inList,
                                   vyrcore::fileio::UniqueFD&& inFD)
{
    mSeen.reset();
    vyrcore::fileio::UniqueFD fd = std::move(inFD);
    struct stat status;
    if (!fd || fstat(fd.Get(), &status) != 0 || !S_ISREG(status.st_mode))
        return;
    mSeen = Seen{inFile, std::move(fd), status, std::move(inList)};
}

bool MergingPropListFile::TakeSeen(const File& inFile, PropList& outList)
{
    if (!mSeen)
        return false;
    std::optional<Seen> seen = std::move(mSeen);
    mSeen.reset();
    if (!(seen->file == inFile))
        return false;
    const std::string path = vyrcore::filesupport::FileSystemPath(inFile.FullPath());
    struct stat held, named;
    if (fstat(seen->fd.Get(), &held) != 0 || stat(path.c_str(), &named) != 0 ||
        !SameFileUnchanged(held, seen->status) || !SameFileUnchanged(named, seen->status))
        return false;
    outList = std::move(seen->list);
    mLastRead = ReadReport{ReadOutcome::kRead, inFile, 0, false};
    return true;
}

void MergingPropListFile::KeepDamagedCopy(const File& inFile) const
{
    const bool damaged = mLastRead.outcome == ReadOutcome::kDamaged && mLastRead.file == inFile;
    if (!damaged || mMadeEmpty == inFile || !inFile.Exists())
        return;
    // A copy, never a second name for the file: a hard link would share the damaged file's
    // owner and mode, and whatever a planted link at inFile leads to. The copy is the user's
    // alone (0600: the file may hold credentials not yet moved), made under a new name and
    // renamed into place, so nothing that stands at the copy's name is ever opened. Raises
    // file_exception when it cannot be kept.
    inFile.CopyTo(DamagedCopyOf(inFile));
}

vyrcore::fileio::UniqueFD MergingPropListFile::Write(const File& inFile, const PropList& inList)
{
    vyrcore::fileio::UniqueFD written;
    vyrcore::proplist::utils::SavePropList(inFile.FullPath(), inList, written);
    mMadeEmpty = File();
    // The file now holds a whole list, whatever its last read gave.
    if (mLastRead.file == inFile)
        mLastRead = ReadReport{ReadOutcome::kRead, inFile, 0, false};
    return written;
}
} // namespace Orvo::foundation
