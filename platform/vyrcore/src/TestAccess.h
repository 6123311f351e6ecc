// The test controls' way into the stand-in: the table it offers as it loads (see
// platform/common/TestAccessSupport.h), one entry for each control its testing library has.
#pragma once

#include "TestAccessSupport.h"

#include "vyrcore/testing/config.h"
#include "vyrcore/testing/messaging.h"
#include "vyrcore/testing/securestore.h"
#include "vyrcore/testing/threads.h"
#include "vyrcore/testing/usagelogger.h"

namespace vyrcore::detail
{
// What the test controls do, each defined beside the state it changes (hidden).
decltype(testing::SetBetaPrime) SetBetaPrime;
decltype(testing::SetApplicationName) SetApplicationName;
decltype(testing::SetSuiteClientVersion) SetSuiteClientVersion;
decltype(testing::SetAppVersionInfo) SetAppVersionInfo;
decltype(testing::AppVersionInfoFetchCount) AppVersionInfoFetchCount;
decltype(testing::SetAllUsersDocumentsDir) SetAllUsersDocumentsDir;
decltype(testing::MainThreadRegistrationCount) MainThreadRegistrationCount;
decltype(testing::SetSecureStoreTimeout) SetSecureStoreTimeout;

struct TestAccess
{
    decltype(&testing::SetBetaPrime) setBetaPrime;
    decltype(&testing::SetApplicationName) setApplicationName;
    decltype(&testing::SetSuiteClientVersion) setSuiteClientVersion;
    decltype(&testing::SetAppVersionInfo) setAppVersionInfo;
    decltype(&testing::AppVersionInfoFetchCount) appVersionInfoFetchCount;
    decltype(&testing::SetAllUsersDocumentsDir) setAllUsersDocumentsDir;
    decltype(&testing::MainThreadRegistrationCount) mainThreadRegistrationCount;
    decltype(&testing::SetSecureStoreTimeout) setSecureStoreTimeout;
};
} // namespace vyrcore::detail
