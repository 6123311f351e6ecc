// The preference store: the current user's preferences, their file, and typed access.
//
// CPreferences is one process-wide instance (GetInstance creates it, Terminate destroys it)
// that holds the current user's preference file "OrvoPrefs.xml" in memory as a property
// list. Every preference of this library lives in the root sub-list "Orvo"; whatever else the
// root holds is kept and written back unchanged.
//
// Where things lie: the preferences folder is computed once per process (GetSystemPrefsDir).
// The cloud-account settings "OrvoNuvoprefs" in that folder name the current user; that
// user's preference file is "OrvoPrefs.xml" in the sub-folder of the user's name, or directly
// in the preferences folder while no user is known. A user name that is not one plain folder
// name (".", "..", a name holding "/" or a NUL) is treated as no user: the store never reads
// or writes outside the preferences folder.
//
// What is promised:
// - Loading fills in the library's defaults; loading alone never causes a save.
// - SetPref changes memory only. SaveCurrentPrefs (also run when the instance is destroyed)
//   writes the file only when the "Orvo" list differs from what was last loaded or saved, so a
//   shut-down without changes does not touch the disk. Writing is atomic: a failed save leaves
//   the old file as it was, and the next save tries again.
// - Several processes may share one preference file (the application, the tool, a second
//   instance). A save takes an advisory lock on the file, reads it again and writes it with
//   only this process's own changes applied (each entry of "Orvo" it set or removed since its
//   last load or save), so that what the others saved meanwhile is kept; the last save of an
//   entry decides its value. Where the file is missing or damaged, or the list in memory was
//   carried over from another user, the whole list is written. Loads take no lock, and the
//   list in memory is not refreshed by a save: other processes' values appear at the next load.
// - A preference file that fails to load is kept: before a save replaces it, it gets the
//   copy of its bytes under the name "OrvoPrefs.xml.bad" beside it (for the user alone, 0600,
//   since the file may hold credentials not yet moved; one such file, the latest).
// - File and folder errors of reading and saving are absorbed; only ClearPreferences lets a
//   failure to delete the folder reach its caller.
//
// Threads: no operation takes a lock. Use the instance from one thread at a time, normally
// the application's main thread.
#pragma once

#include <memory>
#include <vector>

#include "OrvoFoundationExport.h"
#include "PreferenceKeys.h"
#include "vyrcore/Types.h"
#include "vyrcore/debug.h"
#include "vyrcore/filesupport.h"
#include "vyrcore/proplist.h"
#include "vyrworkspace/workspace.h"

namespace Orvo::foundation
{
using vyrcore::UTF16String;
using vyrcore::UTF8String;
using vyrcore::proplist::PropList;

// The process-wide preference store (see the top of this file).
class ORVO_API CPreferences
{
public:
    // ---- What reading and saving the files gave
    //
    // The store absorbs file and folder errors (see the top of the file); these reports tell
    // a caller that must know (an inspection tool, a diagnostic) what happened.

    // What reading a preference file (or the cloud-account settings) gave. Whether a path
    // holds no file to read is decided by vyrcore::filesupport::NoFileThere.
    enum class ReadOutcome
    {
        kNoFile,  // nothing to read there (nothing, a folder, a dangling link ...); not an error
        kRead,    // the whole file was read
        kDamaged, // something stands there that could not be read, or not to its end
    };
    // What a read of a preference file found.
    struct ReadReport
    {
        ReadOutcome outcome = ReadOutcome::kNoFile; // whether there was a file, read or damaged
        // The file read; an empty path while the preferences folder is unknown.
        vyrcore::filesupport::File file;
        // The errno that the read failed with (for kNoFile the one that said so); 0 when the
        // file was read, or when it was read whole but holds no well-formed property list.
        int error = 0;
        // True when the next save that writes this file first keeps its bytes beside it (as
        // GetDamagedCopyFile names): the file is damaged and the store may write.
        bool damagedCopyAtNextSave = false;
    };
    // The last read of the current user's preference file: at the load, or when a save or
    // ReadOrvoProps read it again. A successful save makes it kRead.
    ReadReport GetPrefsReadReport() const;
    // The last read of the cloud-account settings: at the load, or when a save read them again.
    // A successful save makes it kRead.
    ReadReport GetNuvoReadReport() const;
    // The "Orvo" list as the current user's preference file held it at the last load, without
    // the defaults filled in; after a save, the list this process saved (other processes'
    // entries merged into the file meanwhile appear at the next load). Where no file was read
    // (see GetPrefsReadReport), the list as it stood before the defaults: empty in a new store.
    PropList GetFiledPrefs() const;

