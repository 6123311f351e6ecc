// The test controls of the core library, reaching the stand-in through the table it hands over when
// it loads (src/TestAccess.h).
#include "vyrcore/testing/config.h"
#include "vyrcore/testing/securestore.h"
#include "vyrcore/testing/threads.h"

#include "TestAccess.h"

namespace
{
const vyrcore::detail::TestAccess& Access()
{
    return orvo::platform::TestAccessOf<vyrcore::detail::TestAccess>("vyrcore");
}
} // namespace

namespace vyrcore::testing
{
void SetBetaPrime(bool inBeta)
{
    Access().setBetaPrime(inBeta);
}

void SetApplicationName(const UTF16String& inName)
{
    Access().setApplicationName(inName);
}

void SetSuiteClientVersion(const UTF16String& inDisplay, const UTF16String& inNumberOnly)
{
    Access().setSuiteClientVersion(inDisplay, inNumberOnly);
}

void SetAppVersionInfo(const versioninfo::VersionInfo& inInfo)
{
    Access().setAppVersionInfo(inInfo);
}

std::size_t AppVersionInfoFetchCount()
{
    return Access().appVersionInfoFetchCount();
}

void SetAllUsersDocumentsDir(const UTF16String& inPath)
{
    Access().setAllUsersDocumentsDir(inPath);
}

std::size_t MainThreadRegistrationCount()
{
    return Access().mainThreadRegistrationCount();
}

void SetSecureStoreTimeout(std::chrono::milliseconds inTimeout)
{
    Access().setSecureStoreTimeout(inTimeout);
}
} // namespace vyrcore::testing
