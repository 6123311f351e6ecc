#include "Kord/Kord.h"

#include <atomic>

namespace Kord
{
namespace
{
std::atomic<bool> sRunningBrisk{false};
std::atomic<int> sApplicationType{1};
} // namespace

bool IsRunningBrisk()
{
    return sRunningBrisk.load();
}
int GetApplicationType()
{
    return sApplicationType.load();
}

namespace testing
{
void SetRunningBrisk(bool inBrisk)
{
    sRunningBrisk = inBrisk;
}
void SetApplicationType(int inType)
{
    sApplicationType = inType;
}
} // namespace testing
} // namespace Kord
