// Test controls of the host application's kind.
#pragma once

#include "TestControls.h"

// The controls, one X(result, Name, (parameters), (arguments)) each (see TestControls.h).
#define ORVO_KORD_TEST_CONTROLS(X)                                                                 \
    X(void, SetRunningBrisk, (bool inBrisk), (inBrisk))                                            \
    X(void, SetApplicationType, (int inType), (inType))

namespace Kord::testing
{
ORVO_DECLARE_TEST_CONTROLS(ORVO_KORD_TEST_CONTROLS)
} // namespace Kord::testing
