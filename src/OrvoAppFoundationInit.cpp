// The foundation's counted start-up and shut-down.
#include "OrvoAppFoundation.h"

#include <cstdint>
#include <mutex>

#include "AppUtils.h"
#include "OrvoSharedAsyncExecutor.h"
#include "Preferences.h"
#include "PreferencesSync.h"
#include "vyrcore/threads.h"

namespace Orvo::foundation
{
namespace
{
std::uint32_t sInitCount = 0;
vyrcore::threads::RecursiveMutex sInitMutex;
} // namespace

void Initialize()
{
    std::lock_guard lock(sInitMutex);
    const std::uint32_t oldCount = sInitCount++;
    if (oldCount == 0)
    {
        CPreferences::Initialize();
        OrvoSharedAsyncExecutor::Initialize();
    }
}

void Terminate()
{
    std::lock_guard lock(sInitMutex);
    // A Terminate without its Initialize leaves the count at 0 and stops nothing again.
    if (sInitCount == 0)
        return;
    if (--sInitCount == 0)
    {
        CPreferences::Terminate();
        OrvoSharedAsyncExecutor::Terminate();
        AppUtils::SharedUIUtils::ReleaseSharedPictor();
    }
}
} // namespace Orvo::foundation
