// Test controls of the UI toolkit.
#pragma once

#include "TestControls.h"
#include "vyrcore/Types.h"
#include "vyrui/theme.h"

// The controls, one X(result, Name, (parameters), (arguments)) each (see TestControls.h).
#define ORVO_VYRUI_TEST_CONTROLS(X)                                                                \
    /* How many MemorySurfaces and Pictors exist now. */                                           \
    X(int, LiveSurfaceCount, (), ())                                                               \
    X(int, LivePictorCount, (), ())                                                                \
                                                                                                   \
    /* Makes GetDefaultThemeName return inName from now on (the user choosing another theme). */   \
    X(void, SetDefaultThemeName, (const ui::ImmutableString& inName), (inName))                    \
    /* Reads theme data from inFolder instead of the toolkit's own (empty restores it) and      */ \
    /* forgets every theme read so far.                                                         */ \
    X(void, SetThemeFolder, (const vyrcore::UTF16String& inFolder), (inFolder))                    \
    /* Makes every resource manager read archived layouts from inFolder/layouts instead of its  */ \
    /* own folder (empty restores each manager's own).                                          */ \
    X(void, SetLayoutFolder, (const vyrcore::UTF16String& inFolder), (inFolder))

namespace vyrui::testing
{
ORVO_DECLARE_TEST_CONTROLS(ORVO_VYRUI_TEST_CONTROLS)
} // namespace vyrui::testing
