// The stand-in's half of its test controls (see TestAccess.h).
#include "TestAccess.h"

// Hands the test controls their way in, when the program has them (see TestAccess.h).
namespace
{
[[maybe_unused]] const bool sTestAccessAttached = []
{
    if (vyrui_AttachTestAccess != nullptr)
        vyrui_AttachTestAccess(vyrui::detail::TestAccess{
            .liveSurfaceCount = vyrui::detail::LiveSurfaceCount,
            .livePictorCount = vyrui::detail::LivePictorCount,
            .setDefaultThemeName = vyrui::detail::SetDefaultThemeName,
            .setThemeFolder = vyrui::detail::SetThemeFolder,
            .setLayoutFolder = vyrui::detail::SetLayoutFolder,
        });
    return true;
}();
} // namespace
