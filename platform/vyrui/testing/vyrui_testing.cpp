// The test controls of the UI toolkit, reaching the stand-in through the table it hands over when
// it loads (src/TestAccess.h).
#include "vyrui/testing/vyrui.h"

#include "TestAccess.h"

namespace
{
const vyrui::detail::TestAccess& Access()
{
    return orvo::platform::TestAccessOf<vyrui::detail::TestAccess>("vyrui");
}
} // namespace

namespace vyrui::testing
{
int LiveSurfaceCount()
{
    return Access().liveSurfaceCount();
}

int LivePictorCount()
{
    return Access().livePictorCount();
}

void SetDefaultThemeName(const ui::ImmutableString& inName)
{
    Access().setDefaultThemeName(inName);
}

void SetThemeFolder(const vyrcore::UTF16String& inFolder)
{
    Access().setThemeFolder(inFolder);
}

void SetLayoutFolder(const vyrcore::UTF16String& inFolder)
{
    Access().setLayoutFolder(inFolder);
}
} // namespace vyrui::testing
