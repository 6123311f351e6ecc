// Loading and saving the store's two files: the current user's preference file and the
// cloud-account settings. Each is a MergingPropListFile, so that a save writes only this
// process's changes into what the file holds at that moment; what the saves and reads did is
// kept for GetLastSaveOutcome, GetLastNuvoSaveOutcome and the read reports.
#include "Preferences.h"

#include <utility>

#include "PreferencesState.h"

namespace Orvo::foundation
{
using vyrcore::filesupport::Dir;
using vyrcore::filesupport::File;
using vyrcore::filesupport::filesystem_exception;
using SaveResult = CPreferences::SaveOutcome::Result;

namespace
{
// What the last saves of the two files did; class-wide, so that they outlive the instance.
CPreferences::SaveOutcome sLastSaveOutcome;
CPreferences::SaveOutcome sLastNuvoSaveOutcome;

CPreferences::SaveOutcome Failed(const filesystem_exception& inError, const File& inFile)
{
    return {SaveResult::kFailed, inError.ErrorCode(),
            inError.Path().empty() ? inFile.FullPath() : inError.Path()};
}

CPreferences::SaveOutcome Done(SaveResult inResult, const File& inFile)
{
    if (inResult == SaveResult::kNothingToSave)
        return {};
    return {inResult, 0, inFile.FullPath()};
}

// The report as a caller sees it: whether a save would keep a damaged file's bytes.
CPreferences::ReadReport Reported(CPreferences::ReadReport inReport, bool inReadOnly)
{
    inReport.damagedCopyAtNextSave =
        inReport.outcome == CPreferences::ReadOutcome::kDamaged && !inReadOnly;
    return inReport;
}
} // namespace

// ---- What the reads and saves did

CPreferences::ReadReport CPreferences::GetPrefsReadReport() const
{
    return Reported(mState->prefsFile.LastRead(), sReadOnly);
}

CPreferences::ReadReport CPreferences::GetNuvoReadReport() const
{
    return Reported(mState->nuvoFile.LastRead(), sReadOnly);
}

PropList CPreferences::GetFiledPrefs() const
{
    PropList filed = mSavedOrvoPropList;
    if (mState->filedTableEntries)
        for (const auto& key : GetKnownKeys())
            filed.CopyEntry(key, *mState->filedTableEntries);
    return filed;
}

CPreferences::SaveOutcome CPreferences::GetLastSaveOutcome()
{
    return sLastSaveOutcome;
}

CPreferences::SaveOutcome CPreferences::GetLastNuvoSaveOutcome()
{
    return sLastNuvoSaveOutcome;
}

// ---- The preference file

void CPreferences::LoadPropList()
{
    // A missing file leaves the root list as it is: empty in a new instance, the previous
    // user's preferences right after a change of user.
    PropList loaded;
    const File file = GetPrefsFile(GetCurrentUser());
    const bool found = mState->prefsFile.Read(file, loaded).outcome != ReadOutcome::kNoFile;
    // Preferences carried over from another user's file are no snapshot of this user's: the
    // first save writes them whole.
    const bool carriedOver =
        !found && !(mState->snapshotFile == file) && !mRootPropList.IsEmpty();
    if (found)
        mRootPropList = std::move(loaded);
    mOrvoPropList = mRootPropList.GetOrCreateSubList(kOrvoPrefsListKey);
    PropList filed = store::TableEntries(*mOrvoPropList);
    store::FillInDefaults(*this);
    // Taken after the defaults, so that filling them in does not by itself cause a save. The
    // snapshot it replaces is compared no more.
    WipeCredentials(mSavedOrvoPropList);
    mSavedOrvoPropList = *mOrvoPropList;
    if (filed == store::TableEntries(mSavedOrvoPropList))
        mState->filedTableEntries.reset();
    else
        mState->filedTableEntries = std::move(filed);
    mState->snapshotFile = carriedOver ? File() : file;
}

PropList* CPreferences::ReadOrvoProps(PropList& ioProps)
{
    mState->prefsFile.Read(GetPrefsFile(GetCurrentUser()), ioProps);
    return ioProps.GetOrCreateSubList(kOrvoPrefsListKey);
}

bool CPreferences::RemovePref(const UTF8String& inKey)
{
    VYR_ASSERT_TEXT(mOrvoPropList != nullptr, "mOrvoPropList", "");
    if (mOrvoPropList == nullptr)
        return false;
    return mOrvoPropList->Remove(inKey);
}

// The last writer wins: WriteAllProps replaces the file whole and merges nothing, as its
// contract says; only the lock keeps it from interleaving with a merging save.
void CPreferences::WriteAllProps(const PropList& inProps)
{
    sLastSaveOutcome = SaveOutcome();
    if (sReadOnly)
        return;
    const File file = GetPrefsFile(GetCurrentUser());
    // Stays so should an error other than the file's or folder's pass to the caller.
    sLastSaveOutcome = {SaveResult::kFailed, 0, file.FullPath()};
    try
    {
        sLastSaveOutcome = Done(mState->prefsFile.Save(file, false, {}, inProps), file);
    }
    catch (const filesystem_exception& e)
    {
        sLastSaveOutcome = Failed(e, file);
    }
}

void CPreferences::SaveCurrentPrefs()
{
    sLastSaveOutcome = SaveOutcome();
    // A read-only store moves no credential either: the secure store is written only by a save
    // that may also write the file.
    if (mOrvoPropList == nullptr || sReadOnly)
        return;
    MoveCredentialsToSecureStore();
    // Nothing changed since the last load or save: the disk is not touched at all.
    if (*mOrvoPropList == mSavedOrvoPropList)
        return;
    const File file = GetPrefsFile(GetCurrentUser());
    // Stays so should an error other than the file's or folder's pass to the caller.
    sLastSaveOutcome = {SaveResult::kFailed, 0, file.FullPath()};

    // What this process changed in the "Orvo" list since its snapshot, applied to the file as it
    // is now (each entry set or removed; a sub-list is one entry), so that what other processes
    // saved meanwhile stays. The file has nothing to merge with where it is not the file the
    // snapshot came from: the whole list in memory is written then.
    const auto applyChanges = [this](PropList& ioOnDisk)
    {
        const bool hadOrvo = ioOnDisk.GetSubList(kOrvoPrefsListKey) != nullptr;
        PropList* orvo = ioOnDisk.GetOrCreateSubList(kOrvoPrefsListKey);
        const std::optional<PropList>& filed = mState->filedTableEntries;
        // Two passes may undo each other on a key, so with the defaults' pass the lists are
        // compared whole; a single pass tells by itself whether it changed anything.
        std::optional<PropList> before = filed ? std::optional<PropList>(*orvo) : std::nullopt;
        // The defaults filled in while loading go only where the file still holds what it held
        // then: a value that another process saved meanwhile is a real one and stays.
        if (filed)
            orvo->ApplyChanges(*filed, store::TableEntries(mSavedOrvoPropList),
                               PropList::OnConflict::kKeepThis);
        // What this process set or removed wins: the last save of a key decides its value.
        const bool changed = orvo->ApplyChanges(mSavedOrvoPropList, *mOrvoPropList,
                                                PropList::OnConflict::kTakeChanged);
        const bool anyChange = !hadOrvo || (before ? !(*orvo == *before) : changed);
        if (before)
            WipeCredentials(*before);
        return anyChange;
    };
    try
    {
        const bool mayMerge = mState->snapshotFile == file;
        const SaveResult result =
            mState->prefsFile.Save(file, mayMerge, applyChanges, mRootPropList);
        // The save compared with the old snapshot for the last time.
        WipeCredentials(mSavedOrvoPropList);
        mSavedOrvoPropList = *mOrvoPropList;
        mState->filedTableEntries.reset();
        mState->snapshotFile = file;
        sLastSaveOutcome = Done(result, file);
    }
    catch (const filesystem_exception& e)
    {
        // The old file stays as it was and the snapshot is unchanged: the next save retries.
        sLastSaveOutcome = Failed(e, file);
    }
}

int CPreferences::ClearPreferences()
{
    if (sReadOnly)
        return -1;
    // The folder is deleted with everything in it, so it must be this store's own folder and
    // nothing else, for example not a documents folder that a mis-set configuration names.
    const Dir prefDir = Dir::PrefDir();
    const bool ownFolder = !sSystemPrefDir.IsEmpty() && prefDir == sSystemPrefDir;
    VYR_ASSERT_TEXT(ownFolder, "Dir::PrefDir() == sSystemPrefDir",
                    "the core library's preferences folder is not the store's; nothing is cleared");
    if (!ownFolder)
        return -1;

    mOrvoPropList = nullptr;
    mRootPropList.Clear();
    prefDir.Delete();
    WipeCredentials(mSavedOrvoPropList);
    mSavedOrvoPropList.Clear();
    mState->filedTableEntries.reset();
    mState->prefsFile.Forget();
    return 0;
}

// ---- The cloud-account settings

void CPreferences::LoadNuvoSettings()
{
    if (!mNuvoPropList.IsEmpty())
        return;
    // Unreadable settings give no current user, and the file is kept before it is replaced.
    mState->nuvoFile.Read(GetNuvoSettingsFile(), mNuvoPropList);
    mState->savedNuvoPropList = mNuvoPropList;
}

void CPreferences::SaveNuvoSettings()
{
    sLastNuvoSaveOutcome = SaveOutcome();
    if (sReadOnly)
        return;
    VYR_ASSERT_TEXT(sSystemPrefDir.Exists(), "sSystemPrefDir.Exists()", "");
    const File file = GetNuvoSettingsFile();
    sLastNuvoSaveOutcome = {SaveResult::kFailed, 0, file.FullPath()};

    // As for the preference file: what other processes saved since these settings were loaded
    // stays, except the entries this process changed. An unreadable file (an empty one just
    // made below included) has nothing to merge with and is written whole.
    const auto applyChanges = [this](PropList& ioOnDisk)
    {
        return ioOnDisk.ApplyChanges(mState->savedNuvoPropList, mNuvoPropList,
                                     PropList::OnConflict::kTakeChanged);
    };
    try
    {
        // The file is made first where it is missing, so that a folder in which it cannot be
        // made leaves everything as it was.
        mState->nuvoFile.MakeEmptyIfMissing(file);
        if (!file.Exists())
            return;
        const SaveResult result = mState->nuvoFile.Save(file, true, applyChanges, mNuvoPropList);
        mState->savedNuvoPropList = mNuvoPropList;
        sLastNuvoSaveOutcome = Done(result, file);
    }
    catch (const filesystem_exception& e)
    {
        // The settings file keeps its old content.
        sLastNuvoSaveOutcome = Failed(e, file);
    }
    catch (...)
    {
    }
}
} // namespace Orvo::foundation
