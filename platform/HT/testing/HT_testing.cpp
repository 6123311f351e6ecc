// The test controls of the host back-end, reaching the stand-in through the table it offers as it
// loads (src/TestAccess.h).
#include "TestAccess.h"

namespace HT::testing
{
ORVO_DEFINE_TEST_CONTROLS(ORVO_HT_TEST_CONTROLS)
} // namespace HT::testing
