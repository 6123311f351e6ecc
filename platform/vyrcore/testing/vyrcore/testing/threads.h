// Test controls of the main-thread registration.
#pragma once

#include <cstddef>

#include "TestControls.h"

// The controls, one X(result, Name, (parameters), (arguments)) each (see TestControls.h).
#define ORVO_VYRCORE_THREADS_TEST_CONTROLS(X)                                                      \
    /* How often RegisterCurrentThreadAsMainThread has been called in this process. */             \
    X(std::size_t, MainThreadRegistrationCount, (), ())

namespace vyrcore::testing
{
ORVO_DECLARE_TEST_CONTROLS(ORVO_VYRCORE_THREADS_TEST_CONTROLS)
} // namespace vyrcore::testing
