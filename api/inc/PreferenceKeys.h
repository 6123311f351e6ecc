// The preference keys of this library: one table that gives each key its text, its type, its
// default and the switch it goes with, and the names under which the code refers to them.
//
// Every list of keys in this library comes from this table: the kPrefKey_ constants below,
// CPreferences::GetKnownKeys (the table's order), CPreferences::GetDefaultPrefs and the
// defaults that loading fills in. Programs that describe the preferences (an inspection tool)
// read it too. The texts are the keys of the preference file, so each one is part of the file
// format, the two that contain a blank included.
//
// Contract of an entry (PrefKeyInfo):
// - name: the key's text, unique in the table.
// - type: the type in which this library reads and writes the key (bool, unsigned 32-bit
//   integer, real, text); kAny for a key this library only names, whose values are the
//   application's own.
// - defaultValue: the value loading fills in when the "Orvo" list lacks the key or holds it with
//   a value of another type; none (std::monostate) for a key loading leaves alone. Its
//   alternative is the key's type.
// - switchKey: for a value that goes with a switch (the time of "StartWhenIdle"), the switch's
//   key. Such a value is filled in exactly when its switch is, and then even over a present
//   value; on its own it is never filled in. A switch is a bool key with a default and no
//   switch of its own.
// The rules are checked when this header is compiled.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <variant>

#include "vyrcore/Types.h"

