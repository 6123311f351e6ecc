// The test controls of the core library, reaching the stand-in through the table it hands over when
// it loads (src/TestAccess.h).
#include "vyrcore/testing/config.h"
#include "vyrcore/testing/securestore.h"
#include "vyrcore/testing/threads.h"

#include "TestAccess.h"

namespace
{
vyrcore::detail::TestAccess sAccess;
} // namespace

extern "C" __attribute__((visibility("default"))) void
vyrcore_AttachTestAccess(const vyrcore::detail::TestAccess& inAccess)
{
    sAccess = inAccess;
}

namespace vyrcore::testing
{
void SetBetaPrime(bool inBeta)
{
    sAccess.setBetaPrime(inBeta);
}

void SetApplicationName(const UTF16String& inName)
{
    sAccess.setApplicationName(inName);
}

void SetSuiteClientVersion(const UTF16String& inDisplay, const UTF16String& inNumberOnly)
{
    sAccess.setSuiteClientVersion(inDisplay, inNumberOnly);
}

void SetAppVersionInfo(const versioninfo::VersionInfo& inInfo)
{
    sAccess.setAppVersionInfo(inInfo);
}

std::size_t AppVersionInfoFetchCount()
{
    return sAccess.appVersionInfoFetchCount();
}

void SetAllUsersDocumentsDir(const UTF16String& inPath)
{
    sAccess.setAllUsersDocumentsDir(inPath);
}

std::size_t MainThreadRegistrationCount()
{
    return sAccess.mainThreadRegistrationCount();
}

void SetSecureStoreTimeout(std::chrono::milliseconds inTimeout)
{
    sAccess.setSecureStoreTimeout(inTimeout);
}
} // namespace vyrcore::testing
