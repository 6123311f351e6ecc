// The application object of the host and its workspace.
//
// The application exists once per process, from its first GetApp to the end of the process,
// with a workspace whose main window is open. Use it from the main thread.
#pragma once

#include <memory>

#include "../vyrworkspace/workspace.h"

#pragma GCC visibility push(default) // the library's interface; the rest is hidden

namespace hubra::app
{
class AppBase
{
public:
    AppBase();
    AppBase(const AppBase&) = delete;
    AppBase& operator=(const AppBase&) = delete;
    virtual ~AppBase();

    // The application's workspace, owned by the application; null while there is none.
    vyrworkspace::workspace::Workspace* GetWorkspace() const;

private:
    friend struct AppAccess;
    std::unique_ptr<vyrworkspace::workspace::Workspace> mWorkspace;
    bool mWorkspaceShown = true;
};

class App : public AppBase
{
public:
    // The application; null before the host has made it (see the test controls).
    static App* GetApp();
};
} // namespace hubra::app

#pragma GCC visibility pop
