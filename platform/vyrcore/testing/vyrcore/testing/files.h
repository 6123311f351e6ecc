// Test controls of files and folders.
#pragma once

#include <chrono>

#include "TestControls.h"

// The controls, one X(result, Name, (parameters), (arguments)) each (see TestControls.h).
#define ORVO_VYRCORE_FILES_TEST_CONTROLS(X)                                                        \
    /* How long a wait for a file's lock lasts at most (fileio::LockWaitBound); zero or less    */ \
    /* restores the default (10 seconds).                                                       */ \
    X(void, SetLockWaitBound, (std::chrono::milliseconds inBound), (inBound))

namespace vyrcore::testing
{
ORVO_DECLARE_TEST_CONTROLS(ORVO_VYRCORE_FILES_TEST_CONTROLS)
} // namespace vyrcore::testing
