// The stand-in's side of its test controls. The controls are built into vyrworkspace_testing, a
// library of their own that tests link and that is never installed. When a program has that library
// loaded, the stand-in hands it, as it loads, this table of what the controls may change; in
// any other program (every installed one) the weak reference below stays null and the stand-in
// exports nothing for tests.
#pragma once

#include <cstddef>

#include "vyrworkspace/workspace.h"

namespace vyrworkspace::detail
{
// What the test controls do, defined beside the state they change (hidden).
void SetDrawSupplier(workspace::OS_TopLevelWindow& ioWindow,
                     vyrui::pictor::SupplierInterface* inSupplier);
void RestoreDrawSupplier(workspace::OS_TopLevelWindow& ioWindow);
void SetMainTopLevelWindowMissing(workspace::Workspace& ioWorkspace, bool inMissing);
std::size_t SaveWindowStateDataCount();
std::size_t RestoreWindowStateDataCount();

struct TestAccess
{
    void (*setDrawSupplier)(workspace::OS_TopLevelWindow& ioWindow,
                            vyrui::pictor::SupplierInterface* inSupplier);
    void (*restoreDrawSupplier)(workspace::OS_TopLevelWindow& ioWindow);
    void (*setMainTopLevelWindowMissing)(workspace::Workspace& ioWorkspace, bool inMissing);
    std::size_t (*saveWindowStateDataCount)();
    std::size_t (*restoreWindowStateDataCount)();
};
} // namespace vyrworkspace::detail

extern "C" void vyrworkspace_AttachTestAccess(const vyrworkspace::detail::TestAccess& inAccess)
    __attribute__((weak));
