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

// The test controls' way in, should the program have them (see TestAccess.h).
namespace
{
constexpr hubra::detail::TestAccess kTestAccess{
    .setAppMissing = [](bool inMissing) { hubra::app::AppAccess::SetAppMissing(inMissing); },
    .setWorkspaceMissing = [](bool inMissing)
    { hubra::app::AppAccess::SetWorkspaceMissing(inMissing); },
};
[[maybe_unused]] const bool sTestAccessOffered =
    orvo::platform::OfferTestAccess("hubra", &kTestAccess);
} // namespace