    // What the last save of a file did. Kept class-wide until the next save of that file, so
    // that it can be asked for after the instance that saved has gone (Terminate saves).
    struct SaveOutcome
    {
        // What the save did to the file.
        enum class Result
        {
            // Nothing written, and not an error: nothing changed, the file holds this
            // process's changes already, or the store is read-only. Also before any save.
            kNothingToSave,
            kSaved,  // the file was written
            kFailed, // the file keeps what it held; error and path tell why
        };
        Result result = Result::kNothingToSave; // what it did
        // The errno of the failure; 0 for a failure that did not come from the system.
        int error = 0;
        // The file saved, or the file or folder that failed; empty when nothing was written.
        UTF16String path;
    };
    // The preference file's: SaveCurrentPrefs (also run by Terminate) and WriteAllProps.
    static SaveOutcome GetLastSaveOutcome();
    // "OrvoNuvoprefs"'s: SaveNuvoSettings (run by SetCurrentUser).
    static SaveOutcome GetLastNuvoSaveOutcome();

    // The single instance, created (and loaded) on first use; never null. A first call must
    // not run concurrently with any other use of the store.
    static CPreferences* GetInstance();
    // Creates the instance, then brings the media-cache preference into agreement with the
    // host back-end (LoadPrefs). A back-end without its property interface raises
    // vyrcore::classref::NullInterfaceException; the instance exists all the same.
    static void Initialize();
    // Destroys the instance, which saves when something changed. A later GetInstance loads
    // afresh from the file.
    static void Terminate();

    // The preferences folder: documents / company / application / version, created when
    // missing. Computed once per process; later calls return the cached folder. A folder error
    // leaves it uncomputed (an empty path) so that the next call tries again.
    //
    // Every folder on the way must be the user's: owned by the process's user and writable by
    // no one else (the documents folder may be root's, and may be writable by others only with
    // the sticky bit). A folder of the user's that others can write is tightened to 0700. A
    // folder of another account's, or writable by others and not the user's to change, is
    // refused: the store then has no folder (an empty path), runs in memory, and every save
    // fails. GetPrefsFolderReport says what was tightened or refused.
    static vyrcore::filesupport::Dir GetSystemPrefsDir();
    // What the last computation of the preferences folder tightened or refused, each folder's
    // path with why ("... belongs to bob, not to alice"); empty when every folder was the
    // user's own.
    static std::string GetPrefsFolderReport();
    // Read-only use, for programs that only look (inspection tools): while on, the store makes
    // no folder and writes no file. GetSystemPrefsDir then gives the folder's path without
    // making it (and does not keep it, so that it is made once read-only use ends); a folder
    // that does not exist reads as holding no files. Saves, WriteAllProps and SaveNuvoSettings
    // do nothing, and ClearPreferences refuses (-1). Off by default; set it before the first use
    // of the store.
    static void SetReadOnly(bool inReadOnly);

    // "OrvoPrefs.xml" of the user inUserName (directly in the preferences folder for an empty
    // name). A name that is not one plain folder name is reported and treated as empty. While
    // the preferences folder is unknown the result has an empty path and names no file.
    static vyrcore::filesupport::File GetPrefsFile(const UTF16String& inUserName);
    // The defaults that loading fills in, as a list of their own: every key this library gives
    // a default, with that value and its type. What the application sees for a key that the
    // file lacks, or holds with a value of another type.
    static PropList GetDefaultPrefs();
    // Every preference key of this library (the kPrefKey_ constants above), in their order.
    static const std::vector<UTF8String>& GetKnownKeys();
    // Where the bytes of a damaged preference file inFile are kept before a save replaces it.
    static vyrcore::filesupport::File GetDamagedCopyFile(const vyrcore::filesupport::File& inFile);
    // The cloud-account settings file "OrvoNuvoprefs" in the preferences folder; an empty path
    // while that folder is unknown.
    static vyrcore::filesupport::File GetNuvoSettingsFile();
    // Whether inName can name a user: exactly one plain folder name (not empty, ".", "..", nor
    // holding "/", a NUL or an unpaired surrogate). Another name is used as no user at all.
    static bool IsUsableUserName(const UTF16String& inName);
    // "Presets": the name of the users' preset folders.
    static UTF16String GetPresetsSubFolderName();

