// orvo-foundation user: the current cloud user, whose preference file the store uses.
#include <climits>

#include "Commands.h"
#include "Escape.h"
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
struct SetOptions
{
    std::string name;
    std::string lastLogin;
};

// Empty (no user) or a name the library takes for a user.
void CheckUserName(const std::string& inName)
{
    // The name becomes a folder's: the reasons a user can act on come first.
    CheckUTF8("NAME", inName);
    if (inName.size() > NAME_MAX)
        UsageError("NAME is " + std::to_string(inName.size()) +
                   " bytes long, and a folder name holds at most " + std::to_string(NAME_MAX));
    if (!inName.empty() && !fdn::CPreferences::IsUsableUserName(U16(inName)))
        UsageError("NAME must be one plain folder name (not '.', '..', a name with '/' or a "
                   "control character, nor an entry of the preferences folder such as "
                   "'Presets'), or \"\" for no user");
}

void RunGet(const Output& inOut)
{
    LibraryLook look;
    UTF16String user, lastLogin;
    Store()->GetCurrentUser(user, lastLogin);
    user = Store()->GetCurrentUser();
    inOut.Emit({{"user", U8(user)}, {"lastLogin", U8(lastLogin)}},
               user.empty()
                   ? "no current user"
                   : orvo::encoding::EscapeControls(U8(user)) +
                         (lastLogin.empty() ? ""
                                            : " (last login " +
                                                  orvo::encoding::EscapeControls(U8(lastLogin)) +
                                                  ")"));
}

void RunSet(const Output& inOut, const SetOptions& inOptions)
{
    // The store drops a text its settings file cannot carry, and the user with it: such a text
    // is turned away before anything is loaded or saved.
    PropList probe;
    for (const auto& [what, text] :
         {std::pair{"NAME", &inOptions.name}, {"LAST_LOGIN", &inOptions.lastLogin}})
        if (!probe.SetValue("probe", U16(*text)))
            Fail(std::string(what) + " cannot be saved in the settings file (text with control "
                                     "characters cannot be stored)");
    std::string path, prefsFile;
    {
        LibrarySession session;
        Store()->SetCurrentUser(U16(inOptions.name), U16(inOptions.lastLogin));
        path = U8(fdn::CPreferences::GetNuvoSettingsFile().FullPath());
        prefsFile = PrefsFilePath();
    }
    // SetCurrentUser saved the settings file; nothing to save means the user was current
    // already.
    CheckSaved(fdn::CPreferences::GetLastNuvoSaveOutcome(), "the current user", path);
    inOut.Emit({{"user", inOptions.name},
                {"lastLogin", inOptions.lastLogin},
                {"preferencesFile", prefsFile}},
               inOptions.name.empty() ? std::string("no current user")
                                      : "current user: " + inOptions.name);
}
} // namespace

void AddUserCommands(Cli& ioCli)
{
    CLI::App* user = ioCli.AddGroup(ioCli.Root(), "user", "The current cloud user",
                                    "  orvo-foundation user get\n"
                                    "  orvo-foundation user set alice 2026-12-30\n");

    CLI::App* get =
        ioCli.AddCommand(*user, "get", "Who the current user is", "  orvo-foundation user get\n");
    ioCli.OnRun(get, {}, RunGet);

    auto set = std::make_shared<SetOptions>();
    CLI::App* setCommand =
        ioCli.AddCommand(*user, "set", "Make NAME the current user (\"\" for none)",
                         "  orvo-foundation user set alice\n  orvo-foundation user set ''\n");
    setCommand->add_option("NAME", set->name, "User name: one plain folder name")->required();
    setCommand->add_option("LAST_LOGIN", set->lastLogin, "Text of the user's last login");
    ioCli.OnRun(
        setCommand,
        [set]
        {
            CheckUserName(set->name);
            CheckUTF8("LAST_LOGIN", set->lastLogin);
        },
        [set](const Output& inOut) { RunSet(inOut, *set); });
}
} // namespace orvotool
