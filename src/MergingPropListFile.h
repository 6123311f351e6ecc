// MergingPropListFile: a property-list file that several processes save, each writing its own
// changes into what the file holds at the moment it saves, so that none loses what another
// saved meanwhile. The store's preference file and its cloud-account settings are two of them.
//
// What it promises:
// - Read takes no lock and changes nothing on disk. It remembers what it found (LastRead): the
//   file read whole, no file to read (vyrcore::filesupport::NoFileThere), or something there
//   that could not be read to its end (damaged).
// - Save runs these steps, each in one function of its own, and holds the file's advisory lock
//   (vyrcore::filesupport::FileLock) from the second to the last, so that saves of different
//   processes follow one another and none writes over changes it has not seen:
//     Lock       waits for the other processes' saves of the file;
//     ReadAgain  reads the file as it is now (only when the caller may merge); this read is
//                LastRead from then on;
//     apply      where the file read whole, the caller applies its changes to what it holds;
//                when they change nothing, nothing is written;
//     KeepDamagedCopy  a file found damaged (by ReadAgain, or by LastRead where there was no
//                ReadAgain) gets its bytes kept under DamagedCopyOf before it is replaced; not a
//                file that MakeEmptyIfMissing made empty itself;
//     Write      writes the merged list, or the caller's whole list where there is nothing to
//                merge with, atomically (a temporary file renamed over the old one).
//   Any failure raises the core library's file or folder error; the file keeps what it held.
// - Loads are not refreshed by a save: what others saved reaches the caller at its next Read.
// - ReadAgain reads nothing when the file is as this object last saw it, read again or written
//   by a save: it keeps what the file held then, with the file open (so that its inode cannot
//   go to another file meanwhile; the file a save wrote is opened before it is renamed into
//   place, as from then on another process may replace it), and under the lock compares what the
//   system says of the file at the path and of the file it holds: device, inode, size, and
//   modification and change times to the nanosecond. A change time cannot be set back, so a write
//   that keeps the size and restores the modification time is still seen (unless it falls in the
//   same tick of the system's file clock as the save before it).
//
// Not thread-safe: one thread at a time, as the store it serves.
#pragma once

#include <functional>
#include <optional>

#include <sys/stat.h>

#include "Preferences.h"
#include "vyrcore/fileio.h"
#include "vyrcore/filesupport.h"
#include "vyrcore/proplist.h"

namespace Orvo::foundation
{
class MergingPropListFile
{
public:
    using ReadReport = CPreferences::ReadReport;
    using SaveResult = CPreferences::SaveOutcome::Result;
    // Applies the caller's changes to ioOnDisk, what the file holds now; returns whether they
    // changed anything.
    using ApplyChanges = std::function<bool(vyrcore::proplist::PropList& ioOnDisk)>;

    // Reads inFile into ioList (merged, not cleared first); a damaged file leaves in ioList what
    // the read produced. Every failure is absorbed into the report, which becomes LastRead.
    ReadReport Read(const vyrcore::filesupport::File& inFile, vyrcore::proplist::PropList& ioList);
    const ReadReport& LastRead() const { return mLastRead; }
    // Forgets the last read, as after the file was deleted.
    void Forget()
    {
        mLastRead = ReadReport();
        mSeen.reset();
    }

    // Creates inFile empty when nothing stands there. Raises the file error when it cannot.
    void MakeEmptyIfMissing(const vyrcore::filesupport::File& inFile);

    // Saves inFile (see the top of this file). With inMayMerge, the file is read again and,
    // where it reads whole, inApply merges the caller's changes into it; otherwise, or where it
    // does not read whole, inWhole is written. kSaved or kNothingToSave; failures raise.
    SaveResult Save(const vyrcore::filesupport::File& inFile, bool inMayMerge,
                    const ApplyChanges& inApply, const vyrcore::proplist::PropList& inWhole);

    // Where the bytes of a damaged inFile are kept: "<name>.bad" beside it.
    static vyrcore::filesupport::File DamagedCopyOf(const vyrcore::filesupport::File& inFile);

private:
    static vyrcore::filesupport::FileLock Lock(const vyrcore::filesupport::File& inFile);
    // Read, for the save: the file as it is now becomes LastRead.
    bool ReadAgain(const vyrcore::filesupport::File& inFile, vyrcore::proplist::PropList& outList);
    void KeepDamagedCopy(const vyrcore::filesupport::File& inFile) const;
    // Returns a descriptor of the file written (empty when it could not be opened).
    vyrcore::fileio::UniqueFD Write(const vyrcore::filesupport::File& inFile,
                                    const vyrcore::proplist::PropList& inList);

    // What the file held when a save last read it again or wrote it, and the file then at the
    // path, held open.
    struct Seen
    {
        vyrcore::filesupport::File file;
        vyrcore::fileio::UniqueFD fd;
        struct stat status;
        vyrcore::proplist::PropList list;
    };
    // Keeps inList as what inFile holds now, the file at its path held open; drops what was
    // kept when the file cannot be opened. Only while the file at the path is the one locked.
    void Remember(const vyrcore::filesupport::File& inFile, vyrcore::proplist::PropList&& inList);
    // The same with the file that a save wrote, opened before its rename: once it is renamed,
    // the lock (taken on the file it replaced) keeps no other process's save from replacing it
    // in turn, and what stands at the path may already be another's file.
    void Remember(const vyrcore::filesupport::File& inFile, vyrcore::proplist::PropList&& inList,
                  vyrcore::fileio::UniqueFD&& inFD);
    // What was kept for inFile when the file is still as it was then, moved out; else nothing.
    bool TakeSeen(const vyrcore::filesupport::File& inFile, vyrcore::proplist::PropList& outList);

    ReadReport mLastRead;
    std::optional<Seen> mSeen;
    // The file MakeEmptyIfMissing made, until the next save: its emptiness is no damage.
    vyrcore::filesupport::File mMadeEmpty;
};
} // namespace Orvo::foundation