    // Typed access to the "Orvo" list. T is bool, unsigned int, double or UTF16String.
    //
    // GetPref: true with outValue set when the list holds inKey with a value of type T (an
    // integer must fit T); otherwise false and outValue unchanged, so a caller that needs a
    // default puts it into outValue first.
    // SetPref: stores inValue under inKey, replacing any earlier value; memory only. Returns
    // false when nothing was stored (a text that a preference file cannot carry).
    // After ClearPreferences both report the assertion "mOrvoPropList" and return false.
    template <class T> bool GetPref(const UTF8String& inKey, T& outValue) const
    {
        VYR_ASSERT_TEXT(mOrvoPropList != nullptr, "mOrvoPropList", "");
        if (mOrvoPropList == nullptr)
            return false;
        return mOrvoPropList->GetValue(inKey, outValue);
    }

    // See GetPref.
    template <class T> bool SetPref(const UTF8String& inKey, const T& inValue)
    {
        VYR_ASSERT_TEXT(mOrvoPropList != nullptr, "mOrvoPropList", "");
        if (mOrvoPropList == nullptr)
            return false;
        return mOrvoPropList->SetValue(inKey, inValue);
    }
    // Removes inKey from the "Orvo" list; memory only, like SetPref. A removal is a change like
    // any other: the next save takes the key out of the file and keeps what other processes
    // saved meanwhile. False, and nothing changes, when the list holds no inKey (after
    // ClearPreferences, with the assertion "mOrvoPropList").
    bool RemovePref(const UTF8String& inKey);

    // Loads the current user's preference file into the store and fills in the defaults.
    // When that user has no file, the preferences in memory stay and become the new user's.
    // A damaged file is read as far as it goes; the error is absorbed.
    void LoadPropList();
    // Reads the current user's preference file into ioProps (merged, not cleared first) and
    // returns its "Orvo" sub-list, made empty when missing. Read errors are absorbed.
    PropList* ReadOrvoProps(PropList& ioProps);
    // Writes inProps as the current user's whole preference file, under the lock of the
    // store's saves. It does not merge: the file becomes exactly inProps, so whatever another
    // process saved since inProps was read is lost (the last writer wins). Changes that must
    // keep other processes' saves go through SetPref, RemovePref and SaveCurrentPrefs. File and
    // folder errors are absorbed; the outcome is kept for GetLastSaveOutcome like a save's.
    void WriteAllProps(const PropList& inProps);
    // Saves the preference file when the "Orvo" list changed since the last load or save,
    // merging this process's changes into what the file holds now (see the top of the file);
    // does nothing after ClearPreferences. Where the merge leaves the file's content as it is
    // (this process's changes are what the file holds already), nothing is written. What the
    // save did is kept for GetLastSaveOutcome.
    void SaveCurrentPrefs();
    // A full reset: empties the store and deletes the preferences folder with everything in
    // it. Refused (an assertion, nothing changes, result -1) unless the core library's
    // preferences folder is this store's own; 0 otherwise. A folder that cannot be deleted
    // raises vyrcore::filesupport::dir_exception, with the store already emptied.
    int ClearPreferences();

