// The test controls of the UI toolkit, reaching the stand-in through the table it hands over when
// it loads (src/TestAccess.h).
#include "vyrui/testing/vyrui.h"

#include "TestAccess.h"

namespace
{
vyrui::detail::TestAccess sAccess;
} // namespace

extern "C" __attribute__((visibility("default"))) void
vyrui_AttachTestAccess(const vyrui::detail::TestAccess& inAccess)
{
    sAccess = inAccess;
}

namespace vyrui::testing
{
int LiveSurfaceCount()
{
    return sAccess.liveSurfaceCount();
}

int LivePictorCount()
{
    return sAccess.livePictorCount();
}

void SetDefaultThemeName(const ui::ImmutableString& inName)
{
    sAccess.setDefaultThemeName(inName);
}

void SetThemeFolder(const vyrcore::UTF16String& inFolder)
{
    sAccess.setThemeFolder(inFolder);
}

void SetLayoutFolder(const vyrcore::UTF16String& inFolder)
{
    sAccess.setLayoutFolder(inFolder);
}
} // namespace vyrui::testing
