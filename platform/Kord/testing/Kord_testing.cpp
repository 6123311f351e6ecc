// The test controls of the host application's kind, reaching the stand-in through the table it
// hands over when it loads (src/TestAccess.h).
#include "Kord/testing/Kord.h"

#include "TestAccess.h"

namespace
{
Kord::detail::TestAccess sAccess;
} // namespace

extern "C" __attribute__((visibility("default"))) void
Kord_AttachTestAccess(const Kord::detail::TestAccess& inAccess)
{
    sAccess = inAccess;
}

namespace Kord::testing
{
void SetRunningBrisk(bool inBrisk)
{
    sAccess.setRunningBrisk(inBrisk);
}
void SetApplicationType(int inType)
{
    sAccess.setApplicationType(inType);
}
} // namespace Kord::testing
