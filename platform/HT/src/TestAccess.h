// The test controls' way into the stand-in: the table it offers as it loads, one entry for each
// control of HT/testing/HT.h (see platform/common/TestAccessSupport.h).
#pragma once

#include "TestAccessSupport.h"

#include "HT/testing/HT.h"

namespace HT::detail
{
ORVO_TEST_ACCESS_TABLE("HT", ORVO_HT_TEST_CONTROLS)
} // namespace HT::detail
