// The stand-in's half of its test controls (see TestAccess.h).
#include "TestAccess.h"

// The test controls' way in, should the program have them (see TestAccess.h).
namespace
{
constexpr vyrcore::detail::TestAccess kTestAccess{
    .setBetaPrime = vyrcore::detail::SetBetaPrime,
    .setApplicationName = vyrcore::detail::SetApplicationName,
    .setSuiteClientVersion = vyrcore::detail::SetSuiteClientVersion,
    .setAppVersionInfo = vyrcore::detail::SetAppVersionInfo,
    .appVersionInfoFetchCount = vyrcore::detail::AppVersionInfoFetchCount,
    .setAllUsersDocumentsDir = vyrcore::detail::SetAllUsersDocumentsDir,
    .mainThreadRegistrationCount = vyrcore::detail::MainThreadRegistrationCount,
    .setSecureStoreTimeout = vyrcore::detail::SetSecureStoreTimeout,
};
[[maybe_unused]] const bool sTestAccessOffered =
    orvo::platform::OfferTestAccess("vyrcore", &kTestAccess);
} // namespace
