// The shared drawing surface and the application's divider colour. Part of AppUtils.h.
#pragma once

#include "OrvoFoundationExport.h"
#include "vyrcore/Types.h"

namespace vyrui::pictor
{
class Pictor;
struct ColorRGBA;
} // namespace vyrui::pictor

namespace Orvo::foundation
{
using vyrcore::UTF16String;
using vyrcore::UTF8String;
} // namespace Orvo::foundation

// ==== Shared drawing surface ====
// One process-wide drawing context bound to an off-screen surface of its own, so that code can
// measure and draw outside any window's drawing pass, and the application's divider colour.
// No lock guards them: call them from one thread at a time, normally the main thread. Callers
// that draw or look at the colour include vyrui/pictor.h.
namespace Orvo::foundation::AppUtils::SharedUIUtils
{
// The shared Pictor, made on the first call that can make it from the drawing supplier of the
// application's main top-level window (on a 1 x 1 off-screen surface). Null, with a debug
// assertion, while there is no application, workspace, main window, supplier or surface; the
// next call then tries again. The library keeps ownership: do not delete it, and do not use it
// after ReleaseSharedPictor (which the last Orvo::foundation::Terminate calls).
ORVO_API vyrui::pictor::Pictor* GetSharedPictor();
// Deletes the shared Pictor, then its surface. Harmless when nothing is held.
ORVO_API void ReleaseSharedPictor();
// The divider colour (colour 4000000) of the toolkit's current default theme, fetched afresh on
// every call, so a change of the default theme shows at once.
ORVO_API vyrui::pictor::ColorRGBA GetOrvoDividerColor();
} // namespace Orvo::foundation::AppUtils::SharedUIUtils
