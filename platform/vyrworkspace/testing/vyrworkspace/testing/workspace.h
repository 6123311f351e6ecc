// Test controls of the workspace and its windows.
#pragma once

#include <cstddef>

#include "vyrworkspace/workspace.h"

namespace vyrworkspace::testing
{
// Makes the window draw with inSupplier (not owned; null: a window that cannot draw) until
// RestoreDrawSupplier gives it back its own.
void SetDrawSupplier(workspace::OS_TopLevelWindow& ioWindow,
                     vyrui::pictor::SupplierInterface* inSupplier);
void RestoreDrawSupplier(workspace::OS_TopLevelWindow& ioWindow);

// While inMissing, GetMainTopLevelWindow answers null (no main window yet, or already closed).
void SetMainTopLevelWindowMissing(workspace::Workspace& ioWorkspace, bool inMissing);

// How often OS_TopLevelWindow::SaveWindowStateData and RestoreWindowStateData have been called
// in this process.
std::size_t SaveWindowStateDataCount();
std::size_t RestoreWindowStateDataCount();
} // namespace vyrworkspace::testing
