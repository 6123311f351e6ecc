// The library's start and stop for one command (LibrarySession, LibraryLook), and where the
// library keeps the preferences.
#include "LibrarySession.h"

#include <cerrno>
#include <cstring>
#include <filesystem>

#include <fcntl.h>
#include <unistd.h>

#include "Cli.h"
#include "OrvoAppFoundation.h"
#include "OrvoVersion.h"
#include "ValueChecks.h"
#include "vyrcore/filesupport.h"

namespace orvotool
{
namespace fdn = Orvo::foundation;

namespace
{
void DeclareCredentialNames()
{
    for (const auto& name : CredentialNames())
        Store()->DeclareCredentialName(name);
}

// The library falls back to the shared documents folder where HOME names no folder (unset,
// empty, relative, a file, missing). That folder is another place than the user expects, and
// where it passes the rule of the user's own folders only the account that made its folders
// may use it: it is named, once, whenever the store uses it.
void NameSharedFolder(const vyrcore::filesupport::Dir& inPrefsFolder)
{
    namespace commondirs = vyrcore::filesupport::commondirs;
    static bool sNamed = false;
    if (sNamed || inPrefsFolder.IsEmpty() ||
        !(commondirs::UserDocumentsDir() == commondirs::AllUsersDocumentsDir()))
        return;
    sNamed = true;
    Output{}.Note("HOME names no folder of yours, so the preferences are kept in the shared "
                  "documents folder " +
                  U8(commondirs::AllUsersDocumentsDir().FullPath()) + ", at " +
                  U8(inPrefsFolder.FullPath()));
}
} // namespace

void StartCore()
{
    fdn::InitVYRCore();
    const bool found = !fdn::CPreferences::GetSystemPrefsDir().IsEmpty();
    // A folder tightened on the way is said; a refused one leaves no folder and fails.
    const std::string folderReport = fdn::CPreferences::GetPrefsFolderReport();
    if (found)
    {
        NameSharedFolder(fdn::CPreferences::GetSystemPrefsDir());
        if (!folderReport.empty())
            Output{}.Note(folderReport);
        return;
    }
    if (!folderReport.empty())
        Fail("cannot use the preferences folder, whose files must be yours alone: " +
             folderReport + "; nothing is saved");
    // The library absorbed the folder error: find the path without making it, then ask the
    // system why it cannot be made.
    fdn::CPreferences::SetReadOnly(true);
    const vyrcore::filesupport::Dir folder = fdn::CPreferences::GetSystemPrefsDir();
    fdn::CPreferences::SetReadOnly(false);
    const std::string reason = folder.IsEmpty() ? "the documents folder is not known"
                                                : WhyNotMade(folder, "the library could not make it");
    Fail("cannot make the preferences folder " + U8(folder.FullPath()) + ": " + reason);
}

std::string WhyNotMade(const vyrcore::filesupport::Dir& inFolder, const std::string& inFallback)
{
    try
    {
        inFolder.Create();
    }
    catch (const vyrcore::filesupport::filesystem_exception& e)
    {
        return e.Reason();
    }
    return inFallback;
}

std::string WhyNotAppendable(const std::string& inPath)
{
    const int fd = open(inPath.c_str(), O_WRONLY | O_APPEND | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd >= 0)
    {
        close(fd);
        return {};
    }
    if (errno != ENOENT)
        return errno == ELOOP ? std::string("it is a symbolic link") : std::strerror(errno);
    const std::string folder = std::filesystem::path(inPath).parent_path().string();
    if (access(folder.c_str(), W_OK | X_OK) != 0)
        return "it cannot be made in " + folder + ": " + std::strerror(errno);
    return {};
}

LibrarySession::LibrarySession()
{
    StartCore();
    fdn::Initialize();
    DeclareCredentialNames();
    SayCredentialsInDamagedFile();
}

void SayCredentialsInDamagedFile()
{
    static bool sSaid = false;
    const std::vector<std::string> names = Store()->GetCredentialNamesInDamagedFile();
    if (sSaid || names.empty())
        return;
    sSaid = true;
    std::string listed;
    for (std::size_t i = 0; i < names.size(); ++i)
        listed += (i == 0 ? "" : i + 1 == names.size() ? " and " : ", ") + names[i];
    const std::string file = PrefsFilePath();
    Output{}.Note(
        "the damaged preference file " + file + " may hold the credential" +
        (names.size() == 1 ? " " : "s ") + listed + " in the clear, and so may its copy " +
        U8(fdn::CPreferences::GetDamagedCopyFile(vyrcore::filesupport::File(U16(file)))
               .FullPath()) +
        " (kept for you alone, 0600, when the file is next saved): once the value is in the "
        "secure store ('credential set'), remove the copy");
}

LibrarySession::~LibrarySession()
{
    fdn::Terminate();
}

LibraryLook::LibraryLook()
{
    fdn::CPreferences::SetReadOnly(true);
    fdn::InitVYRCore();
    fdn::CPreferences::GetInstance();
    NameSharedFolder(fdn::CPreferences::GetSystemPrefsDir());
    DeclareCredentialNames();
}

LibraryLook::~LibraryLook()
{
    fdn::CPreferences::Terminate();
    fdn::CPreferences::SetReadOnly(false);
}

std::vector<std::string>& CredentialNames()
{
    static std::vector<std::string> sNames;
    return sNames;
}

fdn::CPreferences* Store()
{
    return fdn::CPreferences::GetInstance();
}

std::string PrefsFolderPath()
{
    return U8(fdn::CPreferences::GetSystemPrefsDir().FullPath());
}

std::string PrefsFilePath()
{
    return U8(fdn::CPreferences::GetPrefsFile(Store()->GetCurrentUser()).FullPath());
}

bool CheckSaved(const SaveOutcome& inOutcome, const std::string& inWhat, const std::string& inFile)
{
    if (inOutcome.result != SaveOutcome::Result::kFailed)
        return inOutcome.result == SaveOutcome::Result::kSaved;
    const std::string failed = U8(inOutcome.path);
    const std::string reason =
        inOutcome.error != 0 ? std::strerror(inOutcome.error) : "the library could not save it";
    Fail(inWhat + " did not reach " + inFile + ": " +
         (failed.empty() || failed == inFile ? reason : failed + ": " + reason));
}

std::string SavedText(bool inSaved, const std::string& inFile)
{
    return (inSaved ? " (saved in " : " (unchanged in ") + inFile + ")";
}
} // namespace orvotool
