// The stand-in's half of its test controls (see TestAccess.h).
#include "TestAccess.h"

// Hands the test controls their way in, when the program has them (see TestAccess.h).
namespace
{
[[maybe_unused]] const bool sTestAccessAttached = []
{
    if (vyrcore_AttachTestAccess != nullptr)
        vyrcore_AttachTestAccess(vyrcore::detail::TestAccess{
            .setBetaPrime = vyrcore::detail::SetBetaPrime,
            .setApplicationName = vyrcore::detail::SetApplicationName,
            .setSuiteClientVersion = vyrcore::detail::SetSuiteClientVersion,
            .setAppVersionInfo = vyrcore::detail::SetAppVersionInfo,
            .appVersionInfoFetchCount = vyrcore::detail::AppVersionInfoFetchCount,
            .setAllUsersDocumentsDir = vyrcore::detail::SetAllUsersDocumentsDir,
            .mainThreadRegistrationCount = vyrcore::detail::MainThreadRegistrationCount,
            .setSecureStoreTimeout = vyrcore::detail::SetSecureStoreTimeout,
        });
    return true;
}();
} // namespace
