// orvo-foundation prefs: the current user's preferences and their file.
//
// path, list and get only look (the store loaded read-only: nothing is made or written). They
// answer what the application sees: the file's values, and the library's defaults where the
// file lacks a key or holds it with a value of another type, each with where it comes from.
// What the file holds, and whether it could be read, is what the store's load found: the tool
// never reads the file itself. set and unset change the store and let its merging save, at
// shut-down, take the change into the file, so that what other processes saved meanwhile
// stays; they report what that save did.
#include <cstring>
#include <set>
#include <sstream>
#include <variant>

#include "Commands.h"
#include "Preferences.h"
#include "Tool.h"
#include "vyrcore/filesupport.h"
#include "vyrcore/string.h"

namespace orvotool
{
namespace fdn = Orvo::foundation;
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

struct ResetOptions
{
    bool yes = false;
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

// What the application sees for inKey: {"type", "value", "source": "file" | "default"}, with
// "ignoredFileValue" when the file holds a value the store did not take; nullopt when neither
// the file nor the defaults have the key.
std::optional<nlohmann::json> SeenValue(const FileState& inFile, const std::string& inKey)
{
    const std::optional<nlohmann::json> inFileValue = ValueToJson(inFile.orvo, inKey);
    const std::string defaultType = DefaultType(inKey);
    const std::optional<nlohmann::json> stored =
        defaultType.empty() ? std::nullopt : StoreValue(inKey, defaultType);
    // Without a default, or where loading kept the file's value of another type (a key that
    // goes with a switch is filled in only with its switch), the store holds the file's value.
    if (!stored)
    {
        if (!inFileValue)
            return std::nullopt;
        nlohmann::json seen = *inFileValue;
        seen["source"] = "file";
        return seen;
    }
    nlohmann::json seen = *stored;
    const bool fromFile = inFileValue && *inFileValue == seen;
    seen["source"] = fromFile ? "file" : "default";
    if (inFileValue && !fromFile)
        seen["ignoredFileValue"] = *inFileValue;
    return seen;
}

std::string SeenText(const std::string& inKey, const nlohmann::json& inSeen)
{
    std::string text = inKey + " (" + inSeen["type"].get<std::string>() +
                       ") = " + JsonValueToText(inSeen) + " [" +
                       inSeen["source"].get<std::string>();
    if (inSeen.contains("ignoredFileValue"))
        text += "; the file's " + JsonValueToText(inSeen["ignoredFileValue"]) + " (" +
                inSeen["ignoredFileValue"]["type"].get<std::string>() + ") is not used";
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

void RunList(const Output& inOut, const ListOptions& inOptions)
{
    LibraryLook look;
    const FileState file = LoadedFileStateTelling(inOut);
    nlohmann::json values = nlohmann::json::object();
    std::ostringstream text;
    if (inOptions.fileOnly)
    {
        values = PropListToJson(file.orvo);
        for (const auto& [key, typed] : values.items())
            text << key << " (" << typed["type"].get<std::string>()
                 << ") = " << JsonValueToText(typed) << "\n";
        if (file.orvo.IsEmpty())
            text << "(" << file.path << " holds no preferences)";
    }
    else
    {
        std::set<std::string> keys;
        for (const auto& key : file.orvo.Keys())
            keys.insert(key);
        for (const auto& key : fdn::CPreferences::GetDefaultPrefs().Keys())
            keys.insert(key);
        for (const auto& key : keys)
        {
            values[key] = *SeenValue(file, key);
            text << SeenText(key, values[key]) << "\n";
        }
    }
    inOut.Emit({{"preferencesFile", file.path}, {"preferences", values}}, text.str());
}

void RunGet(const Output& inOut, const KeyOptions& inOptions)
{
    const std::string& key = inOptions.key;
    LibraryLook look;
    const FileState file = LoadedFileStateTelling(inOut);
    const std::optional<nlohmann::json> seen = SeenValue(file, key);
    if (!seen)
    {
        std::vector<std::string> candidates = fdn::CPreferences::GetKnownKeys();
        for (const auto& inFile : file.orvo.Keys())
            candidates.push_back(inFile);
        Fail("no preference '" + key + "' in " + file.path + DidYouMean(key, candidates));
    }
    nlohmann::json doc = *seen;
    doc["key"] = key;
    std::string text = JsonValueToText(*seen);
    if (seen->contains("ignoredFileValue"))
        text += " (the default: the file's " + JsonValueToText((*seen)["ignoredFileValue"]) +
                " is a " + (*seen)["ignoredFileValue"]["type"].get<std::string>() + ", not a " +
                (*seen)["type"].get<std::string>() + ")";
    inOut.Emit(doc, text);
}

void RunSet(const Output& inOut, const SetOptions& inOptions)
{
    const std::string& key = inOptions.key;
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
    } // the library shuts down and saves the removal
    // Nothing to save means another process removed the key meanwhile: it is gone all the same.
    CheckSaved(fdn::CPreferences::GetLastSaveOutcome(), "the removal of '" + key + "'", path);
    const std::string type = DefaultType(key);
    inOut.Emit({{"key", key}, {"preferencesFile", path}},
               "removed " + key + " from " + path +
                   (type.empty() ? std::string() : " (its default applies from the next start)"));
}

void RunReset(const Output& inOut, const ResetOptions& inOptions)
{
    LibrarySession session;
    const std::string folder = PrefsFolderPath();
    if (!inOptions.yes)
        Fail("this deletes " + folder +
             " with everything in it (every user's preferences and "
             "the encoding logs); run 'orvo-foundation prefs reset --yes' to do it");
    Reports reports;
    if (Store()->ClearPreferences() != 0 || !reports.Empty())
        Fail("the preferences folder " + folder + " was not deleted");
    if (vyrcore::filesupport::Dir(U16(folder)).Exists())
        Fail("the preferences folder " + folder + " could not be deleted completely");
    inOut.Emit({{"deleted", folder}}, "deleted " + folder);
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
        "Every preference the application sees, with where it comes from (file or default)",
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
            CheckKey(set->key, set->isNew);
            const std::string known = DefaultType(set->key);
            std::string type = set->words.size() == 3 ? set->words[1] : known;
            if (type.empty())
                UsageError("the library knows no type for '" + set->key +
                           "': give it (prefs set KEY TYPE VALUE)");
            if (!known.empty() && type != known)
                UsageError("'" + set->key + "' holds a " + known + ", not a " + type);
            set->value = ParsePrefValue(type, set->words.back());
        },
        [set](const Output& inOut) { RunSet(inOut, *set); });

    auto unset = std::make_shared<KeyOptions>();
    CLI::App* unsetCommand =
        ioCli.AddCommand(*prefs, "unset",
                         "Remove one preference from the file (a default comes back at the next "
                         "start)",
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

    auto reset = std::make_shared<ResetOptions>();
    CLI::App* resetCommand =
        ioCli.AddCommand(*prefs, "reset", "Delete the preferences folder with everything in it",
                         "  orvo-foundation prefs reset --yes\n");
    resetCommand->add_flag("--yes", reset->yes, "Confirm the deletion");
    ioCli.OnRun(resetCommand, {}, [reset](const Output& inOut) { RunReset(inOut, *reset); });
}
} // namespace orvotool
