// The test controls of the application object, reaching the stand-in through the table it offers as
// it loads (src/TestAccess.h).
#include "TestAccess.h"

namespace hubra::testing
{
ORVO_DEFINE_TEST_CONTROLS(ORVO_HUBRA_TEST_CONTROLS)
} // namespace hubra::testing
