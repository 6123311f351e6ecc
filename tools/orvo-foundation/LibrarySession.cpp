// The library's start and stop for one command (LibrarySession, LibraryLook), and where the
// library keeps the preferences.
#include "LibrarySession.h"

#include <cerrno>
#include <cstring>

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
        fdn::CPreferences::GetInstance()->DeclareCredentialName(name);
}
} // namespace

void StartCore()
{
    fdn::InitVYRCore();
    if (!fdn::CPreferences::GetSystemPrefsDir().IsEmpty())
        return;
    // The library absorbed the folder error: find the path without making it, then ask the
    // system why it cannot be made.
    fdn::CPreferences::SetReadOnly(true);
    const vyrcore::filesupport::Dir folder = fdn::CPreferences::GetSystemPrefsDir();
    fdn::CPreferences::SetReadOnly(false);
    std::string reason = "the documents folder is not known";
    if (!folder.IsEmpty())
    {
        try
        {
            folder.Create();
        }
        catch (const vyrcore::filesupport::filesystem_exception& e)
        {
            reason = e.Reason();
        }
    }
    Fail("cannot make the preferences folder " + U8(folder.FullPath()) + ": " + reason);
}

LibrarySession::LibrarySession()
{
    StartCore();
    fdn::Initialize();
    DeclareCredentialNames();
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

std::string WhyNotWritable(const std::string& inPath)
{
    const int fd = open(inPath.c_str(), O_WRONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd >= 0)
    {
        close(fd);
        return {};
    }
    if (errno != ENOENT)
        return std::strerror(errno);
    const std::string folder = inPath.substr(0, inPath.find_last_of('/'));
    if (access(folder.c_str(), W_OK) != 0)
        return folder + ": " + std::strerror(errno);
    return {};
}

std::string PrefsFilePath()
{
    const fdn::CPreferences* store = fdn::CPreferences::GetInstance();
    return U8(fdn::CPreferences::GetPrefsFile(store->GetCurrentUser()).FullPath());
}
} // namespace orvotool
