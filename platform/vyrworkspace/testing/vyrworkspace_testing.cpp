// The test controls of the workspace and its windows, reaching the stand-in through the table it
// hands over when it loads (src/TestAccess.h).
#include "vyrworkspace/testing/workspace.h"

#include "TestAccess.h"

namespace
{
vyrworkspace::detail::TestAccess sAccess;
} // namespace

extern "C" __attribute__((visibility("default"))) void
vyrworkspace_AttachTestAccess(const vyrworkspace::detail::TestAccess& inAccess)
{
    sAccess = inAccess;
}

namespace vyrworkspace::testing
{
void SetDrawSupplier(workspace::OS_TopLevelWindow& ioWindow,
                     vyrui::pictor::SupplierInterface* inSupplier)
{
    sAccess.setDrawSupplier(ioWindow, inSupplier);
}

void RestoreDrawSupplier(workspace::OS_TopLevelWindow& ioWindow)
{
    sAccess.restoreDrawSupplier(ioWindow);
}

void SetMainTopLevelWindowMissing(workspace::Workspace& ioWorkspace, bool inMissing)
{
    sAccess.setMainTopLevelWindowMissing(ioWorkspace, inMissing);
}

std::size_t SaveWindowStateDataCount()
{
    return sAccess.saveWindowStateDataCount();
}

std::size_t RestoreWindowStateDataCount()
{
    return sAccess.restoreWindowStateDataCount();
}
} // namespace vyrworkspace::testing
