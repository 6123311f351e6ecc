// Test controls of the UI toolkit.
#pragma once

#include "vyrcore/Types.h"
#include "vyrui/theme.h"

namespace vyrui::testing
{
// How many MemorySurfaces and Pictors exist now.
int LiveSurfaceCount();
int LivePictorCount();

// Makes GetDefaultThemeName return inName from now on (the user choosing another theme).
void SetDefaultThemeName(const ui::ImmutableString& inName);
// Reads theme data from inFolder instead of the toolkit's own (empty restores it) and forgets
// every theme read so far.
void SetThemeFolder(const vyrcore::UTF16String& inFolder);
// Makes every resource manager read archived layouts from inFolder/layouts instead of its own
// folder (empty restores each manager's own).
void SetLayoutFolder(const vyrcore::UTF16String& inFolder);
} // namespace vyrui::testing
