// The workspace: the set of windows of the application, and its main top-level window.
//
// A window draws through its drawing supplier, which it owns; the windows of this workspace
// draw into memory. Nothing here takes a lock: use the workspace from the main thread.
#pragma once

#include <memory>

#include "vyrui/pictor.h"

#pragma GCC visibility push(default) // the library's interface; the rest is hidden

namespace vyrworkspace::workspace
{
class OS_TopLevelWindow
{
public:
    OS_TopLevelWindow();
    OS_TopLevelWindow(const OS_TopLevelWindow&) = delete;
    OS_TopLevelWindow& operator=(const OS_TopLevelWindow&) = delete;
    virtual ~OS_TopLevelWindow();

    // The supplier the window draws with, owned by the window; null while the window cannot
    // draw.
    vyrui::pictor::SupplierInterface* GetDrawSupplier() const { return mDrawSupplier; }

private:
    friend struct WindowAccess;
    std::unique_ptr<vyrui::pictor::SupplierInterface> mOwnSupplier;
    vyrui::pictor::SupplierInterface* mDrawSupplier;
};

class Workspace
{
public:
    Workspace();
    Workspace(const Workspace&) = delete;
    Workspace& operator=(const Workspace&) = delete;
    virtual ~Workspace();

    // The application's main window, owned by the workspace; null while there is none.
    OS_TopLevelWindow* GetMainTopLevelWindow() const;

private:
    friend struct WindowAccess;
    std::unique_ptr<OS_TopLevelWindow> mMainWindow;
    bool mMainWindowShown = true;
};
} // namespace vyrworkspace::workspace

#pragma GCC visibility pop
