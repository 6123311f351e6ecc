// The test controls' way into the stand-in: the table it offers as it loads, one entry for each
// control of Kord/testing/Kord.h (see platform/common/TestAccessSupport.h).
#pragma once

#include "TestAccessSupport.h"

#include "Kord/testing/Kord.h"

namespace Kord::detail
{
ORVO_TEST_ACCESS_TABLE("Kord", ORVO_KORD_TEST_CONTROLS)
} // namespace Kord::detail
