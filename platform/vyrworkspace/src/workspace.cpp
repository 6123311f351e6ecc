#include "vyrworkspace/workspace.h"

#include "TestAccess.h"

namespace vyrworkspace::workspace
{
OS_TopLevelWindow::OS_TopLevelWindow()
    : mOwnSupplier(std::make_unique<vyrui::pictor::MemorySupplier>()),
      mDrawSupplier(mOwnSupplier.get())
{
}

OS_TopLevelWindow::~OS_TopLevelWindow() = default;

Workspace::Workspace() : mMainWindow(std::make_unique<OS_TopLevelWindow>()) {}

Workspace::~Workspace() = default;

OS_TopLevelWindow* Workspace::GetMainTopLevelWindow() const
{
    return mMainWindowShown ? mMainWindow.get() : nullptr;
}

// What the test controls change inside windows and workspaces.
struct WindowAccess
{
    static void SetDrawSupplier(OS_TopLevelWindow& ioWindow,
                                vyrui::pictor::SupplierInterface* inSupplier)
    {
        ioWindow.mDrawSupplier = inSupplier;
    }
    static void RestoreDrawSupplier(OS_TopLevelWindow& ioWindow)
    {
        ioWindow.mDrawSupplier = ioWindow.mOwnSupplier.get();
    }
    static void SetMainTopLevelWindowMissing(Workspace& ioWorkspace, bool inMissing)
    {
        ioWorkspace.mMainWindowShown = !inMissing;
    }
};
} // namespace vyrworkspace::workspace

namespace vyrworkspace::detail
{
void SetDrawSupplier(workspace::OS_TopLevelWindow& ioWindow,
                     vyrui::pictor::SupplierInterface* inSupplier)
{
    workspace::WindowAccess::SetDrawSupplier(ioWindow, inSupplier);
}

void RestoreDrawSupplier(workspace::OS_TopLevelWindow& ioWindow)
{
    workspace::WindowAccess::RestoreDrawSupplier(ioWindow);
}

void SetMainTopLevelWindowMissing(workspace::Workspace& ioWorkspace, bool inMissing)
{
    workspace::WindowAccess::SetMainTopLevelWindowMissing(ioWorkspace, inMissing);
}
} // namespace vyrworkspace::detail

// Hands the test controls their way in, when the program has them (see TestAccess.h).
namespace
{
[[maybe_unused]] const bool sTestAccessAttached = []
{
    if (vyrworkspace_AttachTestAccess != nullptr)
        vyrworkspace_AttachTestAccess(vyrworkspace::detail::TestAccess{
            .setDrawSupplier = vyrworkspace::detail::SetDrawSupplier,
            .restoreDrawSupplier = vyrworkspace::detail::RestoreDrawSupplier,
            .setMainTopLevelWindowMissing = vyrworkspace::detail::SetMainTopLevelWindowMissing,
        });
    return true;
}();
} // namespace
