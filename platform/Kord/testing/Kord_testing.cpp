// The test controls of the host application's kind, reaching the stand-in through the table it
// hands over when it loads (src/TestAccess.h).
#include "Kord/testing/Kord.h"

#include "TestAccess.h"

namespace
{
const Kord::detail::TestAccess& Access()
{
    return orvo::platform::TestAccessOf<Kord::detail::TestAccess>("Kord");
}
} // namespace

namespace Kord::testing
{
void SetRunningBrisk(bool inBrisk)
{
    Access().setRunningBrisk(inBrisk);
}
void SetApplicationType(int inType)
{
    Access().setApplicationType(inType);
}
} // namespace Kord::testing
