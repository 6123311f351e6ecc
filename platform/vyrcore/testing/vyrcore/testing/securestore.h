// Test controls of the secure store.
#pragma once

#include <chrono>

#include "TestControls.h"

// The controls, one X(result, Name, (parameters), (arguments)) each (see TestControls.h).
#define ORVO_VYRCORE_SECURESTORE_TEST_CONTROLS(X)                                                  \
    /* How long each call on the secure store waits for it at most; zero or less restores the   */ \
    /* default (5 seconds).                                                                     */ \
    X(void, SetSecureStoreTimeout, (std::chrono::milliseconds inTimeout), (inTimeout))

namespace vyrcore::testing
{
ORVO_DECLARE_TEST_CONTROLS(ORVO_VYRCORE_SECURESTORE_TEST_CONTROLS)
} // namespace vyrcore::testing
