// The test controls' way into the stand-in: the table it offers as it loads, one entry for each
// control of Jobhub/testing/Preset.h (see platform/common/TestAccessSupport.h).
#pragma once

#include "TestAccessSupport.h"

#include "Jobhub/testing/Preset.h"

namespace Jobhub::detail
{
ORVO_TEST_ACCESS_TABLE("Jobhub", ORVO_JOBHUB_TEST_CONTROLS)
} // namespace Jobhub::detail
