// orvo-foundation prefs: the current user's preferences and their file.
//
// path, list and get only look (the store loaded read-only: nothing is made or written). They
// answer what the application sees: the file's values, and the library's defaults where the
// file lacks a key or holds it with a value of another type, each with where it comes from.
// What the file holds, and whether it could be read, is what the store's load found: the tool
// never reads the file itself. set and unset change the store and let its merging save, at
// shut-down, take the change into the file, so that what other processes saved meanwhile
// stays; they report what that save did.
#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <set>
#include <sstream>
#include <variant>

#include "Commands.h"
#include "OutputNames.h"
#include "PreferenceKeys.h"
#include "Preferences.h"
#include "Tool.h"
#include "vyrcore/filesupport.h"
#include "vyrcore/string.h"

namespace orvotool
{
namespace fdn = Orvo::foundation;
using orvo::encoding::EscapeControls;
using vyrcore::proplist::PropList;
using vyrcore::proplist::ValueKind;

namespace
{
// A value of one of the types a preference holds, read from the command line.
using PrefValue = std::variant<bool, std::uint32_t, double, UTF16String>;

struct ListOptions
{
    bool fileOnly = false;
};

struct KeyOptions
{
    std::string key;
};

struct SetOptions
{
    std::vector<std::string> words; // KEY [TYPE] VALUE
    bool isNew = false;
    std::string key;
    PrefValue value;
};

struct FileOptions
{
    std::string file; // "" for standard output (export)
};

struct ResetOptions
{
    std::string key; // "" for the whole folder
    bool yes = false;
    bool dryRun = false;
};

// The type names the command line and JSON use, by the kind of a default.
std::string TypeName(ValueKind inKind)
{
    switch (inKind)
    {
    case ValueKind::kBool:
        return "bool";
    case ValueKind::kInteger:
        return "uint";
    case ValueKind::kReal:
        return "double";
    default:
        return "string";
    }
}

// The type of inKey's default, or "" when the library gives it none.
std::string DefaultType(const std::string& inKey)
{
    const auto kind = fdn::CPreferences::GetDefaultPrefs().Kind(inKey);
    return kind ? TypeName(*kind) : std::string();
}

// The type the library reads inKey in, from its key table (also for a key without a default,
// such as the path "OutputFilePath"), or "" for a key it only names.
std::string KnownType(const std::string& inKey)
{
    const fdn::PrefKeyInfo* key = fdn::LookUpPrefKey(inKey);
    switch (key == nullptr ? fdn::PrefType::kAny : key->type)
    {
    case fdn::PrefType::kBool:
        return "bool";
    case fdn::PrefType::kUnsigned:
        return "uint";
    case fdn::PrefType::kReal:
        return "double";
    case fdn::PrefType::kText:
        return "string";
    case fdn::PrefType::kAny:
        break;
    }
    return {};
}

// A real that goes with a switch is that switch's time, in seconds: never negative. The
// library stores any value; the tool refuses one no start could wait for.
void CheckRange(const std::string& inKey, const PrefValue& inValue)
{
    const fdn::PrefKeyInfo* key = fdn::LookUpPrefKey(inKey);
    if (key == nullptr || key->type != fdn::PrefType::kReal || key->switchKey.empty())
        return;
    if (const double* seconds = std::get_if<double>(&inValue); seconds != nullptr && *seconds < 0)
        UsageError("'" + inKey + "' is the time of '" + std::string(key->switchKey) +
                   "' in seconds: it cannot be negative");
}

bool IsKnownKey(const std::string& inKey)
{
    const auto& known = fdn::CPreferences::GetKnownKeys();
    return std::find(known.begin(), known.end(), inKey) != known.end();
}

// The user's preference file as the store's load found it.
struct FileState
{
    std::string path;
    PropList orvo;      // its "Orvo" list, without the defaults loading filled in
    std::string damage; // why it could not be read whole; "" when it could (or holds no file)
};

using ReadReport = fdn::CPreferences::ReadReport;
using ReadOutcome = fdn::CPreferences::ReadOutcome;

// "none", "read" or "damaged": the store's read outcome in the tool's JSON.
std::string ReadOutcomeName(ReadOutcome inOutcome)
{
    switch (inOutcome)
    {
    case ReadOutcome::kNoFile:
        return "none";
    case ReadOutcome::kRead:
        return "read";
    case ReadOutcome::kDamaged:
        return "damaged";
    }
    return "damaged";
}

// Why a damaged file could not be read whole.
std::string DamageReason(const ReadReport& inReport)
{
    return inReport.error != 0 ? std::strerror(inReport.error) : "not a whole property list";
}

FileState LoadedFileState()
{
    const ReadReport report = Store()->GetPrefsReadReport();
    FileState state{PrefsFilePath(), Store()->GetFiledPrefs(), {}};
    if (report.outcome == ReadOutcome::kDamaged)
        state.damage = DamageReason(report);
    return state;
}

bool IsCredentialName(const std::string& inKey)
{
    const auto& names = CredentialNames();
    return std::find(names.begin(), names.end(), inKey) != names.end();
}

// The file as the store found it, said on standard error when it is damaged.
FileState LoadedFileStateTelling(const Output& inOut)
{
    FileState state = LoadedFileState();
    // A damaged file is read as far as it goes, and the application keeps its bytes before a
    // save replaces it (a look saves nothing, so it is the application's next save).
    if (!state.damage.empty())
        inOut.Note(
            "the preference file " + state.path + " is damaged (" + state.damage +
            "): the application reads what it can, and keeps the file's bytes as " +
            U8(fdn::CPreferences::GetDamagedCopyFile(vyrcore::filesupport::File(U16(state.path)))
                   .FullPath()) +
            " when it next saves");
    SayCredentialsInDamagedFile();
    // A credential's value is never shown: an earlier version's plain value under a declared
    // name is left out.
    for (const auto& name : CredentialNames())
        if (state.orvo.Remove(name))
            inOut.Note(name + " is a credential: its value in the preference file is not shown ('" +
                       "credential check " + name + "' moves it into the secure store)");
    return state;
}

// What the store holds for inKey as a value of inType, or nullopt.
std::optional<nlohmann::json> StoreValue(const std::string& inKey, const std::string& inType)
{
    const auto typed = [](const std::string& inName, auto inValue) {
        return nlohmann::json{{"type", inName}, {"value", inValue}};
    };
    bool b;
    std::uint32_t u;
    double d;
    UTF16String s;
    if (inType == "bool" && Store()->GetPref(inKey, b))
        return typed(inType, b);
    if (inType == "uint" && Store()->GetPref(inKey, u))
        return typed(inType, u);
    if (inType == "double" && Store()->GetPref(inKey, d))
        return typed(inType, d);
    if (inType == "string" && Store()->GetPref(inKey, s))
        return typed(inType, U8(s));
    return std::nullopt;
}

// What the application sees for inKey and where it comes from, as git config --show-origin
// and gsettings tell it: {"type", "value", "source"} with "source"
//   "set"      the file holds a value the user or the application saved;
//   "default"  the library's default (the file lacks the key, or holds exactly the default that
//              loading wrote into it; compared with the defaults table);
//   "ignored"  the file holds a value the store does not take, with "reason" and the file's
//              value as "ignoredFileValue": another type, or a value that loading puts the
//              default back over (a time key is kept only beside its switch).
// A default the store does not hold (a time key removed while its switch stays) carries a
// "reason" too. nullopt when neither the file nor the defaults have the key.
std::optional<nlohmann::json> SeenValue(const FileState& inFile, const std::string& inKey)
{
    const std::optional<nlohmann::json> inFileValue = ValueToJson(inFile.orvo, inKey);
    const std::optional<nlohmann::json> defaultValue =
        ValueToJson(fdn::CPreferences::GetDefaultPrefs(), inKey);
    if (!defaultValue)
    {
        if (!inFileValue)
            return std::nullopt;
        nlohmann::json seen = *inFileValue;
        seen["source"] = "set";
        return seen;
    }
    const std::string type = DefaultType(inKey);
    const std::optional<nlohmann::json> stored = StoreValue(inKey, type);
    nlohmann::json seen = stored ? *stored : *defaultValue;
    if (!inFileValue)
    {
        seen["source"] = "default";
        if (!stored)
            seen["reason"] = "not in the file, and loading does not fill it in while its switch "
                             "is there";
        return seen;
    }
    if (stored && *stored == *inFileValue)
    {
        seen["source"] = *inFileValue == *defaultValue ? "default" : "set";
        return seen;
    }
    seen["source"] = "ignored";
    seen["ignoredFileValue"] = *inFileValue;
    seen["reason"] =
        (*inFileValue)["type"] != type
            ? "the file holds a " + (*inFileValue)["type"].get<std::string>() + ", and '" + inKey +
                  "' holds a " + type
            : std::string("loading puts the default back: the key is kept only beside its switch");
    return seen;
}

std::string SeenText(const std::string& inKey, const nlohmann::json& inSeen)
{
    std::string text = inKey + " (" + inSeen["type"].get<std::string>() +
                       ") = " + JsonValueToText(inSeen) + " [" +
                       inSeen["source"].get<std::string>();
    if (inSeen.contains("ignoredFileValue"))
        text += ": the file's " + JsonValueToText(inSeen["ignoredFileValue"]) + " is not used, " +
                inSeen["reason"].get<std::string>();
    else if (inSeen.contains("reason"))
        text += ": " + inSeen["reason"].get<std::string>();
    return text + "]";
}

PrefValue ParsePrefValue(const std::string& inType, const std::string& inText)
{
    if (inType == "bool")
    {
        if (const auto value = ParseBool(inText))
            return *value;
        UsageError("'" + inText + "' is not a bool; use true or false");
    }
    if (inType == "uint")
    {
        if (const auto value = ParseDecimalUInt(inText))
            return *value;
        UsageError("'" + inText + "' is not an unsigned 32-bit integer (0 to 4294967295)");
    }
    if (inType == "double")
    {
        if (const auto value = ParseDouble(inText))
            return *value;
        UsageError("'" + inText + "' is not a finite number");
    }
    if (inType != "string")
        UsageError("TYPE is bool, uint, double or string, not '" + inType + "'");
    CheckUTF8("VALUE", inText);
    return U16(inText);
}

// The type of the value the preference file holds under inKey, or "" when it holds none (a
// look: nothing is made or written). What the tool cannot set (a list, an array, data, a date,
// an integer beyond 32 bits) is a usage error.
std::string FiledType(const std::string& inKey)
{
    if (!vyrcore::string::IsValidUTF8(inKey))
        return {};
    LibraryLook look;
    const std::optional<nlohmann::json> value = ValueToJson(Store()->GetFiledPrefs(), inKey);
    if (!value)
        return {};
    const std::string type = (*value)["type"].get<std::string>();
    if (type != "bool" && type != "uint" && type != "double" && type != "string")
        UsageError("'" + inKey + "' holds " + (type == "array" || type == "integer" ? "an " : "a ") +
                   type + " in the preference file, which 'prefs set' "
                   "cannot write; 'prefs unset " + inKey + "' removes it");
    return type;
}

void CheckKey(const std::string& inKey, bool inNewAllowed)
{
    CheckUTF8("KEY", inKey);
    CheckNotBlank("KEY", inKey);
    if (inNewAllowed || IsKnownKey(inKey))
        return;
    UsageError("'" + inKey + "' is not a preference of this library" +
               DidYouMean(inKey, fdn::CPreferences::GetKnownKeys()) +
               "; give --new to add it all the same");
}

void RunPath(const Output& inOut)
{
    LibraryLook look;
    const ReadReport report = Store()->GetPrefsReadReport();
    nlohmann::json doc = {{"preferencesFolder", PrefsFolderPath()},
                          {"preferencesFile", PrefsFilePath()},
                          {"user", U8(Store()->GetCurrentUser())},
                          {"preferencesFileRead", ReadOutcomeName(report.outcome)}};
    std::string read = report.outcome == ReadOutcome::kNoFile ? "no file there"
                       : report.outcome == ReadOutcome::kRead ? "read"
                                                              : "damaged";
    if (report.outcome == ReadOutcome::kDamaged)
    {
        doc["damage"] = DamageReason(report);
        read += " (" + DamageReason(report) + ")";
    }
    inOut.Emit(doc,
               "folder: " + PrefsFolderPath() + "\nfile: " + PrefsFilePath() + "\nread: " + read);
}

// Prints a listing entry by entry as it is made, so that listing a large file takes the
// memory of one entry beyond the loaded file, not that of the whole listing twice over: with
// --json the document Emit would print for {"preferencesFile": PATH, "preferences": {KEY:
// VALUE...}} (the keys given in order), else a line per entry.
class ListingWriter
{
public:
    explicit ListingWriter(const Output& inOut) : mJson(inOut.json)
    {
        if (mJson)
            std::cout << "{\n  \"preferences\": {";
    }

