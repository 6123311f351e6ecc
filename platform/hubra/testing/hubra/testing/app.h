// Test controls of the application object.
#pragma once

#include "TestControls.h"

// The controls, one X(result, Name, (parameters), (arguments)) each (see TestControls.h).
#define ORVO_HUBRA_TEST_CONTROLS(X)                                                                \
    /* While inMissing, App::GetApp answers null (the host has not made its application yet). */   \
    X(void, SetAppMissing, (bool inMissing), (inMissing))                                          \
    /* While inMissing, the application's GetWorkspace answers null. */                            \
    X(void, SetWorkspaceMissing, (bool inMissing), (inMissing))

namespace hubra::testing
{
ORVO_DECLARE_TEST_CONTROLS(ORVO_HUBRA_TEST_CONTROLS)
} // namespace hubra::testing
