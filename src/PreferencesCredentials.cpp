// Credentials: values kept in the platform's secure store, one entry per user and name, and
// the move of plain values that an earlier version left in the preference file into it.
#include "Preferences.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "OrvoVersion.h"
#include "PreferencesState.h"
#include "vyrcore/fileio.h"
#include "vyrcore/securestore.h"
#include "vyrcore/string.h"

namespace Orvo::foundation
{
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

// inName as the text of a <key> element.
std::string XMLKey(const UTF8String& inName)
{
    std::string key = "<key>";
    for (const char c : inName)
        switch (c)
        {
        case '&':
            key += "&amp;";
            break;
        case '<':
            key += "&lt;";
            break;
        case '>':
            key += "&gt;";
            break;
        default:
            key += c;
        }
    return key + "</key>";
}

// The bytes of the regular file at inPath, at most inLimit of them; empty when it cannot be read.
std::string ReadBytes(const std::string& inPath, std::size_t inLimit)
{
    const vyrcore::fileio::UniqueFD fd(
        open(inPath.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
    struct stat status;
    if (!fd || fstat(fd.Get(), &status) != 0 || !S_ISREG(status.st_mode))
        return {};
    std::string bytes;
    char buffer[65536];
    while (bytes.size() < inLimit)
    {
        const ssize_t got = read(fd.Get(), buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        bytes.append(buffer, static_cast<std::size_t>(got));
    }
    return bytes;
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

std::vector<UTF8String> CPreferences::GetCredentialNamesInDamagedFile() const
{
    const ReadReport report = mState->prefsFile.LastRead();
    std::vector<UTF8String> names;
    if (report.outcome != ReadOutcome::kDamaged || mCredentialNames.empty())
        return names;
    // The list could not be read whole, so its bytes are searched: a value may stand after
    // the damage. As much as a load reads.
    const std::string bytes = ReadBytes(
        vyrcore::filesupport::FileSystemPath(report.file.FullPath()), std::size_t{256} << 20);
    for (const UTF8String& name : mCredentialNames)
        if (bytes.find(XMLKey(name)) != std::string::npos &&
            std::find(names.begin(), names.end(), name) == names.end())
            names.push_back(name);
    return names;
}

bool CPreferences::GetCredential(const UTF8String& inName, UTF16String& outValue)
{
    const UTF16String user = GetCurrentUser();
    if (vyrcore::securestore::GetSecureStore().Lookup(CredentialKey(user, inName), outValue) ==
        Answer::kDone)
        return true;

    // A value that an earlier version kept in the preference file.
    PropList scratch;
    PropList* fileOrvo = ReadOrvoProps(scratch);
    UTF16String value;
    const vyrcore::securestore::ScopedWipe wipeValue(value);
    const bool found = fileOrvo->GetValue(inName, value);
    WipeCredentials(*fileOrvo);
    if (!found)
        return false;
    if (StoreCredential(user, inName, value) == Answer::kDone && mOrvoPropList != nullptr)
        mOrvoPropList->RemoveWiping(inName);
    outValue.swap(value);
    return true;
}

bool CPreferences::SetCredential(const UTF8String& inName, const UTF16String& inValue)
{
    const bool stored = StoreCredential(GetCurrentUser(), inName, inValue) == Answer::kDone;
    // The older plain value goes only once the secure store holds the new one: a store that
    // cannot take it (unreachable, locked) must not cost the user the credential they had.
    if (stored && mOrvoPropList != nullptr)
        mOrvoPropList->RemoveWiping(inName);
    return stored;
}

void CPreferences::WipeCredentials(PropList& ioList) const
{
    for (const UTF8String& name : mCredentialNames)
        ioList.RemoveWiping(name);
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
            mOrvoPropList->RemoveWiping(name);
        else
            VYR_ASSERT_TEXT(false, kCredentialNotMovedCondition,
                            "credential " + name +
                                " could not be moved into the secure store; it stays in the "
                                "preference file, in the clear, until a store takes it");
    }
}
} // namespace Orvo::foundation
