// The test controls of the workspace and its windows, reaching the stand-in through the table it
// offers as it loads (src/TestAccess.h).
#include "TestAccess.h"

namespace vyrworkspace::testing
{
ORVO_DEFINE_TEST_CONTROLS(ORVO_VYRWORKSPACE_TEST_CONTROLS)
} // namespace vyrworkspace::testing