    // The cloud-account settings ("OrvoNuvoprefs"), loaded once per instance. A save merges
    // with the file as the preference file's does: this process's changes since the load or
    // its last save are applied to what the file holds now.
    void LoadNuvoSettings();
    void SaveNuvoSettings();
    // Makes inUser the current user, writes the settings and loads that user's preferences.
    // Unsaved changes are not saved first: they are dropped when the new user has a file and
    // carried over when not.
    void SetCurrentUser(const UTF16String& inUser, const UTF16String& inLastLogin);
    // Reads the current user and last login; a missing value (or an unusable user name) leaves
    // the caller's variable as it was.
    void GetCurrentUser(UTF16String& outUser, UTF16String& outLastLogin) const;
    // The current user's name; empty when none is known or the stored name is not one plain
    // folder name.
    UTF16String GetCurrentUser() const;

    // ---- Credentials
    //
    // Credential values live in the platform's secure store, never in the preference file: one
    // entry per current user (GetCurrentUser at the moment of each call, so a change of user
    // switches the entries at once; no user is a user of its own) and credential name, under
    // the service name kCredentialServiceName. A preference file of an earlier version may
    // hold a value as a text under a credential's name in the "Orvo" list; GetCredential and
    // the save move it into the secure store. Such a value leaves the list only once the secure
    // store holds it, so a store that is locked, absent or refusing loses nothing: the value
    // stays where it was and the move is tried again at the next save. Calls on the secure
    // store wait a bounded time and never ask the user; a failure is reported with a debug
    // assertion that holds no value.

    // Adds inName to the names whose values the save moves out of the "Orvo" list. Declare each
    // name once, after the store exists and before it saves; declaring one twice does no harm.
    // A new instance starts with no names.
    void DeclareCredentialName(const UTF8String& inName);
    // The declared names whose values the current user's preference file may hold in the
    // clear although it could not be read whole (GetPrefsReadReport says kDamaged): each name
    // that stands as a key in the file's bytes, in the order declared. The copy a save keeps
    // of the file (GetDamagedCopyFile) holds the same bytes, for the user alone. Empty when
    // the last read was whole or found no file, or the file can no longer be read.
    std::vector<UTF8String> GetCredentialNamesInDamagedFile() const;
    // True with outValue set when a value is found: in the secure store, or else as a text
    // under inName in the current user's preference file, which is then moved into the secure
    // store (and out of the "Orvo" list once the secure store holds it). False with outValue
    // unchanged otherwise.
    bool GetCredential(const UTF8String& inName, UTF16String& outValue);
    // Stores inValue in the secure store, replacing an earlier value, and then removes any value
    // under inName from the "Orvo" list so that no plain copy reaches the next save. True when
    // the secure store accepted the value. When it does not (unreachable, locked, or a text with
    // an unpaired surrogate, which has no exact form there) the new value is kept nowhere and
    // an older value under inName stays in the "Orvo" list, in the clear, until a store takes
    // it: a refusal never loses the credential the user had.
    bool SetCredential(const UTF8String& inName, const UTF16String& inValue);

    // ---- Window placement and the main window's layout
    //
    // The rectangles of three windows and the main window's layout live in sub-lists of the
    // "Orvo" list ("WindowPos", "SettingsWindowPos", "MetadataWindowPos", "MainWindowState")
    // and are saved with the preference file at the next SaveCurrentPrefs. A rectangle is four
    // signed 32-bit edge coordinates under "Left", "Top", "Right" and "Bottom" (right and
    // bottom are edges, not width and height), stored as given: no range check, no reordering.
    //
    // The getters return true when the window's sub-list exists. GetWindowPos and
    // GetSettingsWindowPos first put their defaults (100, 100, 909, 735 and 0, 0, 1151, 686)
    // into the four variables, so a caller that ignores the result still has usable values;
    // GetMetadataWindowPos has no defaults and leaves the caller's values. An entry missing
    // from a stored rectangle leaves its variable as it was. The setters return true when the
    // rectangle was stored; after ClearPreferences they make a new "Orvo" list, so the store
    // saves again.
    bool GetWindowPos(int& outLeft, int& outTop, int& outRight, int& outBottom);
    bool GetSettingsWindowPos(int& outLeft, int& outTop, int& outRight, int& outBottom);
    bool GetMetadataWindowPos(int& outLeft, int& outTop, int& outRight, int& outBottom);
    bool SetWindowPos(int inLeft, int inTop, int inRight, int inBottom);
    bool SetSettingsWindowPos(int inLeft, int inTop, int inRight, int inBottom);
    bool SetMetadataWindowPos(int inLeft, int inTop, int inRight, int inBottom);
    // Lets inWindow write its layout into "MainWindowState", replacing what that held. True
    // when saved.
    bool SetMainWindowState(const vyrworkspace::workspace::TopLevelWindow& inWindow);
    // Lets ioWindow restore its layout from "MainWindowState" and returns the window's answer
    // (false for a stored layout it cannot use). False without asking the window when nothing
    // is stored.
    bool GetMainWindowState(vyrworkspace::workspace::TopLevelWindow& ioWindow);

