#include "Kord/Kord.h"

#include "TestAccess.h"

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

namespace detail
{
void SetRunningBrisk(bool inBrisk)
{
    sRunningBrisk = inBrisk;
}

void SetApplicationType(int inType)
{
    sApplicationType = inType;
}

// The test controls' way in, should the program have them (see TestAccess.h).
ORVO_OFFER_TEST_ACCESS(ORVO_KORD_TEST_CONTROLS);
} // namespace detail
} // namespace Kord
