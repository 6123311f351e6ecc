// The stand-in's half of its test controls (see TestAccess.h).
#include "TestAccess.h"

// The test controls' way in, should the program have them (see TestAccess.h).
namespace
{
constexpr vyrui::detail::TestAccess kTestAccess{
    .liveSurfaceCount = vyrui::detail::LiveSurfaceCount,
    .livePictorCount = vyrui::detail::LivePictorCount,
    .setDefaultThemeName = vyrui::detail::SetDefaultThemeName,
    .setThemeFolder = vyrui::detail::SetThemeFolder,
    .setLayoutFolder = vyrui::detail::SetLayoutFolder,
};
[[maybe_unused]] const bool sTestAccessOffered =
    orvo::platform::OfferTestAccess("vyrui", &kTestAccess);
} // namespace
