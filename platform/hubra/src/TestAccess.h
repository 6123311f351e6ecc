// The test controls' way into the stand-in: the table it offers as it loads, one entry for each
// control of hubra/testing/app.h (see platform/common/TestAccessSupport.h).
#pragma once

#include "TestAccessSupport.h"

#include "hubra/testing/app.h"

namespace hubra::detail
{
ORVO_TEST_ACCESS_TABLE("hubra", ORVO_HUBRA_TEST_CONTROLS)
} // namespace hubra::detail
