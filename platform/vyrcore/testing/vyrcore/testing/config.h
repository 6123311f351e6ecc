// Test controls of the core library's configuration: what the application cannot set itself.
#pragma once

#include <cstddef>

#include "TestControls.h"
#include "vyrcore/config.h"

// The controls, one X(result, Name, (parameters), (arguments)) each (see TestControls.h).
#define ORVO_VYRCORE_CONFIG_TEST_CONTROLS(X)                                                       \
    X(void, SetBetaPrime, (bool inBeta), (inBeta))                                                 \
    X(void, SetApplicationName, (const UTF16String& inName), (inName))                             \
    X(void, SetSuiteClientVersion,                                                                 \
      (const UTF16String& inDisplay, const UTF16String& inNumberOnly), (inDisplay, inNumberOnly))  \
    X(void, SetAppVersionInfo, (const versioninfo::VersionInfo& inInfo), (inInfo))                 \
    /* How often GetAppVersionInfo has been called in this process. */                             \
    X(std::size_t, AppVersionInfoFetchCount, (), ())                                               \
    /* Makes AllUsersDocumentsDir() return inPath (empty restores the default). */                 \
    X(void, SetAllUsersDocumentsDir, (const UTF16String& inPath), (inPath))

namespace vyrcore::testing
{
ORVO_DECLARE_TEST_CONTROLS(ORVO_VYRCORE_CONFIG_TEST_CONTROLS)
} // namespace vyrcore::testing
