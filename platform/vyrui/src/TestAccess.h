// The test controls' way into the stand-in: the table it offers as it loads, one entry for each
// control of vyrui/testing/vyrui.h (see platform/common/TestAccessSupport.h).
#pragma once

#include "TestAccessSupport.h"

#include "vyrui/testing/vyrui.h"

namespace vyrui::detail
{
ORVO_TEST_ACCESS_TABLE("vyrui", ORVO_VYRUI_TEST_CONTROLS)
} // namespace vyrui::detail
