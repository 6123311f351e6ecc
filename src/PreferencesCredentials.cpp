// Credentials: values kept in the platform's secure store, one entry per user and name, and
// the move of plain values that an earlier version left in the preference file into it.
#include "Preferences.h"

#include "OrvoVersion.h"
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

bool CPreferences::GetCredential(const UTF8String& inName, UTF16String& outValue)
{
    const UTF16String user = GetCurrentUser();
    if (vyrcore::securestore::GetSecureStore().Lookup(CredentialKey(user, inName), outValue) ==
        Answer::kDone)
        return true;

    // A value that an earlier version kept in the preference file.
    PropList scratch;
    const PropList* fileOrvo = ReadOrvoProps(scratch);
    UTF16String value;
    const vyrcore::securestore::ScopedWipe wipeValue(value);
    if (!fileOrvo->GetValue(inName, value))
        return false;
    if (StoreCredential(user, inName, value) == Answer::kDone && mOrvoPropList != nullptr)
        mOrvoPropList->Remove(inName);
    outValue.swap(value);
    return true;
}

bool CPreferences::SetCredential(const UTF8String& inName, const UTF16String& inValue)
{
    const bool stored = StoreCredential(GetCurrentUser(), inName, inValue) == Answer::kDone;
    // The older plain value goes only once the secure store holds the new one: a store that
    // cannot take it (unreachable, locked) must not cost the user the credential they had.
    if (stored && mOrvoPropList != nullptr)
        mOrvoPropList->Remove(inName);
    return stored;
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
            mOrvoPropList->Remove(name);
        else
            VYR_ASSERT_TEXT(false, kCredentialNotMovedCondition,
                            "credential " + name +
                                " could not be moved into the secure store; it stays in the "
                                "preference file, in the clear, until a store takes it");
    }
}
} // namespace Orvo::foundation
