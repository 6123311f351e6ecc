// The test controls of the host application's kind, reaching the stand-in through the table it
// offers as it loads (src/TestAccess.h).
#include "TestAccess.h"

namespace Kord::testing
{
ORVO_DEFINE_TEST_CONTROLS(ORVO_KORD_TEST_CONTROLS)
} // namespace Kord::testing
