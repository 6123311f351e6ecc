// The stand-in's side of its test controls. The controls are built into vyrui_testing, a library
// of their own that tests link and that is never installed. When a program has that library
// loaded, the stand-in hands it, as it loads, this table of what the controls may change; in
// any other program (every installed one) the weak reference below stays null and the stand-in
// exports nothing for tests.
#pragma once

#include "vyrcore/Types.h"
#include "vyrui/theme.h"

namespace vyrui::detail
{
// What the test controls do, defined beside the state they change (hidden).
int LiveSurfaceCount();
int LivePictorCount();
void SetDefaultThemeName(const ui::ImmutableString& inName);
void SetThemeFolder(const vyrcore::UTF16String& inFolder);
void SetLayoutFolder(const vyrcore::UTF16String& inFolder);

struct TestAccess
{
    int (*liveSurfaceCount)();
    int (*livePictorCount)();
    void (*setDefaultThemeName)(const ui::ImmutableString& inName);
    void (*setThemeFolder)(const vyrcore::UTF16String& inFolder);
    void (*setLayoutFolder)(const vyrcore::UTF16String& inFolder);
};
} // namespace vyrui::detail

extern "C" void vyrui_AttachTestAccess(const vyrui::detail::TestAccess& inAccess)
    __attribute__((weak));
