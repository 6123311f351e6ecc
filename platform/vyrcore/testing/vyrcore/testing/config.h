// Test controls of the core library's configuration: what the application cannot set itself.
#pragma once

#include <cstddef>

#include "vyrcore/config.h"

namespace vyrcore::testing
{
void SetBetaPrime(bool inBeta);
void SetApplicationName(const UTF16String& inName);
void SetSuiteClientVersion(const UTF16String& inDisplay, const UTF16String& inNumberOnly);
void SetAppVersionInfo(const versioninfo::VersionInfo& inInfo);
// How often GetAppVersionInfo has been called in this process.
std::size_t AppVersionInfoFetchCount();
// Makes AllUsersDocumentsDir() return inPath (empty restores the default).
void SetAllUsersDocumentsDir(const UTF16String& inPath);
} // namespace vyrcore::testing
