// Test controls of the workspace and its windows.
#pragma once

#include <cstddef>

#include "TestControls.h"
#include "vyrworkspace/workspace.h"

// The controls, one X(result, Name, (parameters), (arguments)) each (see TestControls.h).
#define ORVO_VYRWORKSPACE_TEST_CONTROLS(X)                                                         \
    /* Makes the window draw with inSupplier (not owned; null: a window that cannot draw) until */ \
    /* RestoreDrawSupplier gives it back its own.                                               */ \
    X(void, SetDrawSupplier,                                                                       \
      (workspace::OS_TopLevelWindow & ioWindow, vyrui::pictor::SupplierInterface * inSupplier),    \
      (ioWindow, inSupplier))                                                                      \
    X(void, RestoreDrawSupplier, (workspace::OS_TopLevelWindow & ioWindow), (ioWindow))            \
                                                                                                   \
    /* While inMissing, GetMainTopLevelWindow answers null (no main window yet, or already      */ \
    /* closed).                                                                                 */ \
    X(void, SetMainTopLevelWindowMissing, (workspace::Workspace & ioWorkspace, bool inMissing),    \
      (ioWorkspace, inMissing))                                                                    \
                                                                                                   \
    /* How often OS_TopLevelWindow::SaveWindowStateData and RestoreWindowStateData have been    */ \
    /* called in this process.                                                                  */ \
    X(std::size_t, SaveWindowStateDataCount, (), ())                                               \
    X(std::size_t, RestoreWindowStateDataCount, (), ())

namespace vyrworkspace::testing
{
ORVO_DECLARE_TEST_CONTROLS(ORVO_VYRWORKSPACE_TEST_CONTROLS)
} // namespace vyrworkspace::testing
