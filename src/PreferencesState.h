// The store's private state and the helpers its rooms share. The store is one class
// (CPreferences, Preferences.h) whose members are defined in several sources, one per room:
//   Preferences.cpp                    the instance; the folder, file and user names
//   PreferencesDefaults.cpp            the defaults loading fills in; back-end mirroring
//   PreferencesLoadSave.cpp            loading and the merging saves of both files
//   PreferencesCredentials.cpp         credentials in the secure store
//   PreferencesWindowPlacement.cpp     window rectangles and the main window's layout
//   PreferencesHostLinked.cpp          preferences shared with the host back-end
// Nothing here is installed.
#pragma once

#include <cstdint>

#include "MergingPropListFile.h"
#include <optional>

#include "Preferences.h"

namespace Orvo::foundation
{
struct CPreferences::State
{
    // The current user's preference file, and what its last read found.
    MergingPropListFile prefsFile;
    // The "Orvo" list as the file held it when last loaded or saved is mSavedOrvoPropList without
    // the defaults filled in while loading. Filling them in changes only the entries of the
    // defaults table's keys, so only those are kept, as the file held them (TableEntries): a
    // third whole copy of a large list would cost as much memory as the list. Empty where the
    // two are the same (after a save, or a load that filled in nothing).
    std::optional<PropList> filedTableEntries;
    // The file the two snapshots belong to; empty while the list in memory is not that of the
    // current user's file (carried over to a user who has none).
    vyrcore::filesupport::File snapshotFile;

    // The cloud-account settings file, and the settings as last loaded or saved.
    MergingPropListFile nuvoFile;
    PropList savedNuvoPropList;
};

namespace store
{
// The defaults of the keys by the names the code uses, each taken from kPrefKeyTable (a name
// or type the table does not give does not compile). Loading fills in the table's defaults
// directly.
constexpr bool kDefault_WarnOnRemove = PrefKeyDefault<bool>("WarnOnRemove");
constexpr bool kDefault_AppendPresetNameToFilename =
    PrefKeyDefault<bool>("AppendPresetNameToFilename");
constexpr bool kDefault_IncrementOutputFileName = PrefKeyDefault<bool>("IncrementOutputFilePath");
constexpr bool kDefault_RemoveFileOnQuit = PrefKeyDefault<bool>("RemoveOnExit");
constexpr bool kDefault_UseOutputFileLocation = PrefKeyDefault<bool>("UseOutputFilePath");
constexpr bool kDefault_CacheSideBySide = PrefKeyDefault<bool>("CacheSideBySideKey");
constexpr bool kDefault_KeyStartWhenIdle = PrefKeyDefault<bool>("StartWhenIdle");
constexpr double kDefault_IdleTime = PrefKeyDefault<double>("IdleTime");
constexpr bool kDefault_KeyIncludeSourceXMP = PrefKeyDefault<bool>("IncludeSourceXMP");
constexpr std::uint32_t kDefault_KeyXMPExportOptions =
    PrefKeyDefault<std::uint32_t>("XMPExportOptions");
constexpr bool kDefault_playSoundOnComplete = PrefKeyDefault<bool>("PrefKeyPlayChimeOnDoneEncode");
constexpr bool kDefault_AutomateWatchFolderJobs = PrefKeyDefault<bool>("PrefAutomateWatchFolderJob");
constexpr bool kDefault_DisplayElapsedQueueTime =
    PrefKeyDefault<bool>("PrefDisplayElapsedQueueTime");
constexpr bool kDefault_KeyWatchFolderWait = PrefKeyDefault<bool>("WatchFolderWait");
constexpr double kDefault_WatchFolderWaitTime = PrefKeyDefault<double>("WatchFolderWaitTime");

// A file directly in the preferences folder; an empty value while that folder is unknown, so
// that nothing is ever read or written relative to the working folder (Preferences.cpp).
vyrcore::filesupport::File PrefsFolderFile(const UTF16String& inName);
// Whether inName can name a user's folder, reported when not (Preferences.cpp).
bool UsableUserName(const UTF16String& inName);

// Fills in the defaults of kPrefKeyTable (PreferencesDefaults.cpp): every key with a default
// that ioPrefs lacks, or holds with a value of another type, gets its default; a value that goes
// with a switch is written exactly when its switch was.
void FillInDefaults(CPreferences& ioPrefs);
void FillInDefaults(PropList& ioList);
// The entries of inList under the keys of the defaults table, the only ones that filling in the
// defaults may change.
PropList TableEntries(const PropList& inList);
} // namespace store
} // namespace Orvo::foundation