namespace Orvo::foundation
{
using vyrcore::UTF16String;
using vyrcore::UTF8String;

// The type in which this library reads and writes a key.
enum class PrefType
{
    kAny,      // named only; no type this library relies on
    kBool,     // bool
    kUnsigned, // unsigned int (32-bit)
    kReal,     // double
    kText,     // UTF16String
};

// A default value; std::monostate for none.
using PrefDefault = std::variant<std::monostate, bool, std::uint32_t, double, std::u16string_view>;

// One key of the table (see the rules at the top of this file).
struct PrefKeyInfo
{
    std::string_view name;           // the key's text in the preference file
    PrefType type = PrefType::kAny;  // the type this library reads and writes it in
    PrefDefault defaultValue;        // what loading fills in; std::monostate for nothing
    std::string_view switchKey;      // the switch it is filled in with; empty for none
};

// Every preference key of this library, in the order of the kPrefKey_ constants.
inline constexpr PrefKeyInfo kPrefKeyTable[] = {
    {"WarnOnRemove", PrefType::kBool, true, {}},
    {"WarnWMInstalled", PrefType::kAny, {}, {}},
    {"AppendPresetNameToFilename", PrefType::kBool, false, {}},
    {"IncrementOutputFilePath", PrefType::kBool, true, {}},
    {"RemoveOnExit", PrefType::kBool, true, {}},
    {"UseOutputFilePath", PrefType::kBool, false, {}},
    {"BrightnessLevel2", PrefType::kAny, {}, {}},
    {"AppearanceCustomHighlights", PrefType::kAny, {}, {}},
    {"OutputFilePath", PrefType::kText, {}, {}},
    {"ScratchDiskLocation", PrefType::kAny, {}, {}},
    {"DefaultPresetFolder", PrefType::kAny, {}, {}},
    {"DefaultWatchFolderPath", PrefType::kAny, {}, {}},
    {"LastFormatClassID", PrefType::kAny, {}, {}},
    {"LastFormatFileType", PrefType::kAny, {}, {}},
    {"Preset Preference", PrefType::kAny, {}, {}},
    {"WatchFolderLastFormatClassID", PrefType::kAny, {}, {}},
    {"WatchFolderLastFormatFileType", PrefType::kAny, {}, {}},
    {"WatchFolderLastPresetPref", PrefType::kAny, {}, {}},
    {"Ingest Preset Preference", PrefType::kAny, {}, {}},
    {"DelayedStart", PrefType::kAny, {}, {}},
    {"StartWhenIdle", PrefType::kBool, false, {}},
    {"IdleTime", PrefType::kReal, 2.0, "StartWhenIdle"},
    {"DisplayPreview", PrefType::kAny, {}, {}},
    {"SkipOfflineMediaSources", PrefType::kAny, {}, {}},
    {"DelayStartTime", PrefType::kAny, {}, {}},
    {"IndeterminateTimeBaseKey", PrefType::kAny, {}, {}},
    {"EmbedSrcXMPKey", PrefType::kAny, {}, {}},
    {"CacheSideBySideKey", PrefType::kBool, false, {}},
    {"IncludeCaptionsOnImport", PrefType::kBool, {}, {}},
    {"AdvancedModeButtonState", PrefType::kAny, {}, {}},
    {"WidthHeightConstraint", PrefType::kAny, {}, {}},
    {"sSelectedTabID", PrefType::kAny, {}, {}},
    {"sSelectedPreviewTabID", PrefType::kAny, {}, {}},
    {"sEncoderFileType", PrefType::kAny, {}, {}},
    {"sEncoderClassID", PrefType::kAny, {}, {}},
    {"sOutputFileName", PrefType::kAny, {}, {}},
    {"sLastSelectedPresetType", PrefType::kAny, {}, {}},
    {"sLastSelectedPresetName", PrefType::kAny, {}, {}},
    {"IncludeSourceXMP", PrefType::kBool, true, {}},
    {"XMPExportOptions", PrefType::kUnsigned, std::uint32_t{10}, {}},
    {"TopLevelThinningTemplateFilePath", PrefType::kText, std::u16string_view(), {}},
    {"PantryThinningTemplateFilePath", PrefType::kText, std::u16string_view(), {}},
    {"PrefKeySectionsOpen", PrefType::kAny, {}, {}},
    {"PrefKeySectionsQueuePercentage", PrefType::kAny, {}, {}},
    {"PrefKeyPlayChimeOnDoneEncode", PrefType::kBool, false, {}},
    {"PrefAutomateWatchFolderJob", PrefType::kBool, true, {}},
    {"PrefDisplayElapsedQueueTime", PrefType::kBool, false, {}},
    {"PrefCurrentShortcutSetMac", PrefType::kAny, {}, {}},
    {"PrefShortcutDialogRect", PrefType::kAny, {}, {}},
    {"PrefMetadataDialogRect", PrefType::kAny, {}, {}},
    {"PrefPresetSearchHistory", PrefType::kAny, {}, {}},
    {"PrefPresetSearchSaved", PrefType::kAny, {}, {}},
    {"PrefOpenEncodingPreview", PrefType::kAny, {}, {}},
    {"PrefEnableParallelEncoding", PrefType::kAny, {}, {}},
    {"PrefStopOnDecodeErrorsV2", PrefType::kAny, {}, {}},
    {"WatchFolderWait", PrefType::kBool, true, {}},
    {"WatchFolderWaitTime", PrefType::kReal, 2.0, "WatchFolderWait"},
    {"WatchFolderWaitTimeText", PrefType::kAny, {}, {}},
    {"PrefEnableNativeSequenceRendering", PrefType::kAny, {}, {}},
    {"BatchSaveLocation", PrefType::kAny, {}, {}},
    {"WatchFolderInfoSaveLocation", PrefType::kAny, {}, {}},
    {"ExportPresetApplyToAll", PrefType::kAny, {}, {}},
    {"OuputFolderSaveLocation", PrefType::kAny, {}, {}},
    {"SyncPreferences", PrefType::kAny, {}, {}},
    {"SyncWorkspaces", PrefType::kAny, {}, {}},
    {"SyncKeyboardShortcuts", PrefType::kAny, {}, {}},
    {"SyncPresets", PrefType::kAny, {}, {}},
    {"SyncClearOnExit", PrefType::kAny, {}, {}},
    {"SyncPrompt", PrefType::kAny, {}, {}},
};

// The place of the key inName in the table; the table's size when it has none.
constexpr std::size_t PrefKeyIndex(std::string_view inName)
{
    std::size_t index = 0;
    while (index < std::size(kPrefKeyTable) && kPrefKeyTable[index].name != inName)
        ++index;
    return index;
}

// The entry of the key inName; null when the table has none.
inline const PrefKeyInfo* LookUpPrefKey(std::string_view inName)
{
    const std::size_t index = PrefKeyIndex(inName);
    return index < std::size(kPrefKeyTable) ? &kPrefKeyTable[index] : nullptr;
}

// The place of the key inName, at compile time: a name the table lacks does not compile.
// (Found by place rather than by address, which keeps it a constant expression also where
// the compiler checks pointers, as under the undefined-behaviour sanitizer.)
consteval std::size_t FindPrefKey(std::string_view inName)
{
    const std::size_t index = PrefKeyIndex(inName);
    if (index == std::size(kPrefKeyTable))
        throw "not a key of kPrefKeyTable";
    return index;
}

// The key inName's text, checked against the table at compile time.
consteval std::string_view PrefKey(std::string_view inName)
{
    return kPrefKeyTable[FindPrefKey(inName)].name;
}

// The default of the key inName as a T; does not compile when the key has no default of type T.
template <class T> consteval T PrefKeyDefault(std::string_view inName)
{
    return std::get<T>(kPrefKeyTable[FindPrefKey(inName)].defaultValue);
}

namespace detail
{
consteval bool PrefKeyTableIsSound()
{
    for (std::size_t i = 0; i < std::size(kPrefKeyTable); ++i)
    {
        const PrefKeyInfo& key = kPrefKeyTable[i];
        for (std::size_t j = i + 1; j < std::size(kPrefKeyTable); ++j)
        {
            if (kPrefKeyTable[j].name == key.name)
                return false; // a key given twice
        }
        // PrefDefault's alternatives follow PrefType's order, std::monostate standing for kAny.
        const std::size_t index = key.defaultValue.index();
        if (index != 0 && index != static_cast<std::size_t>(key.type))
            return false; // a default of another type than the key's
        if (!key.switchKey.empty())
        {
            const std::size_t toggle = PrefKeyIndex(key.switchKey);
            if (index == 0 || toggle == std::size(kPrefKeyTable) ||
                kPrefKeyTable[toggle].type != PrefType::kBool ||
                kPrefKeyTable[toggle].defaultValue.index() == 0 ||
                !kPrefKeyTable[toggle].switchKey.empty())
                return false; // a linked value without a default, or a switch that is none
        }
    }
    return true;
}
static_assert(PrefKeyTableIsSound(), "kPrefKeyTable breaks a rule of its entries");
} // namespace detail

// Names under which preferences are stored. Namespace-scope constants: every source file that
// includes this header has its own copy.

// The root sub-list that holds every preference of this library.
const UTF8String kOrvoPrefsListKey("Orvo");

// The preference keys: kPrefKey_ and the key's text without blanks.
const UTF8String kPrefKey_WarnOnRemove(PrefKey("WarnOnRemove"));
const UTF8String kPrefKey_WarnWMInstalled(PrefKey("WarnWMInstalled"));
const UTF8String kPrefKey_AppendPresetNameToFilename(PrefKey("AppendPresetNameToFilename"));
const UTF8String kPrefKey_IncrementOutputFilePath(PrefKey("IncrementOutputFilePath"));
const UTF8String kPrefKey_RemoveOnExit(PrefKey("RemoveOnExit"));
const UTF8String kPrefKey_UseOutputFilePath(PrefKey("UseOutputFilePath"));
const UTF8String kPrefKey_BrightnessLevel2(PrefKey("BrightnessLevel2"));
const UTF8String kPrefKey_AppearanceCustomHighlights(PrefKey("AppearanceCustomHighlights"));
const UTF8String kPrefKey_OutputFilePath(PrefKey("OutputFilePath"));
const UTF8String kPrefKey_ScratchDiskLocation(PrefKey("ScratchDiskLocation"));
const UTF8String kPrefKey_DefaultPresetFolder(PrefKey("DefaultPresetFolder"));
const UTF8String kPrefKey_DefaultWatchFolderPath(PrefKey("DefaultWatchFolderPath"));
const UTF8String kPrefKey_LastFormatClassID(PrefKey("LastFormatClassID"));
const UTF8String kPrefKey_LastFormatFileType(PrefKey("LastFormatFileType"));
const UTF8String kPrefKey_PresetPreference(PrefKey("Preset Preference"));
const UTF8String kPrefKey_WatchFolderLastFormatClassID(PrefKey("WatchFolderLastFormatClassID"));
const UTF8String kPrefKey_WatchFolderLastFormatFileType(PrefKey("WatchFolderLastFormatFileType"));
const UTF8String kPrefKey_WatchFolderLastPresetPref(PrefKey("WatchFolderLastPresetPref"));
const UTF8String kPrefKey_IngestPresetPreference(PrefKey("Ingest Preset Preference"));
const UTF8String kPrefKey_DelayedStart(PrefKey("DelayedStart"));
const UTF8String kPrefKey_StartWhenIdle(PrefKey("StartWhenIdle"));
const UTF8String kPrefKey_IdleTime(PrefKey("IdleTime"));
const UTF8String kPrefKey_DisplayPreview(PrefKey("DisplayPreview"));
const UTF8String kPrefKey_SkipOfflineMediaSources(PrefKey("SkipOfflineMediaSources"));
const UTF8String kPrefKey_DelayStartTime(PrefKey("DelayStartTime"));
const UTF8String kPrefKey_IndeterminateTimeBaseKey(PrefKey("IndeterminateTimeBaseKey"));
const UTF8String kPrefKey_EmbedSrcXMPKey(PrefKey("EmbedSrcXMPKey"));
const UTF8String kPrefKey_CacheSideBySideKey(PrefKey("CacheSideBySideKey"));
const UTF8String kPrefKey_IncludeCaptionsOnImport(PrefKey("IncludeCaptionsOnImport"));
const UTF8String kPrefKey_AdvancedModeButtonState(PrefKey("AdvancedModeButtonState"));
const UTF8String kPrefKey_WidthHeightConstraint(PrefKey("WidthHeightConstraint"));
const UTF8String kPrefKey_sSelectedTabID(PrefKey("sSelectedTabID"));
const UTF8String kPrefKey_sSelectedPreviewTabID(PrefKey("sSelectedPreviewTabID"));
const UTF8String kPrefKey_sEncoderFileType(PrefKey("sEncoderFileType"));
const UTF8String kPrefKey_sEncoderClassID(PrefKey("sEncoderClassID"));
const UTF8String kPrefKey_sOutputFileName(PrefKey("sOutputFileName"));
const UTF8String kPrefKey_sLastSelectedPresetType(PrefKey("sLastSelectedPresetType"));
const UTF8String kPrefKey_sLastSelectedPresetName(PrefKey("sLastSelectedPresetName"));
const UTF8String kPrefKey_IncludeSourceXMP(PrefKey("IncludeSourceXMP"));
const UTF8String kPrefKey_XMPExportOptions(PrefKey("XMPExportOptions"));
const UTF8String kPrefKey_TopLevelThinningTemplateFilePath(PrefKey("TopLevelThinningTemplateFilePath"));
const UTF8String kPrefKey_PantryThinningTemplateFilePath(PrefKey("PantryThinningTemplateFilePath"));
const UTF8String kPrefKey_PrefKeySectionsOpen(PrefKey("PrefKeySectionsOpen"));
const UTF8String kPrefKey_PrefKeySectionsQueuePercentage(PrefKey("PrefKeySectionsQueuePercentage"));
const UTF8String kPrefKey_PrefKeyPlayChimeOnDoneEncode(PrefKey("PrefKeyPlayChimeOnDoneEncode"));
const UTF8String kPrefKey_PrefAutomateWatchFolderJob(PrefKey("PrefAutomateWatchFolderJob"));
const UTF8String kPrefKey_PrefDisplayElapsedQueueTime(PrefKey("PrefDisplayElapsedQueueTime"));
const UTF8String kPrefKey_PrefCurrentShortcutSetMac(PrefKey("PrefCurrentShortcutSetMac"));
const UTF8String kPrefKey_PrefShortcutDialogRect(PrefKey("PrefShortcutDialogRect"));
const UTF8String kPrefKey_PrefMetadataDialogRect(PrefKey("PrefMetadataDialogRect"));
const UTF8String kPrefKey_PrefPresetSearchHistory(PrefKey("PrefPresetSearchHistory"));
const UTF8String kPrefKey_PrefPresetSearchSaved(PrefKey("PrefPresetSearchSaved"));
const UTF8String kPrefKey_PrefOpenEncodingPreview(PrefKey("PrefOpenEncodingPreview"));
const UTF8String kPrefKey_PrefEnableParallelEncoding(PrefKey("PrefEnableParallelEncoding"));
const UTF8String kPrefKey_PrefStopOnDecodeErrorsV2(PrefKey("PrefStopOnDecodeErrorsV2"));
const UTF8String kPrefKey_WatchFolderWait(PrefKey("WatchFolderWait"));
const UTF8String kPrefKey_WatchFolderWaitTime(PrefKey("WatchFolderWaitTime"));
const UTF8String kPrefKey_WatchFolderWaitTimeText(PrefKey("WatchFolderWaitTimeText"));
const UTF8String kPrefKey_PrefEnableNativeSequenceRendering(PrefKey("PrefEnableNativeSequenceRendering"));
const UTF8String kPrefKey_BatchSaveLocation(PrefKey("BatchSaveLocation"));
const UTF8String kPrefKey_WatchFolderInfoSaveLocation(PrefKey("WatchFolderInfoSaveLocation"));
const UTF8String kPrefKey_ExportPresetApplyToAll(PrefKey("ExportPresetApplyToAll"));
const UTF8String kPrefKey_OuputFolderSaveLocation(PrefKey("OuputFolderSaveLocation"));
const UTF8String kPrefKey_SyncPreferences(PrefKey("SyncPreferences"));
const UTF8String kPrefKey_SyncWorkspaces(PrefKey("SyncWorkspaces"));
const UTF8String kPrefKey_SyncKeyboardShortcuts(PrefKey("SyncKeyboardShortcuts"));
const UTF8String kPrefKey_SyncPresets(PrefKey("SyncPresets"));
const UTF8String kPrefKey_SyncClearOnExit(PrefKey("SyncClearOnExit"));
const UTF8String kPrefKey_SyncPrompt(PrefKey("SyncPrompt"));

// What this library does with a key it reads itself, in a sentence for people (an inspection
// tool's description of the key); empty for a key it only keeps for the application, and for a
// key whose only use here is the default that loading fills in (the table says which).
struct PrefKeyPurpose
{
    std::string_view name;    // the key's text in the preference file
    std::string_view purpose; // what this library does with it, in a sentence
};

// The keys this library reads itself, with what it does with each, in the order of
// kPrefKeyTable.
inline constexpr PrefKeyPurpose kPrefKeyPurposes[] = {
    {"AppendPresetNameToFilename",
     "Output naming: when true, an output's file name gets the name of the preset it is "
     "encoded with (not for an ingest preset)."},
    {"IncrementOutputFilePath",
     "Output naming: when true, an output name that a file (or another output of the same "
     "source) already holds is numbered until it is free; when false, the name is used as it "
     "is."},
    {"UseOutputFilePath",
     "Output naming: when true, outputs go to the folder that OutputFilePath names instead of "
     "beside their source."},
    {"OutputFilePath", "Output naming: the folder outputs go to while UseOutputFilePath is true."},
    {"IncludeCaptionsOnImport",
     "Captions: whether caption tracks are looked for when media is imported; every change is "
     "passed on to the media back-end, and while it is not set the back-end is told the "
     "default, true."},
    {"XMPExportOptions",
     "XMP export: flags; metadata export is switched off when neither of the two lowest bits "
     "(mask 3) is set."},
    {"CacheSideBySideKey",
     "Media cache: kept equal to the back-end's setting for cache files beside the media; at "
     "start the back-end's value is copied here, and a back-end without one takes this key's."},
    {"StartWhenIdle",
     "The idle start's switch: loading fills in false when the file lacks it, and IdleTime's "
     "default beside it. The application acts on it; this library does not."},
    {"IdleTime",
     "The idle start's time in seconds, kept only beside StartWhenIdle: loading fills in 2.0 "
     "exactly when it fills StartWhenIdle in (over a value the file held), and a file without "
     "StartWhenIdle has its IdleTime replaced so."},
    {"WatchFolderWait",
     "The watch folder's wait switch: loading fills in true when the file lacks it, and "
     "WatchFolderWaitTime's default beside it. The application acts on it; this library does "
     "not."},
    {"WatchFolderWaitTime",
     "The watch folder's wait in seconds, kept only beside WatchFolderWait: loading fills in 2.0 "
     "exactly when it fills WatchFolderWait in (over a value the file held)."},
};

// The purpose of the key inName (see kPrefKeyPurposes); empty when the library only keeps it.
constexpr std::string_view PrefKeyPurposeOf(std::string_view inName)
{
    for (const PrefKeyPurpose& entry : kPrefKeyPurposes)
        if (entry.name == inName)
            return entry.purpose;
    return {};
}

// The sub-lists of the "Orvo" list that hold window placement, and the keys of a rectangle in
// them (see CPreferences::GetWindowPos).
const UTF8String kWindowPosListKey("WindowPos");
const UTF8String kSettingsWindowPosListKey("SettingsWindowPos");
const UTF8String kMetadataWindowPosListKey("MetadataWindowPos");
const UTF8String kMainWindowStateListKey("MainWindowState");
const UTF8String kRectLeftKey("Left");
const UTF8String kRectTopKey("Top");
const UTF8String kRectRightKey("Right");
const UTF8String kRectBottomKey("Bottom");

// The service name of the application's entries in the platform's secure store.
const UTF8String kCredentialServiceName("com.corvane.OrvoEncoder.Credentials");
// The condition of the debug assertion a save reports for each declared credential it could not
// move into the secure store (its message names the credential, never its value).
inline constexpr const char* kCredentialNotMovedCondition = "credential moved to the secure store";
// The condition of the debug assertion reported when the current user's name, as the settings
// file holds it, is not one plain folder name: its message names the user whose preference file
// is then left unread (the file of no user is used instead).
inline constexpr const char* kUnusableUserNameCondition = "IsPlainFolderName(userName)";

// The default of the two template path keys.
const UTF16String kEmptyUTF16String;
} // namespace Orvo::foundation
