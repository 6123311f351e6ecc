// MergingPropListFile: the read, and the locked read-again, merge, keep-damaged-copy and write
// of a property-list file shared between processes.
#include "MergingPropListFile.h"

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
        // before the list is touched, and the system is asked once instead of twice.
        try
        {
            vyrcore::proplist::utils::LoadPropList(inFile.FullPath(), ioList, false);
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
            return SaveResult::kNothingToSave;
        Write(inFile, onDisk);
        return SaveResult::kSaved;
    }
    KeepDamagedCopy(inFile);
    Write(inFile, inWhole);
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
    return Read(inFile, outList).outcome == ReadOutcome::kRead;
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

void MergingPropListFile::Write(const File& inFile, const PropList& inList)
{
    vyrcore::proplist::utils::SavePropList(inFile.FullPath(), inList);
    mMadeEmpty = File();
    // The file now holds a whole list, whatever its last read gave.
    if (mLastRead.file == inFile)
        mLastRead = ReadReport{ReadOutcome::kRead, inFile, 0, false};
}
} // namespace Orvo::foundation
