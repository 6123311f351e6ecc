// The stand-in's side of its test controls. The controls are built into vyrcore_testing, a library
// of their own that tests link and that is never installed. When a program has that library
// loaded, the stand-in hands it, as it loads, this table of what the controls may change; in
// any other program (every installed one) the weak reference below stays null and the stand-in
// exports nothing for tests.
#pragma once

#include <chrono>
#include <cstddef>

#include "vyrcore/config.h"

namespace vyrcore::detail
{
// What the test controls do, defined beside the state they change (hidden).
void SetBetaPrime(bool inBeta);
void SetApplicationName(const UTF16String& inName);
void SetSuiteClientVersion(const UTF16String& inDisplay, const UTF16String& inNumberOnly);
void SetAppVersionInfo(const versioninfo::VersionInfo& inInfo);
std::size_t AppVersionInfoFetchCount();
void SetAllUsersDocumentsDir(const UTF16String& inPath);
std::size_t MainThreadRegistrationCount();
void SetSecureStoreTimeout(std::chrono::milliseconds inTimeout);

struct TestAccess
{
    void (*setBetaPrime)(bool inBeta);
    void (*setApplicationName)(const UTF16String& inName);
    void (*setSuiteClientVersion)(const UTF16String& inDisplay, const UTF16String& inNumberOnly);
    void (*setAppVersionInfo)(const versioninfo::VersionInfo& inInfo);
    std::size_t (*appVersionInfoFetchCount)();
    void (*setAllUsersDocumentsDir)(const UTF16String& inPath);
    std::size_t (*mainThreadRegistrationCount)();
    void (*setSecureStoreTimeout)(std::chrono::milliseconds inTimeout);
};
} // namespace vyrcore::detail

extern "C" void vyrcore_AttachTestAccess(const vyrcore::detail::TestAccess& inAccess)
    __attribute__((weak));
