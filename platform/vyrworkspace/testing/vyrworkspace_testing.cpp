// The test controls of the workspace and its windows, reaching the stand-in through the table it
// hands over when it loads (src/TestAccess.h).
#include "vyrworkspace/testing/workspace.h"

#include "TestAccess.h"

namespace
{
const vyrworkspace::detail::TestAccess& Access()
{
    return orvo::platform::TestAccessOf<vyrworkspace::detail::TestAccess>("vyrworkspace");
}
} // namespace

namespace vyrworkspace::testing
{
void SetDrawSupplier(workspace::OS_TopLevelWindow& ioWindow,
                     vyrui::pictor::SupplierInterface* inSupplier)
{
    Access().setDrawSupplier(ioWindow, inSupplier);
}

void RestoreDrawSupplier(workspace::OS_TopLevelWindow& ioWindow)
{
    Access().restoreDrawSupplier(ioWindow);
}

void SetMainTopLevelWindowMissing(workspace::Workspace& ioWorkspace, bool inMissing)
{
    Access().setMainTopLevelWindowMissing(ioWorkspace, inMissing);
}

std::size_t SaveWindowStateDataCount()
{
    return Access().saveWindowStateDataCount();
}

std::size_t RestoreWindowStateDataCount()
{
    return Access().restoreWindowStateDataCount();
}
} // namespace vyrworkspace::testing
