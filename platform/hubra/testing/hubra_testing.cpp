// The test controls of the application object, reaching the stand-in through the table it hands
// over when it loads (src/TestAccess.h).
#include "hubra/testing/app.h"

#include "TestAccess.h"

namespace
{
const hubra::detail::TestAccess& Access()
{
    return orvo::platform::TestAccessOf<hubra::detail::TestAccess>("hubra");
}
} // namespace

namespace hubra::testing
{
void SetAppMissing(bool inMissing)
{
    Access().setAppMissing(inMissing);
}

void SetWorkspaceMissing(bool inMissing)
{
    Access().setWorkspaceMissing(inMissing);
}
} // namespace hubra::testing