    void Add(const std::string& inKey, const nlohmann::json& inValue, const std::string& inLine)
    {
        if (!mJson)
        {
            std::cout << inLine << "\n";
            return;
        }
        std::string value = inValue.dump(2);
        for (std::size_t at = value.find('\n'); at != std::string::npos;
             at = value.find('\n', at + 5))
            value.replace(at, 1, "\n    ");
        std::cout << (mEmpty ? "\n    " : ",\n    ") << nlohmann::json(inKey).dump() << ": "
                  << value;
        mEmpty = false;
    }

    // inNoneLine: the text's line when there was no entry ("" for none).
    void Finish(const std::string& inPath, const std::string& inNoneLine)
    {
        if (mJson)
            std::cout << (mEmpty ? "}" : "\n  }") << ",\n  \"preferencesFile\": "
                      << nlohmann::json(inPath).dump() << "\n}\n";
        else if (mEmpty && !inNoneLine.empty())
            std::cout << inNoneLine << "\n";
    }

private:
    bool mJson;
    bool mEmpty = true;
};

void RunList(const Output& inOut, const ListOptions& inOptions)
{
    LibraryLook look;
    FileState file = LoadedFileStateTelling(inOut);
    ListingWriter listing(inOut);
    if (inOptions.fileOnly)
    {
        std::vector<std::string> keys = file.orvo.Keys();
        std::sort(keys.begin(), keys.end());
        for (const auto& key : keys)
        {
            const nlohmann::json typed = *ValueToJson(file.orvo, key);
            listing.Add(key, typed,
                        key + " (" + typed["type"].get<std::string>() +
                            ") = " + JsonValueToText(typed));
        }
    }
    else
    {
        std::set<std::string> keys;
        for (auto& key : file.orvo.Keys())
            keys.insert(std::move(key));
        for (auto& key : fdn::CPreferences::GetDefaultPrefs().Keys())
            keys.insert(std::move(key));
        for (const auto& key : keys)
        {
            const std::optional<nlohmann::json> seen = SeenValue(file, key);
            if (!seen)
                continue;
            listing.Add(key, *seen, SeenText(key, *seen));
        }
    }
    listing.Finish(file.path, inOptions.fileOnly && file.orvo.IsEmpty()
                                  ? "(" + file.path + " holds no preferences)"
                                  : std::string());
}

void RunGet(const Output& inOut, const KeyOptions& inOptions)
{
    const std::string& key = inOptions.key;
    LibraryLook look;
    // A declared credential: one answer, whether or not the file still holds a value.
    if (IsCredentialName(key))
        Fail(LoadedFileState().orvo.Has(key)
                 ? key + " is a credential: its value in the preference file is not shown "
                         "('credential check " + key + "' moves it into the secure store)"
                 : key + " is a credential: its value is kept in the secure store and never "
                         "shown ('credential check " + key + "' says whether one is stored)");
    const FileState file = LoadedFileStateTelling(inOut);
    const std::optional<nlohmann::json> seen = SeenValue(file, key);
    if (!seen && IsKnownKey(key))
    {
        // A key the library reads without a default: not set is an answer, not a failure.
        const std::string type = KnownType(key);
        inOut.Emit({{"key", key},
                    {"type", type.empty() ? nlohmann::json() : nlohmann::json(type)},
                    {"value", nullptr},
                    {"source", "unset"}},
                   key + " is not set");
        return;
    }
    if (!seen)
    {
        std::vector<std::string> candidates = fdn::CPreferences::GetKnownKeys();
        for (const auto& inFile : file.orvo.Keys())
            candidates.push_back(inFile);
        const bool noFile = Store()->GetPrefsReadReport().outcome == ReadOutcome::kNoFile;
        Fail("no preference '" + key + "' in " + file.path +
             (noFile ? " (there is no preference file yet)" : "") + DidYouMean(key, candidates));
    }
    nlohmann::json doc = *seen;
    doc["key"] = key;
    std::string text = JsonValueToText(*seen) + " (" + (*seen)["source"].get<std::string>();
    if (seen->contains("ignoredFileValue"))
        text += ": the file's " + JsonValueToText((*seen)["ignoredFileValue"]) + " is not used, " +
                (*seen)["reason"].get<std::string>();
    else if (seen->contains("reason"))
        text += ": " + (*seen)["reason"].get<std::string>();
    inOut.Emit(doc, text + ")");
}

// A key of the library's table: its type, default, switch and what the library does with it.
// Needs no file and touches none.
void RunDescribe(const Output& inOut, const KeyOptions& inOptions)
{
    const std::string& key = inOptions.key;
    const fdn::PrefKeyInfo* info = fdn::LookUpPrefKey(key);
    if (info == nullptr)
        Fail("'" + key + "' is not a preference of this library" +
             DidYouMean(key, fdn::CPreferences::GetKnownKeys()) +
             "; the application may keep it, and this library knows nothing of it");
    const std::string type = KnownType(key);
    const std::optional<nlohmann::json> fallback =
        ValueToJson(fdn::CPreferences::GetDefaultPrefs(), key);
    const std::string_view purpose = fdn::PrefKeyPurposeOf(key);
    std::string what = purpose.empty() ? std::string("Read and written by the application; this "
                                                     "library only keeps it")
                                       : std::string(purpose);
    if (purpose.empty() && fallback)
        what += ", and loading fills in its default when the file lacks it or holds another type";
    if (purpose.empty())
        what += ".";
    std::string text = key + "\n  type: " + (type.empty() ? "any (the application's own)" : type);
    text += "\n  default: " + (fallback ? JsonValueToText(*fallback) : std::string("none"));
    if (!info->switchKey.empty())
        text += "\n  goes with: " + std::string(info->switchKey);
    text += "\n  " + what;
    inOut.Emit({{"key", key},
                {"type", type.empty() ? nlohmann::json() : nlohmann::json(type)},
                {"default", fallback ? *fallback : nlohmann::json()},
                {"switch", info->switchKey.empty() ? nlohmann::json()
                                                   : nlohmann::json(std::string(info->switchKey))},
                {"readByLibrary", !purpose.empty()},
                {"description", what}},
               text);
}

void RunSet(const Output& inOut, const SetOptions& inOptions)
{
    const std::string& key = inOptions.key;
    // A credential's value belongs in the secure store, and on no command line, where other
    // users of the machine can see it; the value given is not repeated.
    if (IsCredentialName(key))
        UsageError("'" + key + "' is a credential: store it with 'credential set " + key +
                   "', which reads the value from standard input");
    PropList expected;
    std::string path;
    {
        LibrarySession session;
        path = PrefsFilePath();
        const bool stored = std::visit(
            [&](const auto& inValue)
            {
                expected.SetValue(key, inValue);
                return Store()->SetPref(key, inValue);
            },
            inOptions.value);
        if (!stored)
            Fail("'" + key +
                 "' cannot hold that value in a preference file (text with control "
                 "characters cannot be stored)");
    } // the library shuts down and saves what changed
    const bool saved =
        CheckSaved(fdn::CPreferences::GetLastSaveOutcome(), "the new value of '" + key + "'", path);
    nlohmann::json doc = *ValueToJson(expected, key);
    doc["key"] = key;
    doc["preferencesFile"] = path;
    doc["saved"] = saved;
    inOut.Emit(doc, key + " = " + JsonValueToText(doc) + SavedText(saved, path));
}

// A time that goes with the switch inSwitch is kept only beside it: without the switch the
// library reads the time as its default at the next start, and the save after that puts the
// default in its place. The removal of the switch says so for each time the file holds.
void WarnOfTimesWithoutTheirSwitch(const Output& inOut, const FileState& inFile,
                                   const std::string& inSwitch)
{
    for (const fdn::PrefKeyInfo& info : fdn::kPrefKeyTable)
    {
        if (info.switchKey != inSwitch)
            continue;
        const std::string time(info.name);
        const std::optional<nlohmann::json> filed = ValueToJson(inFile.orvo, time);
        const std::optional<nlohmann::json> fallback =
            ValueToJson(fdn::CPreferences::GetDefaultPrefs(), time);
        if (!filed || !fallback || *filed == *fallback)
            continue;
        inOut.Note(time + " goes with " + inSwitch + ": without it the application reads " +
                   time + " as " + JsonValueToText(*fallback) + " (the default) from the next "
                   "start on, and the file's " + JsonValueToText(*filed) +
                   " is replaced then; 'prefs set " + inSwitch + " ...' keeps it");
    }
}

void RunUnset(const Output& inOut, const KeyOptions& inOptions)
{
    const std::string& key = inOptions.key;
    std::string path;
    {
        LibrarySession session;
        path = PrefsFilePath();
        const FileState file = LoadedFileStateTelling(inOut);
        if (!file.damage.empty())
            Fail("the preference file " + path + " is damaged; nothing is removed from it");
        if (!file.orvo.Has(key))
            Fail("the preference file " + path + " holds no '" + key + "'" +
                 DidYouMean(key, file.orvo.Keys()));
        Store()->RemovePref(key);
        WarnOfTimesWithoutTheirSwitch(inOut, file, key);
    } // the library shuts down and saves the removal
    // Nothing to save means another process removed the key meanwhile: it is gone all the same.
    CheckSaved(fdn::CPreferences::GetLastSaveOutcome(), "the removal of '" + key + "'", path);
    const std::optional<nlohmann::json> defaultValue =
        ValueToJson(fdn::CPreferences::GetDefaultPrefs(), key);
    inOut.Emit({{"key", key}, {"preferencesFile", path}},
               "removed " + key + " from " + path +
                   (defaultValue ? " (the library's default is " + JsonValueToText(*defaultValue) +
                                       "; 'prefs reset " + key + "' stores it)"
                                 : std::string()));
}

// Puts inKey's default back through the store's merging save, or removes a key the library
// has no default for.
void RunResetKey(const Output& inOut, const std::string& inKey)
{
    const PropList& defaults = fdn::CPreferences::GetDefaultPrefs();
    const std::optional<nlohmann::json> defaultValue = ValueToJson(defaults, inKey);
    std::string path;
    {
        LibrarySession session;
        path = PrefsFilePath();
        bool b;
        std::uint32_t u;
        double d;
        UTF16String text;
        if (defaults.GetValue(inKey, b))
            Store()->SetPref(inKey, b);
        else if (defaults.GetValue(inKey, u))
            Store()->SetPref(inKey, u);
        else if (defaults.GetValue(inKey, d))
            Store()->SetPref(inKey, d);
        else if (defaults.GetValue(inKey, text))
            Store()->SetPref(inKey, text);
        else
            Store()->RemovePref(inKey);
    } // the library shuts down and saves the change
    const bool saved =
        CheckSaved(fdn::CPreferences::GetLastSaveOutcome(), "the default of '" + inKey + "'", path);
    nlohmann::json doc = {{"key", inKey}, {"preferencesFile", path}, {"saved", saved}};
    if (defaultValue)
        doc["default"] = *defaultValue;
    inOut.Emit(doc, (defaultValue ? inKey + " = " + JsonValueToText(*defaultValue) + " (default)"
                                  : inKey + " removed (the library has no default for it)") +
                        SavedText(saved, path));
}

// Writes inText to inPath, replacing what it held; false with errno when that failed.
bool WriteWholeFile(const std::string& inPath, const std::string& inText)
{
    std::ofstream out(inPath, std::ios::binary | std::ios::trunc);
    out << inText;
    out.close();
    if (!out && errno == 0)
        errno = EIO;
    return static_cast<bool>(out);
}

// What the folder holds, one entry a line ("Presets/ (3 files)"), for the reset to name.
std::vector<std::string> FolderEntries(const std::string& inFolder)
{
    namespace fs = std::filesystem;
    std::vector<std::string> entries;
    std::error_code error;
    for (fs::directory_iterator it(inFolder, error), end; !error && it != end; it.increment(error))
    {
        std::string entry = it->path().filename().string();
        if (it->is_directory(error) && !it->is_symlink(error))
        {
            std::size_t files = 0;
            std::error_code inner;
            for (fs::recursive_directory_iterator sub(it->path(), inner), subEnd;
                 !inner && sub != subEnd; sub.increment(inner))
                files += sub->is_directory(inner) ? 0 : 1;
            entry += "/ (" + std::to_string(files) + (files == 1 ? " file)" : " files)");
        }
        entries.push_back(EscapeControls(entry));
    }
    if (error)
        Fail("cannot look into the preferences folder " + inFolder + ": " + error.message());
    std::sort(entries.begin(), entries.end());
    return entries;
}

void RunReset(const Output& inOut, const ResetOptions& inOptions)
{
    if (!inOptions.key.empty())
        return RunResetKey(inOut, inOptions.key);
    std::string folder;
    {
        LibraryLook look;
        folder = PrefsFolderPath();
    }
    std::error_code error;
    if (!std::filesystem::exists(folder, error))
    {
        inOut.Emit({{"deleted", nullptr}, {"folder", folder}},
                   "nothing to delete: " + folder + " does not exist");
        return;
    }
    const std::vector<std::string> entries = FolderEntries(folder);
    std::string listed;
    for (const auto& entry : entries)
        listed += "\n  " + entry;
    if (inOptions.dryRun || !inOptions.yes)
    {
        const std::string what = "deletes " + EscapeControls(folder) + " and everything in it: every user's " +
                                 "preferences, the encoding logs, and the presets, export " +
                                 "templates and rules kept there:" + listed;
        if (inOptions.dryRun)
        {
            inOut.Emit({{"folder", folder}, {"wouldDelete", entries}}, "prefs reset --yes " + what);
            return;
        }
        throw ToolError(kExitFailure,
                        "this " + what + "\nrun 'orvo-foundation prefs reset --yes' to do it", true);
    }
    LibrarySession session;
    Reports reports;
    int cleared = -1;
    try
    {
        cleared = Store()->ClearPreferences();
    }
    catch (const vyrcore::filesupport::filesystem_exception& e)
    {
        Fail("the preferences folder " + folder + " was not deleted whole: " + e.Reason());
    }
    if (cleared != 0 || !reports.Empty())
        Fail("the preferences folder " + folder + " was not deleted" +
             (reports.Empty() ? std::string() : ": " + reports.First()));
    if (std::filesystem::exists(folder, error))
        Fail("the preferences folder " + folder + " could not be deleted completely");
    inOut.Emit({{"deleted", folder}, {"entries", entries}}, "deleted " + folder + listed);
}
// The "Orvo" list as the file holds it, declared credentials left out, in a root list as the
// preference file has it: what export writes and import reads.
void RunExport(const Output& inOut, const FileOptions& inOptions)
{
    PropList root;
    {
        LibraryLook look;
        PropList orvo = Store()->GetFiledPrefs();
        for (const auto& name : CredentialNames())
            orvo.Remove(name);
        root.SetSubList("Orvo", orvo);
    }
    if (inOut.json)
    {
        const std::string text = PropListToJson(*root.GetSubList("Orvo")).dump(2) + "\n";
        if (inOptions.file.empty())
            std::cout << text;
        else if (!WriteWholeFile(inOptions.file, text))
            Fail("cannot write " + inOptions.file + ": " + std::strerror(errno));
        return;
    }
    try
    {
        if (inOptions.file.empty())
            std::cout << vyrcore::proplist::utils::SerializeToXML(root);
        else
            vyrcore::proplist::utils::SavePropList(U16(inOptions.file), root);
    }
    catch (const vyrcore::filesupport::file_exception& e)
    {
        Fail(std::string("cannot export the preferences: ") + e.what());
    }
}

// Why the entry inKey of an imported list may not be imported, or "".
std::string RefusedImport(const PropList& inList, const std::string& inKey)
{
    const auto& credentials = CredentialNames();
    if (std::find(credentials.begin(), credentials.end(), inKey) != credentials.end())
        return "'" + inKey +
               "' is a credential: it goes into the secure store with 'credential "
               "set', never into the preference file";
    const std::optional<nlohmann::json> value = ValueToJson(inList, inKey);
    const std::string type = (*value)["type"].get<std::string>();
    if (type != "bool" && type != "uint" && type != "double" && type != "string")
        return "'" + inKey + "' holds a " + type + ", which the store takes only from its own file";
    const std::string known = DefaultType(inKey);
    if (!known.empty() && known != type)
        return "'" + inKey + "' holds a " + known + ", not a " + type;
    return {};
}

// Applies a list that export wrote (or any property list whose "Orvo" list, or root, holds
// preferences) through the store's merging save: all of it, or, when one entry is refused,
// nothing.
void RunImport(const Output& inOut, const FileOptions& inOptions)
{
    PropList root;
    try
    {
        vyrcore::proplist::utils::LoadPropList(U16(inOptions.file), root, true);
    }
    catch (const vyrcore::filesupport::file_exception& e)
    {
        Fail(std::string("cannot import: ") + e.what());
    }
    const PropList* orvo = root.GetSubList("Orvo") != nullptr ? root.GetSubList("Orvo") : &root;
    for (const auto& key : orvo->Keys())
        if (const std::string why = RefusedImport(*orvo, key); !why.empty())
            Fail("nothing was imported: " + why);
    std::string path;
    {
        LibrarySession session;
        path = PrefsFilePath();
        for (const auto& key : orvo->Keys())
        {
            bool b;
            std::uint32_t u;
            double d;
            UTF16String text;
            const std::string type = (*ValueToJson(*orvo, key))["type"].get<std::string>();
            if (type == "bool" && orvo->GetValue(key, b))
                Store()->SetPref(key, b);
            else if (type == "uint" && orvo->GetValue(key, u))
                Store()->SetPref(key, u);
            else if (type == "double" && orvo->GetValue(key, d))
                Store()->SetPref(key, d);
            else if (orvo->GetValue(key, text))
                Store()->SetPref(key, text);
        }
    } // the library shuts down and saves what changed
    const bool saved =
        CheckSaved(fdn::CPreferences::GetLastSaveOutcome(), "the imported preferences", path);
    inOut.Emit({{"imported", orvo->Keys()}, {"preferencesFile", path}, {"saved", saved}},
               "imported " + std::to_string(orvo->Size()) + " preferences from " + inOptions.file +
                   SavedText(saved, path));
}
} // namespace

void AddPrefsCommands(Cli& ioCli)
{
    ioCli.SetArgumentWords("KEY", fdn::CPreferences::GetKnownKeys());
    ioCli.SetArgumentWords("TYPE", {"bool", "uint", "double", "string"});
    CLI::App* prefs = ioCli.AddGroup(ioCli.Root(), "prefs", "The current user's preferences",
                                     "  orvo-foundation prefs list\n"
                                     "  orvo-foundation prefs set IdleTime 7.5\n");

    CLI::App* path = ioCli.AddCommand(*prefs, "path", "Where the preferences folder and file are",
                                      "  orvo-foundation prefs path\n");
    ioCli.OnRun(path, {}, RunPath);

    auto list = std::make_shared<ListOptions>();
    CLI::App* listCommand = ioCli.AddCommand(
        *prefs, "list",
        "Every preference the application sees, with where it comes from (set, default, or "
        "ignored and why)",
        "  orvo-foundation prefs list\n  orvo-foundation prefs list --file --json\n");
    listCommand->add_flag("--file", list->fileOnly, "Only the file's own entries, as they are");
    ioCli.OnRun(listCommand, {}, [list](const Output& inOut) { RunList(inOut, *list); });

    auto get = std::make_shared<KeyOptions>();
    CLI::App* getCommand =
        ioCli.AddCommand(*prefs, "get", "One preference as the application sees it",
                         "  orvo-foundation prefs get OutputFilePath\n");
    getCommand->add_option("KEY", get->key, "Preference key")->required();
    ioCli.OnRun(
        getCommand,
        [get]
        {
            CheckUTF8("KEY", get->key);
            CheckNotBlank("KEY", get->key);
        },
        [get](const Output& inOut) { RunGet(inOut, *get); });

    auto describe = std::make_shared<KeyOptions>();
    CLI::App* describeCommand = ioCli.AddCommand(
        *prefs, "describe",
        "A key's type, default, the switch it goes with, and what the library does with it",
        "  orvo-foundation prefs describe IdleTime\n");
    describeCommand->add_option("KEY", describe->key, "Preference key")->required();
    ioCli.OnRun(
        describeCommand,
        [describe]
        {
            CheckUTF8("KEY", describe->key);
            CheckNotBlank("KEY", describe->key);
        },
        [describe](const Output& inOut) { RunDescribe(inOut, *describe); });

    auto set = std::make_shared<SetOptions>();
    CLI::App* setCommand =
        ioCli.AddCommand(*prefs, "set", "Change one preference and save the file",
                         "  orvo-foundation prefs set IncrementOutputFilePath false\n"
                         "  orvo-foundation prefs set OutputFilePath string /media/out\n"
                         "  orvo-foundation prefs set --new MyKey uint 3\n");
    setCommand
        ->add_option("KEY [TYPE] VALUE", set->words,
                     "The key, its type (bool, uint, double or string; may be left out for a key "
                     "whose type the library knows) and the new value")
        ->required()
        ->expected(2, 3);
    setCommand->add_flag("--new", set->isNew, "Allow a key the library does not know");
    ioCli.OnRun(
        setCommand,
        [set]
        {
            set->key = set->words.front();
            // A key added before (with --new) is in the file: a change of it needs no --new,
            // and keeps the type it has there.
            std::string filedType;
            if (!set->isNew && !IsKnownKey(set->key))
                filedType = FiledType(set->key);
            CheckKey(set->key, set->isNew || !filedType.empty());
            const std::string known = filedType.empty() ? KnownType(set->key) : filedType;
            std::string type = set->words.size() == 3 ? set->words[1] : known;
            if (set->words.size() == 3 && type != "bool" && type != "uint" && type != "double" &&
                type != "string")
                UsageError("TYPE is bool, uint, double or string, not '" + type + "'");
            if (type.empty())
                UsageError("the library knows no type for '" + set->key +
                           "': give it (prefs set KEY TYPE VALUE)");
            if (!known.empty() && type != known)
                UsageError("'" + set->key + "' holds a " + known + ", not a " + type);
            set->value = ParsePrefValue(type, set->words.back());
            CheckRange(set->key, set->value);
        },
        [set](const Output& inOut) { RunSet(inOut, *set); });

    auto unset = std::make_shared<KeyOptions>();
    CLI::App* unsetCommand =
        ioCli.AddCommand(*prefs, "unset",
                         "Remove one preference from the file ('prefs get KEY' then says what "
                         "the application sees in its place)",
                         "  orvo-foundation prefs unset OutputFilePath\n");
    unsetCommand->add_option("KEY", unset->key, "Preference key")->required();
    ioCli.OnRun(
        unsetCommand,
        [unset]
        {
            CheckUTF8("KEY", unset->key);
            CheckNotBlank("KEY", unset->key);
        },
        [unset](const Output& inOut) { RunUnset(inOut, *unset); });

    auto exportOptions = std::make_shared<FileOptions>();
    CLI::App* exportCommand = ioCli.AddCommand(
        *prefs, "export",
        "Write the preference file's own entries (credentials left out) as a property list, or "
        "as JSON with --json, to FILE or standard output",
        "  orvo-foundation prefs export backup.plist\n"
        "  orvo-foundation prefs export --json\n");
    exportCommand->add_option("FILE", exportOptions->file, "Where to write them");
    ioCli.OnRun(
        exportCommand, [exportOptions] { CheckUTF8("FILE", exportOptions->file); },
        [exportOptions](const Output& inOut) { RunExport(inOut, *exportOptions); });

    auto importOptions = std::make_shared<FileOptions>();
    CLI::App* importCommand = ioCli.AddCommand(
        *prefs, "import",
        "Apply the preferences of FILE (as export writes it) and save: all of them, or none "
        "when one is of the wrong type or a credential",
        "  orvo-foundation prefs import backup.plist\n");
    importCommand->add_option("FILE", importOptions->file, "The property list to import")
        ->required();
    ioCli.OnRun(
        importCommand, [importOptions] { CheckUTF8("FILE", importOptions->file); },
        [importOptions](const Output& inOut) { RunImport(inOut, *importOptions); });

    auto reset = std::make_shared<ResetOptions>();
    CLI::App* resetCommand = ioCli.AddCommand(
        *prefs, "reset",
        "Put one preference's default back, or delete the preferences folder with everything "
        "in it (each user's preferences, the logs, presets, templates and rules)",
        "  orvo-foundation prefs reset IdleTime\n"
        "  orvo-foundation prefs reset --dry-run\n"
        "  orvo-foundation prefs reset --yes\n");
    resetCommand->add_option("KEY", reset->key, "The preference to put back to its default");
    resetCommand->add_flag("--yes", reset->yes, "Confirm the deletion of the whole folder");
    resetCommand->add_flag("--dry-run", reset->dryRun,
                           "List what the deletion would take, and delete nothing");
    ioCli.OnRun(
        resetCommand,
        [reset]
        {
            if (reset->key.empty())
                return;
            CheckKey(reset->key, true);
            if (reset->yes || reset->dryRun)
                UsageError("--yes and --dry-run are for the whole folder, not one KEY");
        },
        [reset](const Output& inOut) { RunReset(inOut, *reset); });
}
} // namespace orvotool
