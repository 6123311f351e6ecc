// The test controls' way into the stand-in: the table it offers as it loads, one entry for each
// control of the testing headers below (see platform/common/TestAccessSupport.h).
#pragma once

#include "TestAccessSupport.h"

#include "vyrcore/testing/config.h"
#include "vyrcore/testing/files.h"
#include "vyrcore/testing/securestore.h"
#include "vyrcore/testing/threads.h"

// Every control of the core library whose table the stand-in offers.
#define ORVO_VYRCORE_TEST_CONTROLS(X)                                                              \
    ORVO_VYRCORE_CONFIG_TEST_CONTROLS(X)                                                           \
    ORVO_VYRCORE_FILES_TEST_CONTROLS(X)                                                            \
    ORVO_VYRCORE_SECURESTORE_TEST_CONTROLS(X)                                                      \
    ORVO_VYRCORE_THREADS_TEST_CONTROLS(X)

namespace vyrcore::detail
{
ORVO_TEST_ACCESS_TABLE("vyrcore", ORVO_VYRCORE_TEST_CONTROLS)
} // namespace vyrcore::detail
