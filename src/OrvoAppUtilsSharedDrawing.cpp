// The shared drawing surface (one off-screen Pictor for the process) and the divider colour.
#include "AppUtilsSharedDrawing.h"

#include "hubra/app.h"
#include "vyrcore/debug.h"
#include "vyrcore/utility.h"
#include "vyrui/pictor.h"
#include "vyrui/theme.h"
#include "vyrworkspace/workspace.h"

namespace Orvo::foundation::AppUtils::SharedUIUtils
{
namespace
{
// The divider colour's identifier in the toolkit's themes.
constexpr vyrui::ui::Theme::ColorID kOrvoDividerColorID = 0x3D0900; // 4000000

// Declared in this order so that, at exit, the Pictor holder goes first: the Pictor refers to
// the surface.
vyrcore::utility::deprecated_auto_ptr<vyrui::pictor::SurfaceInterface> sSharedSurface;
vyrcore::utility::deprecated_auto_ptr<vyrui::pictor::Pictor> sSharedPictor;

// The main window's drawing supplier. Each link of the chain is checked: the shared Pictor may
// be asked for before the application has made its workspace or main window.
vyrui::pictor::SupplierInterface* FindDrawSupplier()
{
    hubra::app::App* app = hubra::app::App::GetApp();
    VYR_ASSERT(app);
    if (app == nullptr)
        return nullptr;
    vyrworkspace::workspace::Workspace* workspace = app->GetWorkspace();
    VYR_ASSERT(workspace);
    if (workspace == nullptr)
        return nullptr;
    vyrworkspace::workspace::OS_TopLevelWindow* mainWindow = workspace->GetMainTopLevelWindow();
    VYR_ASSERT(mainWindow);
    if (mainWindow == nullptr)
        return nullptr;
    vyrui::pictor::SupplierInterface* drawSupplier = mainWindow->GetDrawSupplier();
    VYR_ASSERT(drawSupplier);
    return drawSupplier;
}
} // namespace

vyrui::pictor::Pictor* GetSharedPictor()
{
    if (sSharedPictor.get() == nullptr)
    {
        if (vyrui::pictor::SupplierInterface* drawSupplier = FindDrawSupplier())
        {
            sSharedSurface.reset(drawSupplier->NewOffscreenSurface(1, 1, 1));
            VYR_ASSERT(sSharedSurface.get());
            if (sSharedSurface.get() != nullptr)
                sSharedPictor.reset(new vyrui::pictor::Pictor(drawSupplier, sSharedSurface.get()));
        }
    }
    VYR_ASSERT(sSharedPictor.get());
    return sSharedPictor.get();
}

void ReleaseSharedPictor()
{
    // The Pictor refers to the surface, so it goes first.
    sSharedPictor.reset();
    sSharedSurface.reset();
}

vyrui::pictor::ColorRGBA GetOrvoDividerColor()
{
    const vyrui::ui::ThemeRef theme =
        vyrui::ui::Theme::GetTheme(vyrui::ui::GetDefaultThemeName(), false);
    return theme->GetColor(kOrvoDividerColorID);
}
} // namespace Orvo::foundation::AppUtils::SharedUIUtils

