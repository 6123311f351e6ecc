// The test controls' way into the stand-in: the table it offers as it loads (see
// platform/common/TestAccessSupport.h), one entry for each control its testing library has.
#pragma once

#include "TestAccessSupport.h"

#include "Kord/testing/Kord.h"

namespace Kord::detail
{
struct TestAccess
{
    decltype(&testing::SetRunningBrisk) setRunningBrisk;
    decltype(&testing::SetApplicationType) setApplicationType;
};
} // namespace Kord::detail