    // ---- Preferences shared with the host back-end
    //
    // Whether caption tracks are looked for while media are imported: "IncludeCaptionsOnImport"
    // in the store, the property HT::kPrefsCaptioningEnableScanningOnImport in the back-end.
    // Until the first SetIncludeCaptionsOnImport the store holds no value; the answer is then
    // true, and every call writes true to the back-end property again. Once the store holds a
    // value it is the answer and the back-end is not touched.
    bool GetIncludeCaptionsOnImport();
    // Writes inInclude to the back-end property, then stores it. A read-only property keeps
    // its value (the back-end posts its read-only warning to the user-interface thread); the
    // store takes the value all the same.
    void SetIncludeCaptionsOnImport(bool inInclude);
    // Hands inPath to the back-end's preferences interface as the path of the current
    // project. Nothing is kept in this store.
    static void SetCurrentProjectPath(const UTF16String& inPath);
    // True when metadata (XMP) export is switched off: "XMPExportOptions" (10 when it cannot be
    // read as an unsigned integer) has neither of its two lowest bits set.
    static bool IsXMPExportDisabled();
    // The three operations that reach the back-end raise
    // vyrcore::classref::NullInterfaceException when it lacks the property interface (the
    // caption operations) or the preferences interface (SetCurrentProjectPath).

private:
    // Loads everything: the cloud-account settings, then the current user's preferences.
    CPreferences();
    // Saves (SaveCurrentPrefs); lets no exception out.
    virtual ~CPreferences();
    CPreferences(const CPreferences&) = delete;
    CPreferences& operator=(const CPreferences&) = delete;

    // The rest of the store's state, beside the lists below: its two files with what their
    // last reads found, and the snapshots a save merges by (src/PreferencesState.h).
    struct State;
    std::unique_ptr<State> mState;

    // The "Orvo" list, looked up again in the root list while mOrvoPropList is null (after
    // ClearPreferences) and made there when inCreate; null when it is missing and not made.
    PropList* FindOrvoPropList(bool inCreate);
    // The rectangle in the sub-list inName of the "Orvo" list.
    bool GetWindowPosIntern(const UTF8String& inName, int& outLeft, int& outTop, int& outRight,
                            int& outBottom);
    bool SetWindowPosIntern(const UTF8String& inName, int inLeft, int inTop, int inRight,
                            int inBottom);

    PropList mRootPropList;
    PropList mNuvoPropList;
    PropList* mOrvoPropList = nullptr;
    PropList mSavedOrvoPropList;

    // The credential step of SaveCurrentPrefs: moves the texts that the "Orvo" list holds
    // under declared names into the secure store, each removed once the store holds one.
    void MoveCredentialsToSecureStore();
    // Removes the values under the declared credential names from ioList, each overwritten
    // before it is freed: for a copy of the "Orvo" list that is about to be replaced or to go.
    void WipeCredentials(PropList& ioList) const;

    // The declared credential names, in order and with duplicates.
    std::vector<UTF8String> mCredentialNames;

    static CPreferences* mPrefObject;
    static vyrcore::filesupport::Dir sSystemPrefDir;
    static bool sReadOnly;
};

// Brings the store's "CacheSideBySideKey" into agreement with the host back-end's media-cache
// property: the back-end's value wins when it holds one, otherwise the store's value is handed
// to it. Raises vyrcore::classref::NullInterfaceException when the back-end has no property
// interface.
ORVO_API void LoadPrefs();
} // namespace Orvo::foundation
