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

// Hands the test controls their way in, when the program has them (see TestAccess.h).
namespace
{
[[maybe_unused]] const bool sTestAccessAttached = []
{
    if (hubra_AttachTestAccess != nullptr)
        hubra_AttachTestAccess(hubra::detail::TestAccess{
            .setAppMissing = [](bool inMissing)
            { hubra::app::AppAccess::SetAppMissing(inMissing); },
            .setWorkspaceMissing = [](bool inMissing)
            { hubra::app::AppAccess::SetWorkspaceMissing(inMissing); },
        });
    return true;
}();
} // namespace
