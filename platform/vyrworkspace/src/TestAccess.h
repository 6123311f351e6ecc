// The test controls' way into the stand-in: the table it offers as it loads, one entry for each
// control of vyrworkspace/testing/workspace.h (see platform/common/TestAccessSupport.h).
#pragma once

#include "TestAccessSupport.h"

#include "vyrworkspace/testing/workspace.h"

namespace vyrworkspace::detail
{
ORVO_TEST_ACCESS_TABLE("vyrworkspace", ORVO_VYRWORKSPACE_TEST_CONTROLS)
} // namespace vyrworkspace::detail
