// orvo-foundation prefs: the current user's preferences and their file.
#include <sstream>
#include <variant>

#include "Preferences.h"
#include "Tool.h"
#include "vyrcore/filesupport.h"
#include "vyrcore/string.h"

namespace orvotool
{
namespace fdn = Orvo::foundation;
using vyrcore::proplist::PropList;

namespace
{
// A value of one of the types a preference holds, read from the command line.
using PrefValue = std::variant<bool, std::uint32_t, double, UTF16String>;

struct KeyOptions
{
    std::string key;
};

struct SetOptions
{
    std::string key;
    std::string type;
    std::string text;
    PrefValue value;
};

struct ResetOptions
{
    bool yes = false;
};

fdn::CPreferences* Store()
{
    return fdn::CPreferences::GetInstance();
}

// The "Orvo" list as the current user's file holds it.
PropList ReadFileList()
{
    PropList root;
    return *Store()->ReadOrvoProps(root);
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
    CheckUTF8("VALUE", inText);
    return U16(inText);
}

void RunPath(const Output& inOut)
{
    LibrarySession session;
    const nlohmann::json doc = {{"preferencesFolder", PrefsFolderPath()},
                                {"preferencesFile", PrefsFilePath()},
                                {"user", U8(Store()->GetCurrentUser())}};
    inOut.Emit(doc, "folder: " + PrefsFolderPath() + "\nfile: " + PrefsFilePath());
}

void RunList(const Output& inOut)
{
    LibrarySession session;
    const PropList list = ReadFileList();
    const nlohmann::json values = PropListToJson(list);
    std::ostringstream text;
    if (list.IsEmpty())
        text << "(" << PrefsFilePath() << " holds no preferences yet; the defaults apply)";
    for (const auto& [key, typed] : values.items())
        text << key << " (" << typed["type"].get<std::string>() << ") = " << JsonValueToText(typed)
             << "\n";
    inOut.Emit({{"preferencesFile", PrefsFilePath()}, {"preferences", values}}, text.str());
}

void RunGet(const Output& inOut, const KeyOptions& inOptions)
{
    const std::string& key = inOptions.key;
    LibrarySession session;
    std::optional<nlohmann::json> typed = ValueToJson(ReadFileList(), key);
    const bool fromFile = typed.has_value();
    if (!typed)
    {
        // Not in the file: the store may still hold a default it filled in when loading.
        bool b;
        std::uint32_t u;
        double d;
        UTF16String s;
        if (Store()->GetPref(key, b))
            typed = nlohmann::json{{"type", "bool"}, {"value", b}};
        else if (Store()->GetPref(key, u))
            typed = nlohmann::json{{"type", "uint"}, {"value", u}};
        else if (Store()->GetPref(key, d))
            typed = nlohmann::json{{"type", "double"}, {"value", d}};
        else if (Store()->GetPref(key, s))
            typed = nlohmann::json{{"type", "string"}, {"value", U8(s)}};
    }
    if (!typed)
        Fail("no preference '" + key + "' in " + PrefsFilePath());
    nlohmann::json doc = *typed;
    doc["key"] = key;
    doc["source"] = fromFile ? "file" : "default";
    inOut.Emit(doc, JsonValueToText(*typed));
}

void RunSet(const Output& inOut, const SetOptions& inOptions)
{
    const std::string& key = inOptions.key;
    LibrarySession session;
    PropList expected;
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
    Store()->SaveCurrentPrefs();

    // The store absorbs write errors; reading the file back is how the tool knows.
    if (ValueToJson(ReadFileList(), key) != ValueToJson(expected, key))
        Fail("the new value of '" + key + "' did not reach the disk (" + PrefsFilePath() + ")");
    nlohmann::json doc = *ValueToJson(expected, key);
    doc["key"] = key;
    doc["preferencesFile"] = PrefsFilePath();
    inOut.Emit(doc, key + " = " + JsonValueToText(doc) + " (saved to " + PrefsFilePath() + ")");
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
    CLI::App* prefs = ioCli.AddGroup(ioCli.Root(), "prefs", "The current user's preferences",
                                     "  orvo-foundation prefs list\n"
                                     "  orvo-foundation prefs set IdleTime double 7.5\n");

    CLI::App* path = ioCli.AddCommand(*prefs, "path", "Where the preferences folder and file are",
                                      "  orvo-foundation prefs path\n");
    ioCli.OnRun(path, {}, RunPath);

    CLI::App* list = ioCli.AddCommand(*prefs, "list", "Every preference the user's file holds",
                                      "  orvo-foundation prefs list --json\n");
    ioCli.OnRun(list, {}, RunList);

    auto get = std::make_shared<KeyOptions>();
    CLI::App* getCommand = ioCli.AddCommand(*prefs, "get", "One preference",
                                            "  orvo-foundation prefs get OutputFilePath\n");
    getCommand->add_option("KEY", get->key, "Preference key")->required();
    ioCli.OnRun(
        getCommand, [get] { CheckUTF8("KEY", get->key); },
        [get](const Output& inOut) { RunGet(inOut, *get); });

    auto set = std::make_shared<SetOptions>();
    CLI::App* setCommand =
        ioCli.AddCommand(*prefs, "set", "Change one preference and save the file",
                         "  orvo-foundation prefs set IncrementOutputFilePath bool false\n"
                         "  orvo-foundation prefs set OutputFilePath string /media/out\n");
    setCommand->add_option("KEY", set->key, "Preference key")->required();
    setCommand->add_option("TYPE", set->type, "bool, uint, double or string")
        ->required()
        ->check(CLI::IsMember({"bool", "uint", "double", "string"}));
    setCommand->add_option("VALUE", set->text, "The new value")->required();
    ioCli.OnRun(
        setCommand,
        [set]
        {
            CheckUTF8("KEY", set->key);
            if (set->key.empty())
                UsageError("KEY must not be empty");
            set->value = ParsePrefValue(set->type, set->text);
        },
        [set](const Output& inOut) { RunSet(inOut, *set); });

    auto reset = std::make_shared<ResetOptions>();
    CLI::App* resetCommand =
        ioCli.AddCommand(*prefs, "reset", "Delete the preferences folder with everything in it",
                         "  orvo-foundation prefs reset --yes\n");
    resetCommand->add_flag("--yes", reset->yes, "Confirm the deletion");
    ioCli.OnRun(resetCommand, {}, [reset](const Output& inOut) { RunReset(inOut, *reset); });
}
} // namespace orvotool
