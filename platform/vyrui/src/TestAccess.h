// The test controls' way into the stand-in: the table it offers as it loads (see
// platform/common/TestAccessSupport.h), one entry for each control its testing library has.
#pragma once

#include "TestAccessSupport.h"

#include "vyrui/testing/vyrui.h"

namespace vyrui::detail
{
// What the test controls do, each defined beside the state it changes (hidden).
decltype(testing::LiveSurfaceCount) LiveSurfaceCount;
decltype(testing::LivePictorCount) LivePictorCount;
decltype(testing::SetDefaultThemeName) SetDefaultThemeName;
decltype(testing::SetThemeFolder) SetThemeFolder;
decltype(testing::SetLayoutFolder) SetLayoutFolder;

struct TestAccess
{
    decltype(&testing::LiveSurfaceCount) liveSurfaceCount;
    decltype(&testing::LivePictorCount) livePictorCount;
    decltype(&testing::SetDefaultThemeName) setDefaultThemeName;
    decltype(&testing::SetThemeFolder) setThemeFolder;
    decltype(&testing::SetLayoutFolder) setLayoutFolder;
};
} // namespace vyrui::detail
