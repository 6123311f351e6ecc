// The test controls of the host's presets, reaching the stand-in through the table it offers as it
// loads (src/TestAccess.h).
#include "TestAccess.h"

namespace Jobhub::testing
{
ORVO_DEFINE_TEST_CONTROLS(ORVO_JOBHUB_TEST_CONTROLS)
} // namespace Jobhub::testing
