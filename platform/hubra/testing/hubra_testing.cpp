// The test controls of the application object, reaching the stand-in through the table it hands
// over when it loads (src/TestAccess.h).
#include "hubra/testing/app.h"

#include "TestAccess.h"

namespace
{
hubra::detail::TestAccess sAccess;
} // namespace

extern "C" __attribute__((visibility("default"))) void
hubra_AttachTestAccess(const hubra::detail::TestAccess& inAccess)
{
    sAccess = inAccess;
}

namespace hubra::testing
{
void SetAppMissing(bool inMissing)
{
    sAccess.setAppMissing(inMissing);
}

void SetWorkspaceMissing(bool inMissing)
{
    sAccess.setWorkspaceMissing(inMissing);
}
} // namespace hubra::testing
