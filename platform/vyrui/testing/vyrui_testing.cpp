// The test controls of the UI toolkit, reaching the stand-in through the table it offers as it
// loads (src/TestAccess.h).
#include "TestAccess.h"

namespace vyrui::testing
{
ORVO_DEFINE_TEST_CONTROLS(ORVO_VYRUI_TEST_CONTROLS)
} // namespace vyrui::testing
