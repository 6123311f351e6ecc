#include "hubra/app.h"

#include "TestAccess.h"

#include <atomic>

namespace hubra::app
{
namespace
{
std::atomic<bool> sAppMissing{false};

App& TheApp()
{
    // Never destroyed: windows and suppliers handed out stay valid through static destructors.
    static App* sApp = new App;
    return *sApp;
}
} // namespace

AppBase::AppBase() : mWorkspace(std::make_unique<vyrworkspace::workspace::Workspace>()) {}

AppBase::~AppBase() = default;

vyrworkspace::workspace::Workspace* AppBase::GetWorkspace() const
{
    return mWorkspaceShown ? mWorkspace.get() : nullptr;
}

App* App::GetApp()
{
    return sAppMissing ? nullptr : &TheApp();
}

struct AppAccess
{
    static void SetAppMissing(bool inMissing) { sAppMissing = inMissing; }
    static void SetWorkspaceMissing(AppBase& ioApp, bool inMissing)
    {
        ioApp.mWorkspaceShown = !inMissing;
    }
    static void SetWorkspaceMissing(bool inMissing) { SetWorkspaceMissing(TheApp(), inMissing); }
};
} // namespace hubra::app

namespace hubra::detail
{
void SetAppMissing(bool inMissing)
{
    app::AppAccess::SetAppMissing(inMissing);
}

void SetWorkspaceMissing(bool inMissing)
{
    app::AppAccess::SetWorkspaceMissing(inMissing);
}

// The test controls' way in, should the program have them (see TestAccess.h).
ORVO_OFFER_TEST_ACCESS(ORVO_HUBRA_TEST_CONTROLS);
} // namespace hubra::detail
