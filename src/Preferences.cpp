// The preference store: folder, file, current cloud user, loading, defaults, saving, and the
// start-up mirroring of the media-cache preference with the host back-end.
#include "Preferences.h"

#include <cerrno>
#include <climits>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>

#include "HT/HT.h"
#include "Kord/Kord.h"
#include "OrvoVersion.h"
#include "PreferencesSync.h"
#include "vyrcore/config.h"
#include "vyrcore/securestore.h"
#include "vyrcore/string.h"

namespace Orvo::foundation
{
using vyrcore::filesupport::Dir;
using vyrcore::filesupport::dir_exception;
using vyrcore::filesupport::File;
using vyrcore::filesupport::file_exception;
using vyrcore::filesupport::FileLock;

namespace
{
// ---- Names of files, folders and lists

const UTF16String kPrefsFileName(u"OrvoPrefs.xml");
const UTF16String kPresetsSubFolderName(u"Presets");
// Sub-lists and keys of window placement inside the "Orvo" list.
const UTF8String kMainWindowStateKey("MainWindowState");
const UTF8String kWindowPosKey("WindowPos");
const UTF8String kSettingsWindowPosKey("SettingsWindowPos");
const UTF8String kMetadataWindowPosKey("MetadataWindowPos");
const UTF8String kRectLeftKey("Left");
const UTF8String kRectTopKey("Top");
const UTF8String kRectRightKey("Right");
const UTF8String kRectBottomKey("Bottom");
const UTF16String kNuvoPrefsFileName(u"OrvoNuvoprefs");
const UTF8String kNuvoDataListKey("NuvoDataListKey");
const UTF8String kCurrentNuvoUserKey("CurrentNuvoUserKey");
const UTF8String kNuvoUserLastLoginKey("NuvoUserLastLoginKey");

// Appended to the application folder's name on a beta build.
const UTF16String kBetaFolderSuffix(u" (Beta)");
// Beside a preference file that failed to load, the copy of its bytes kept before a save
// replaces it.
const UTF16String kDamagedCopySuffix(u".bad");

// ---- Defaults filled in while loading

const bool kDefault_WarnOnRemove = true;
const bool kDefault_AppendPresetNameToFilename = false;
const bool kDefault_IncrementOutputFileName = true;
const bool kDefault_RemoveFileOnQuit = true;
const bool kDefault_UseOutputFileLocation = false;
const bool kDefault_CacheSideBySide = false;
const bool kDefault_KeyStartWhenIdle = false;
const double kDefault_IdleTime = 2.0;
const bool kDefault_KeyIncludeSourceXMP = true;
const std::uint32_t kDefault_KeyXMPExportOptions = 10;
const bool kDefault_playSoundOnComplete = false;
const bool kDefault_AutomateWatchFolderJobs = true;
const bool kDefault_DisplayElapsedQueueTime = false;
const bool kDefault_KeyWatchFolderWait = true;
const double kDefault_WatchFolderWaitTime = 2.0;
// Window rectangles a getter yields while none is stored.
struct WindowRect
{
    int left, top, right, bottom;
};
const WindowRect kDefault_WindowPos{100, 100, 909, 735};
const WindowRect kDefault_SettingsWindowPos{0, 0, 1151, 686};
// The bits of "XMPExportOptions" that switch metadata export on.
const std::uint32_t kXMPExportEnabledMask = 3;

// ---- The documents-folder trace

const char* const kUserDocumentsTraceChannel = "UserDocumentsDirectory";
const char* const kUserDocumentsTraceText =
    "Could not retrieve the the user documents folder. The application will make use the all "
    "user documents directory instead.\n";

// Whether the trace channel is on, asked again only when the trace configuration changed.
bool UserDocumentsTraceEnabled()
{
    static vyrcore::debug::CachedTraceEnabled sEnabled(kUserDocumentsTraceChannel, 0);
    return sEnabled.IsEnabled();
}

// Documents / company / application / version, each folder created when missing. A folder
// error stops the walk: the result is then the version folder if it had been named, else a
// folder value with an empty path.
Dir GetOrvoSystemPrefDirLocal(bool inMake)
{
    namespace config = vyrcore::config;
    namespace commondirs = vyrcore::filesupport::commondirs;

    const Dir userDocs = commondirs::UserDocumentsDir();
    if (userDocs == commondirs::AllUsersDocumentsDir() && UserDocumentsTraceEnabled())
        vyrcore::debug::Trace(0, kUserDocumentsTraceChannel, kUserDocumentsTraceText);

    const Dir companyDir(userDocs, config::GetCompanyName());
    Dir result;
    try
    {
        if (inMake && !companyDir.Exists())
            companyDir.Create();

        const bool brisk = Kord::IsRunningBrisk();
        UTF16String appName = config::GetApplicationName();
        if (!brisk)
        {
            appName = kOrvoApplicationName;
            if (config::IsBetaPrime())
                appName += kBetaFolderSuffix;
        }
        const Dir appDir(companyDir, appName);
        if (inMake && !appDir.Exists())
            appDir.Create();

        const UTF16String version =
            brisk ? config::GetClientInternalVersion() : config::GetSuiteClientVersion_NumberOnly();
        result = Dir(appDir, version);
        if (inMake && !result.Exists())
            result.Create();
    }
    catch (const dir_exception&)
    {
    }
    return result;
}

// A user name names a sub-folder of the preferences folder, so it must be exactly one plain
// folder name: never empty, ".", "..", never holding a separator or a NUL (which would end
// the path early), never with an unpaired surrogate (which has no file-system form of its
// own), never longer than a folder name may be (NAME_MAX bytes in its UTF-8 form, else every
// save into it fails). Everything else (blanks, dots and "@" inside, any letters) is a name
// like any other.
bool IsPlainFolderName(const UTF16String& inName)
{
    if (inName.empty() || inName == u"." || inName == u"..")
        return false;
    if (inName.find_first_of(u"/\0", 0, 2) != UTF16String::npos)
        return false;
    return vyrcore::string::IsValidUTF16(inName) &&
           vyrcore::string::UTF16ToUTF8(inName).size() <= NAME_MAX;
}

// The check with its report: a name that fails it is used as no user at all.
bool UsableUserName(const UTF16String& inName)
{
    const bool usable = IsPlainFolderName(inName);
    VYR_ASSERT_TEXT(usable, "IsPlainFolderName(userName)",
                    "the current user's name is not a plain folder name; using no user");
    return usable;
}

// A file directly in the preferences folder; an empty value while that folder is unknown, so
// that nothing is ever read or written relative to the working folder.
File PrefsFolderFile(const UTF16String& inName)
{
    const Dir prefsDir = CPreferences::GetSystemPrefsDir();
    if (prefsDir.IsEmpty())
        return File();
    return File(prefsDir, inName);
}

// Reads inKey as a T; only when that fails is inDefault written. Returns true when the
// default was written.
template <class Prefs, class T>
bool FillInPref(Prefs& ioPrefs, const UTF8String& inKey, const T& inDefault)
{
    T scratch{};
    if (ioPrefs.GetPref(inKey, scratch))
        return false;
    ioPrefs.SetPref(inKey, inDefault);
    return true;
}

// Makes sure every key this library depends on exists, in this order. A present key whose
// value is of another type is replaced by the default. The two time keys go with their
// switches: written (even over a present value) exactly when the switch was missing.
template <class Prefs> void FillInDefaults(Prefs& ioPrefs)
{
    FillInPref(ioPrefs, kPrefKey_WarnOnRemove, kDefault_WarnOnRemove);
    FillInPref(ioPrefs, kPrefKey_AppendPresetNameToFilename, kDefault_AppendPresetNameToFilename);
    FillInPref(ioPrefs, kPrefKey_IncrementOutputFilePath, kDefault_IncrementOutputFileName);
    FillInPref(ioPrefs, kPrefKey_RemoveOnExit, kDefault_RemoveFileOnQuit);
    FillInPref(ioPrefs, kPrefKey_UseOutputFilePath, kDefault_UseOutputFileLocation);
    FillInPref(ioPrefs, kPrefKey_CacheSideBySideKey, kDefault_CacheSideBySide);
    if (FillInPref(ioPrefs, kPrefKey_StartWhenIdle, kDefault_KeyStartWhenIdle))
        ioPrefs.SetPref(kPrefKey_IdleTime, kDefault_IdleTime);
    FillInPref(ioPrefs, kPrefKey_IncludeSourceXMP, kDefault_KeyIncludeSourceXMP);
    FillInPref(ioPrefs, kPrefKey_TopLevelThinningTemplateFilePath, kEmptyUTF16String);
    FillInPref(ioPrefs, kPrefKey_PantryThinningTemplateFilePath, kEmptyUTF16String);
    FillInPref(ioPrefs, kPrefKey_XMPExportOptions, static_cast<unsigned int>(kDefault_KeyXMPExportOptions));
    FillInPref(ioPrefs, kPrefKey_PrefKeyPlayChimeOnDoneEncode, kDefault_playSoundOnComplete);
    FillInPref(ioPrefs, kPrefKey_PrefAutomateWatchFolderJob, kDefault_AutomateWatchFolderJobs);
    FillInPref(ioPrefs, kPrefKey_PrefDisplayElapsedQueueTime, kDefault_DisplayElapsedQueueTime);
    if (FillInPref(ioPrefs, kPrefKey_WatchFolderWait, kDefault_KeyWatchFolderWait))
        ioPrefs.SetPref(kPrefKey_WatchFolderWaitTime, kDefault_WatchFolderWaitTime);
}

// The store's typed access over a bare list, so that the defaults can be filled into any list.
struct ListPrefs
{
    PropList& list;
    template <class T> bool GetPref(const UTF8String& inKey, T& outValue) const
    {
        return list.GetValue(inKey, outValue);
    }
    template <class T> bool SetPref(const UTF8String& inKey, const T& inValue)
    {
        return list.SetValue(inKey, inValue);
    }
};

// Keeps the bytes of inFile beside it, replacing an earlier copy: a second name for the file
// (a hard link), which costs nothing whatever its size and keeps the bytes when the save that
// follows renames the new file over the old name; a copy only where no link can be made.
// Raises file_exception when they cannot be kept.
void KeepDamagedCopy(const File& inFile)
{
    inFile.LinkOrCopyTo(CPreferences::GetDamagedCopyFile(inFile));
}
// What the last saves of the two files did; class-wide, so that they outlive the instance.
CPreferences::SaveOutcome sLastSaveOutcome;
CPreferences::SaveOutcome sLastNuvoSaveOutcome;

CPreferences::SaveOutcome Failed(const vyrcore::filesupport::filesystem_exception& inError,
                                 const File& inFile)
{
    return {CPreferences::SaveOutcome::Result::kFailed, inError.ErrorCode(),
            inError.Path().empty() ? inFile.FullPath() : inError.Path()};
}
} // namespace

CPreferences* CPreferences::mPrefObject = nullptr;
Dir CPreferences::sSystemPrefDir;
bool CPreferences::sReadOnly = false;

// ---- The instance

CPreferences* CPreferences::GetInstance()
{
    if (mPrefObject != nullptr)
        return mPrefObject;
    mPrefObject = new CPreferences();
    // Whether the current user's file exists was found out by the load just made.
    if (mPrefObject->mPrefsRead.outcome == ReadOutcome::kNoFile)
    {
        delete mPrefObject;
        mPrefObject = nullptr;
        mPrefObject = new CPreferences();
    }
    return mPrefObject;
}

void CPreferences::Initialize()
{
    GetInstance();
    LoadPrefs();
}

void CPreferences::Terminate()
{
    delete mPrefObject;
    mPrefObject = nullptr;
}

CPreferences::CPreferences()
{
    LoadNuvoSettings();
    LoadPropList();
}

CPreferences::~CPreferences()
{
    try
    {
        SaveCurrentPrefs();
    }
    catch (...)
    {
        // Destroying the store must not fail; the file keeps what it held.
    }
    mOrvoPropList = nullptr;
}

// ---- Where things lie

Dir CPreferences::GetSystemPrefsDir()
{
    if (!sSystemPrefDir.FullPath().empty())
        return sSystemPrefDir;
    // A folder found without being made is not kept: a later call out of read-only use must
    // still make it.
    if (sReadOnly)
        return GetOrvoSystemPrefDirLocal(false);
    sSystemPrefDir = GetOrvoSystemPrefDirLocal(true);
    return sSystemPrefDir;
}

PropList CPreferences::GetDefaultPrefs()
{
    PropList defaults;
    ListPrefs prefs{defaults};
    FillInDefaults(prefs);
    return defaults;
}

const std::vector<UTF8String>& CPreferences::GetKnownKeys()
{
    static const std::vector<UTF8String> sKeys = {
        kPrefKey_WarnOnRemove,
        kPrefKey_WarnWMInstalled,
        kPrefKey_AppendPresetNameToFilename,
        kPrefKey_IncrementOutputFilePath,
        kPrefKey_RemoveOnExit,
        kPrefKey_UseOutputFilePath,
        kPrefKey_BrightnessLevel2,
        kPrefKey_AppearanceCustomHighlights,
        kPrefKey_OutputFilePath,
        kPrefKey_ScratchDiskLocation,
        kPrefKey_DefaultPresetFolder,
        kPrefKey_DefaultWatchFolderPath,
        kPrefKey_LastFormatClassID,
        kPrefKey_LastFormatFileType,
        kPrefKey_PresetPreference,
        kPrefKey_WatchFolderLastFormatClassID,
        kPrefKey_WatchFolderLastFormatFileType,
        kPrefKey_WatchFolderLastPresetPref,
        kPrefKey_IngestPresetPreference,
        kPrefKey_DelayedStart,
        kPrefKey_StartWhenIdle,
        kPrefKey_IdleTime,
        kPrefKey_DisplayPreview,
        kPrefKey_SkipOfflineMediaSources,
        kPrefKey_DelayStartTime,
        kPrefKey_IndeterminateTimeBaseKey,
        kPrefKey_EmbedSrcXMPKey,
        kPrefKey_CacheSideBySideKey,
        kPrefKey_IncludeCaptionsOnImport,
        kPrefKey_AdvancedModeButtonState,
        kPrefKey_WidthHeightConstraint,
        kPrefKey_sSelectedTabID,
        kPrefKey_sSelectedPreviewTabID,
        kPrefKey_sEncoderFileType,
        kPrefKey_sEncoderClassID,
        kPrefKey_sOutputFileName,
        kPrefKey_sLastSelectedPresetType,
        kPrefKey_sLastSelectedPresetName,
        kPrefKey_IncludeSourceXMP,
        kPrefKey_XMPExportOptions,
        kPrefKey_TopLevelThinningTemplateFilePath,
        kPrefKey_PantryThinningTemplateFilePath,
        kPrefKey_PrefKeySectionsOpen,
        kPrefKey_PrefKeySectionsQueuePercentage,
        kPrefKey_PrefKeyPlayChimeOnDoneEncode,
        kPrefKey_PrefAutomateWatchFolderJob,
        kPrefKey_PrefDisplayElapsedQueueTime,
        kPrefKey_PrefCurrentShortcutSetMac,
        kPrefKey_PrefShortcutDialogRect,
        kPrefKey_PrefMetadataDialogRect,
        kPrefKey_PrefPresetSearchHistory,
        kPrefKey_PrefPresetSearchSaved,
        kPrefKey_PrefOpenEncodingPreview,
        kPrefKey_PrefEnableParallelEncoding,
        kPrefKey_PrefStopOnDecodeErrorsV2,
        kPrefKey_WatchFolderWait,
        kPrefKey_WatchFolderWaitTime,
        kPrefKey_WatchFolderWaitTimeText,
        kPrefKey_PrefEnableNativeSequenceRendering,
        kPrefKey_BatchSaveLocation,
        kPrefKey_WatchFolderInfoSaveLocation,
        kPrefKey_ExportPresetApplyToAll,
        kPrefKey_OuputFolderSaveLocation,
        kPrefKey_SyncPreferences,
        kPrefKey_SyncWorkspaces,
        kPrefKey_SyncKeyboardShortcuts,
        kPrefKey_SyncPresets,
        kPrefKey_SyncClearOnExit,
        kPrefKey_SyncPrompt,
    };
    return sKeys;
}

vyrcore::filesupport::File CPreferences::GetDamagedCopyFile(const vyrcore::filesupport::File& inFile)
{
    return File(inFile.FullPath() + kDamagedCopySuffix);
}

File CPreferences::GetNuvoSettingsFile()
{
    return PrefsFolderFile(kNuvoPrefsFileName);
}

bool CPreferences::IsUsableUserName(const UTF16String& inName)
{
    return IsPlainFolderName(inName);
}

void CPreferences::SetReadOnly(bool inReadOnly)
{
    sReadOnly = inReadOnly;
}

File CPreferences::GetPrefsFile(const UTF16String& inUserName)
{
    const Dir prefsDir = GetSystemPrefsDir();
    if (prefsDir.IsEmpty())
        return File();
    if (inUserName.empty() || !UsableUserName(inUserName))
        return File(prefsDir, kPrefsFileName);
    return File(Dir(prefsDir, inUserName), kPrefsFileName);
}

UTF16String CPreferences::GetPresetsSubFolderName()
{
    return kPresetsSubFolderName;
}

// ---- Loading and saving

CPreferences::ReadReport CPreferences::ReadPrefsFile(const File& inFile, PropList& ioList)
{
    ReadReport report{ReadOutcome::kNoFile, inFile, 0, false};
    if (inFile.FullPath().empty())
        return report;
    // One attempt to read instead of a look first: a file that is not there fails to open
    // before the list is touched, and the system is asked once instead of twice.
    try
    {
        vyrcore::proplist::utils::LoadPropList(inFile.FullPath(), ioList, false);
        report.outcome = ReadOutcome::kRead;
        return report;
    }
    catch (const vyrcore::filesupport::filesystem_exception& e)
    {
        report.error = e.ErrorCode();
        if (vyrcore::filesupport::NoFileThere(e.ErrorCode()))
            return report;
    }
    catch (...)
    {
    }
    // What the read produced stays in the list.
    report.outcome = ReadOutcome::kDamaged;
    return report;
}

void CPreferences::NoteRead(const ReadReport& inReport)
{
    mPrefsRead = inReport;
}

CPreferences::ReadReport CPreferences::GetPrefsReadReport() const
{
    ReadReport report = mPrefsRead;
    report.damagedCopyAtNextSave = report.outcome == ReadOutcome::kDamaged && !sReadOnly;
    return report;
}

CPreferences::ReadReport CPreferences::GetNuvoReadReport() const
{
    ReadReport report = mNuvoRead;
    report.damagedCopyAtNextSave = report.outcome == ReadOutcome::kDamaged && !sReadOnly;
    return report;
}

PropList CPreferences::GetFiledPrefs() const
{
    return mFiledOrvoPropList;
}

CPreferences::SaveOutcome CPreferences::GetLastSaveOutcome()
{
    return sLastSaveOutcome;
}

CPreferences::SaveOutcome CPreferences::GetLastNuvoSaveOutcome()
{
    return sLastNuvoSaveOutcome;
}

bool CPreferences::RemovePref(const UTF8String& inKey)
{
    VYR_ASSERT_TEXT(mOrvoPropList != nullptr, "mOrvoPropList", "");
    if (mOrvoPropList == nullptr)
        return false;
    return mOrvoPropList->Remove(inKey);
}

void CPreferences::SavePrefsFile(const File& inFile, const PropList& inList)
{
    if (inFile.FullPath().empty())
        throw file_exception(inFile.FullPath(), "the preferences folder is not known");
    const bool damaged = mPrefsRead.outcome == ReadOutcome::kDamaged && mPrefsRead.file == inFile;
    if (damaged && inFile.Exists())
        KeepDamagedCopy(inFile);
    vyrcore::proplist::utils::SavePropList(inFile.FullPath(), inList);
    // The file now holds a whole list, whatever its last read gave.
    if (mPrefsRead.file == inFile)
        mPrefsRead = ReadReport{ReadOutcome::kRead, inFile, 0, false};
}

void CPreferences::LoadPropList()
{
    // A missing file leaves the root list as it is: empty in a new instance, the previous
    // user's preferences right after a change of user.
    PropList loaded;
    const File file = GetPrefsFile(GetCurrentUser());
    NoteRead(ReadPrefsFile(file, loaded));
    const bool found = mPrefsRead.outcome != ReadOutcome::kNoFile;
    // Preferences carried over from another user's file are no snapshot of this user's: the
    // first save writes them whole.
    const bool carriedOver = !found && !(mSnapshotFile == file) && !mRootPropList.IsEmpty();
    if (found)
        mRootPropList = std::move(loaded);
    mOrvoPropList = mRootPropList.GetOrCreateSubList(kOrvoPrefsListKey);
    mFiledOrvoPropList = *mOrvoPropList;
    FillInDefaults(*this);
    // Taken after the defaults, so that filling them in does not by itself cause a save.
    mSavedOrvoPropList = *mOrvoPropList;
    mSnapshotFile = carriedOver ? File() : file;
}

PropList* CPreferences::ReadOrvoProps(PropList& ioProps)
{
    const File file = GetPrefsFile(GetCurrentUser());
    NoteRead(ReadPrefsFile(file, ioProps));
    return ioProps.GetOrCreateSubList(kOrvoPrefsListKey);
}

void CPreferences::WriteAllProps(const PropList& inProps)
{
    sLastSaveOutcome = SaveOutcome();
    if (sReadOnly)
        return;
    const File file = GetPrefsFile(GetCurrentUser());
    // Stays so should an error other than the file's or folder's pass to the caller.
    sLastSaveOutcome = {SaveOutcome::Result::kFailed, 0, file.FullPath()};
    try
    {
        // Under the lock, so that a merging save in another process does not write over it.
        const FileLock lock(file);
        SavePrefsFile(file, inProps);
        sLastSaveOutcome.result = SaveOutcome::Result::kSaved;
    }
    catch (const vyrcore::filesupport::filesystem_exception& e)
    {
        sLastSaveOutcome = Failed(e, file);
    }
}

std::optional<PropList> CPreferences::MergedWithPrefsFile(const File& inFile, bool& outUnchanged)
{
    outUnchanged = false;
    if (!(mSnapshotFile == inFile))
        return std::nullopt;
    PropList onDisk;
    // Noted, so that a file found damaged now is kept before the save replaces it.
    NoteRead(ReadPrefsFile(inFile, onDisk));
    if (mPrefsRead.outcome != ReadOutcome::kRead)
        return std::nullopt;
    // The merge touches only the "Orvo" list; a file without one gets one.
    const PropList* filed = onDisk.GetSubList(kOrvoPrefsListKey);
    const std::optional<PropList> before =
        filed != nullptr ? std::optional<PropList>(*filed) : std::nullopt;
    PropList* orvo = onDisk.GetOrCreateSubList(kOrvoPrefsListKey);
    // The defaults filled in while loading go only where the file still holds what it held
    // then: a value that another process saved meanwhile is a real one and stays.
    orvo->ApplyChanges(mFiledOrvoPropList, mSavedOrvoPropList, PropList::OnConflict::kKeepThis);
    // What this process set or removed wins: the last save of a key decides its value.
    orvo->ApplyChanges(mSavedOrvoPropList, *mOrvoPropList, PropList::OnConflict::kTakeChanged);
    outUnchanged = before && *before == *orvo;
    return onDisk;
}

void CPreferences::SaveCurrentPrefs()
{
    // A read-only store moves no credential either: the secure store is written only by a save
    // that may also write the file.
    sLastSaveOutcome = SaveOutcome();
    if (mOrvoPropList == nullptr || sReadOnly)
        return;
    MoveCredentialsToSecureStore();
    // Nothing changed since the last load or save: the disk is not touched at all.
    if (*mOrvoPropList == mSavedOrvoPropList)
        return;
    const File file = GetPrefsFile(GetCurrentUser());
    // Stays so should an error other than the file's or folder's pass to the caller.
    sLastSaveOutcome = {SaveOutcome::Result::kFailed, 0, file.FullPath()};
    try
    {
        // From reading the file again to renaming the new one over it, no other process saves.
        const FileLock lock(file);
        bool unchanged = false;
        const std::optional<PropList> merged = MergedWithPrefsFile(file, unchanged);
        // Where the file holds this process's changes already, writing it again would change
        // nothing but its identity.
        if (!unchanged)
            SavePrefsFile(file, merged ? *merged : mRootPropList);
        mSavedOrvoPropList = *mOrvoPropList;
        mFiledOrvoPropList = mSavedOrvoPropList;
        mSnapshotFile = file;
        sLastSaveOutcome = unchanged ? SaveOutcome()
                                     : SaveOutcome{SaveOutcome::Result::kSaved, 0, file.FullPath()};
    }
    catch (const vyrcore::filesupport::filesystem_exception& e)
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
    mSavedOrvoPropList.Clear();
    mFiledOrvoPropList.Clear();
    NoteRead(ReadReport());
    return 0;
}

// ---- The current cloud user

void CPreferences::LoadNuvoSettings()
{
    if (!mNuvoPropList.IsEmpty())
        return;
    // Unreadable settings give no current user, and the file is kept before it is replaced.
    mNuvoRead = ReadPrefsFile(PrefsFolderFile(kNuvoPrefsFileName), mNuvoPropList);
    mSavedNuvoPropList = mNuvoPropList;
}

void CPreferences::SaveNuvoSettings()
{
    sLastNuvoSaveOutcome = SaveOutcome();
    if (sReadOnly)
        return;
    VYR_ASSERT_TEXT(sSystemPrefDir.Exists(), "sSystemPrefDir.Exists()", "");
    const File file = PrefsFolderFile(kNuvoPrefsFileName);
    sLastNuvoSaveOutcome = {SaveOutcome::Result::kFailed, 0, file.FullPath()};
    if (!file.Exists())
    {
        try
        {
            file.Create(false);
        }
        catch (const vyrcore::filesupport::filesystem_exception& e)
        {
            sLastNuvoSaveOutcome = Failed(e, file);
        }
        catch (...)
        {
        }
    }
    if (!file.Exists())
        return;
    try
    {
        // As for the preference file: what other processes saved since these settings were
        // loaded stays, except the entries this process changed. An unreadable file (an empty
        // one just made above included) has nothing to merge with and is written whole, a
        // damaged one kept first.
        const FileLock lock(file);
        PropList onDisk;
        const bool merging = ReadPrefsFile(file, onDisk).outcome == ReadOutcome::kRead;
        bool unchanged = false;
        if (merging)
        {
            const PropList before = onDisk;
            onDisk.ApplyChanges(mSavedNuvoPropList, mNuvoPropList,
                                PropList::OnConflict::kTakeChanged);
            unchanged = onDisk == before;
        }
        else if (mNuvoRead.outcome == ReadOutcome::kDamaged)
            KeepDamagedCopy(file);
        if (!unchanged)
            vyrcore::proplist::utils::SavePropList(file.FullPath(),
                                                   merging ? onDisk : mNuvoPropList);
        mNuvoRead = ReadReport{ReadOutcome::kRead, file, 0, false};
        mSavedNuvoPropList = mNuvoPropList;
        sLastNuvoSaveOutcome = unchanged ? SaveOutcome()
                                         : SaveOutcome{SaveOutcome::Result::kSaved, 0, file.FullPath()};
    }
    catch (const vyrcore::filesupport::filesystem_exception& e)
    {
        // The settings file keeps its old content.
        sLastNuvoSaveOutcome = Failed(e, file);
    }
    catch (...)
    {
    }
}

void CPreferences::SetCurrentUser(const UTF16String& inUser, const UTF16String& inLastLogin)
{
    PropList* data = mNuvoPropList.GetOrCreateSubList(kNuvoDataListKey);
    // A text the settings file cannot carry must not leave the previous user current.
    if (!data->SetValue(kCurrentNuvoUserKey, inUser))
        data->Remove(kCurrentNuvoUserKey);
    if (!data->SetValue(kNuvoUserLastLoginKey, inLastLogin))
        data->Remove(kNuvoUserLastLoginKey);
    SaveNuvoSettings();
    LoadPropList();
}

void CPreferences::GetCurrentUser(UTF16String& outUser, UTF16String& outLastLogin) const
{
    const PropList* data = mNuvoPropList.GetSubList(kNuvoDataListKey);
    if (data == nullptr)
        return;
    UTF16String user;
    if (data->GetValue(kCurrentNuvoUserKey, user) && (user.empty() || UsableUserName(user)))
        outUser = user;
    data->GetValue(kNuvoUserLastLoginKey, outLastLogin);
}

UTF16String CPreferences::GetCurrentUser() const
{
    const PropList* data = mNuvoPropList.GetSubList(kNuvoDataListKey);
    UTF16String user;
    if (data == nullptr || !data->GetValue(kCurrentNuvoUserKey, user))
        return UTF16String();
    if (!user.empty() && !UsableUserName(user))
        return UTF16String();
    return user;
}

// ---- Credentials

namespace
{
using vyrcore::securestore::Answer;
using vyrcore::securestore::EntryKey;

EntryKey CredentialKey(const UTF16String& inUser, const UTF8String& inName)
{
    return EntryKey{kCredentialServiceName, inUser, inName};
}

// What the user sees of the entry in the system's key manager: the application, the
// credential, and whose it is.
UTF16String CredentialLabel(const UTF16String& inUser, const UTF8String& inName)
{
    UTF16String label = kOrvoApplicationName + u": " + vyrcore::string::UTF8ToUTF16(inName);
    if (!inUser.empty())
        label += u" (" + inUser + u")";
    return label;
}

Answer StoreCredential(const UTF16String& inUser, const UTF8String& inName,
                       const UTF16String& inValue)
{
    return vyrcore::securestore::GetSecureStore().Store(CredentialKey(inUser, inName), inValue,
                                                        CredentialLabel(inUser, inName));
}
} // namespace

void CPreferences::DeclareCredentialName(const UTF8String& inName)
{
    mCredentialNames.push_back(inName);
}

bool CPreferences::GetCredential(const UTF8String& inName, UTF16String& outValue)
{
    const UTF16String user = GetCurrentUser();
    if (vyrcore::securestore::GetSecureStore().Lookup(CredentialKey(user, inName), outValue) ==
        Answer::kDone)
        return true;

    // A value that an earlier version kept in the preference file.
    PropList scratch;
    const PropList* fileOrvo = ReadOrvoProps(scratch);
    UTF16String value;
    const vyrcore::securestore::ScopedWipe wipeValue(value);
    if (!fileOrvo->GetValue(inName, value))
        return false;
    if (StoreCredential(user, inName, value) == Answer::kDone && mOrvoPropList != nullptr)
        mOrvoPropList->Remove(inName);
    outValue.swap(value);
    return true;
}

bool CPreferences::SetCredential(const UTF8String& inName, const UTF16String& inValue)
{
    const bool stored = StoreCredential(GetCurrentUser(), inName, inValue) == Answer::kDone;
    // No plain copy is kept, whether or not the secure store took the new value.
    if (mOrvoPropList != nullptr)
        mOrvoPropList->Remove(inName);
    return stored;
}

void CPreferences::MoveCredentialsToSecureStore()
{
    const UTF16String user = GetCurrentUser();
    for (const UTF8String& name : mCredentialNames)
    {
        UTF16String value;
        const vyrcore::securestore::ScopedWipe wipeValue(value);
        if (!mOrvoPropList->GetValue(name, value))
            continue;
        // An entry already in the secure store wins over the older plain value.
        Answer answer = vyrcore::securestore::GetSecureStore().Contains(CredentialKey(user, name));
        if (answer == Answer::kNotFound)
            answer = StoreCredential(user, name, value);
        if (answer == Answer::kDone)
            mOrvoPropList->Remove(name);
    }
}

// ---- Mirroring with the host back-end

void LoadPrefs()
{
    const HT::IHearthRef hearth = HT::GetHearth();
    const HT::IPropertiesRef properties(hearth);
    // Pending changes of other parts of the back-end must be visible to the read below.
    properties->Synchronize();

    HT::SerializeableValue<bool> value(false);
    if (!properties->GetValue(HT::kPrefsMediaCacheFilesSideBySide, value))
    {
        bool stored = false;
        CPreferences::GetInstance()->GetPref(kPrefKey_CacheSideBySideKey, stored);
        value = stored;
        properties->SetValue<bool>(HT::kPrefsMediaCacheFilesSideBySide, value, 1, false);
    }
    CPreferences::GetInstance()->SetPref<bool>(kPrefKey_CacheSideBySideKey, value);
}

// ---- Window placement and the main window's layout

namespace
{
void PutRect(const WindowRect& inRect, int& outLeft, int& outTop, int& outRight, int& outBottom)
{
    outLeft = inRect.left;
    outTop = inRect.top;
    outRight = inRect.right;
    outBottom = inRect.bottom;
}
} // namespace

PropList* CPreferences::FindOrvoPropList(bool inCreate)
{
    if (mOrvoPropList == nullptr)
        mOrvoPropList = inCreate ? mRootPropList.GetOrCreateSubList(kOrvoPrefsListKey)
                                 : mRootPropList.GetSubList(kOrvoPrefsListKey);
    return mOrvoPropList;
}

bool CPreferences::GetWindowPosIntern(const UTF8String& inName, int& outLeft, int& outTop,
                                      int& outRight, int& outBottom)
{
    const PropList* orvo = FindOrvoPropList(false);
    const PropList* rect = orvo != nullptr ? orvo->GetSubList(inName) : nullptr;
    if (rect == nullptr)
        return false;
    rect->GetValue(kRectLeftKey, outLeft);
    rect->GetValue(kRectTopKey, outTop);
    rect->GetValue(kRectRightKey, outRight);
    rect->GetValue(kRectBottomKey, outBottom);
    return true;
}

bool CPreferences::SetWindowPosIntern(const UTF8String& inName, int inLeft, int inTop, int inRight,
                                      int inBottom)
{
    PropList* rect = FindOrvoPropList(true)->GetOrCreateSubList(inName);
    rect->SetValue(kRectLeftKey, inLeft);
    rect->SetValue(kRectTopKey, inTop);
    rect->SetValue(kRectRightKey, inRight);
    rect->SetValue(kRectBottomKey, inBottom);
    return true;
}

bool CPreferences::GetWindowPos(int& outLeft, int& outTop, int& outRight, int& outBottom)
{
    PutRect(kDefault_WindowPos, outLeft, outTop, outRight, outBottom);
    return GetWindowPosIntern(kWindowPosKey, outLeft, outTop, outRight, outBottom);
}

bool CPreferences::GetSettingsWindowPos(int& outLeft, int& outTop, int& outRight, int& outBottom)
{
    PutRect(kDefault_SettingsWindowPos, outLeft, outTop, outRight, outBottom);
    return GetWindowPosIntern(kSettingsWindowPosKey, outLeft, outTop, outRight, outBottom);
}

bool CPreferences::GetMetadataWindowPos(int& outLeft, int& outTop, int& outRight, int& outBottom)
{
    return GetWindowPosIntern(kMetadataWindowPosKey, outLeft, outTop, outRight, outBottom);
}

bool CPreferences::SetWindowPos(int inLeft, int inTop, int inRight, int inBottom)
{
    return SetWindowPosIntern(kWindowPosKey, inLeft, inTop, inRight, inBottom);
}

bool CPreferences::SetSettingsWindowPos(int inLeft, int inTop, int inRight, int inBottom)
{
    return SetWindowPosIntern(kSettingsWindowPosKey, inLeft, inTop, inRight, inBottom);
}

bool CPreferences::SetMetadataWindowPos(int inLeft, int inTop, int inRight, int inBottom)
{
    return SetWindowPosIntern(kMetadataWindowPosKey, inLeft, inTop, inRight, inBottom);
}

bool CPreferences::SetMainWindowState(const vyrworkspace::workspace::TopLevelWindow& inWindow)
{
    PropList* state = FindOrvoPropList(true)->GetOrCreateSubList(kMainWindowStateKey);
    vyrworkspace::workspace::OS_TopLevelWindow::SaveWindowStateData(inWindow, *state);
    return true;
}

bool CPreferences::GetMainWindowState(vyrworkspace::workspace::TopLevelWindow& ioWindow)
{
    const PropList* orvo = FindOrvoPropList(false);
    const PropList* state = orvo != nullptr ? orvo->GetSubList(kMainWindowStateKey) : nullptr;
    if (state == nullptr)
        return false;
    return vyrworkspace::workspace::OS_TopLevelWindow::RestoreWindowStateData(ioWindow, *state);
}

// ---- Preferences shared with the host back-end

namespace
{
void SetCaptioningProperty(bool inInclude)
{
    const HT::IPropertiesRef properties(HT::GetHearth());
    properties->SetValue<bool>(HT::kPrefsCaptioningEnableScanningOnImport, inInclude, 1, false);
}
} // namespace

bool CPreferences::GetIncludeCaptionsOnImport()
{
    bool value = true;
    if (GetPref(kPrefKey_IncludeCaptionsOnImport, value))
        return value;
    // Never set: the back-end is told the default on every call, since nothing records that
    // it has been told.
    SetCaptioningProperty(value);
    return value;
}

void CPreferences::SetIncludeCaptionsOnImport(bool inInclude)
{
    SetCaptioningProperty(inInclude);
    SetPref(kPrefKey_IncludeCaptionsOnImport, inInclude);
}

void CPreferences::SetCurrentProjectPath(const UTF16String& inPath)
{
    const HT::IHearthRef hearth = HT::GetHearth();
    hearth->GetPreferences()->SetCurrentProjectPath(inPath);
}

bool CPreferences::IsXMPExportDisabled()
{
    // A value that cannot be read (missing, mistyped, negative) leaves the default.
    std::uint32_t options = kDefault_KeyXMPExportOptions;
    GetInstance()->GetPref(kPrefKey_XMPExportOptions, options);
    return (options & kXMPExportEnabledMask) == 0;
}
} // namespace Orvo::foundation
