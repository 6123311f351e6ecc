// The test controls of the core library, reaching the stand-in through the table it offers as it
// loads (src/TestAccess.h).
#include "TestAccess.h"

namespace vyrcore::testing
{
ORVO_DEFINE_TEST_CONTROLS(ORVO_VYRCORE_TEST_CONTROLS)
} // namespace vyrcore::testing
