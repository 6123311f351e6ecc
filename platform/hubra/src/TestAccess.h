// The test controls' way into the stand-in: the table it offers as it loads (see
// platform/common/TestAccessSupport.h), one entry for each control its testing library has.
#pragma once

#include "TestAccessSupport.h"

#include "hubra/testing/app.h"

namespace hubra::detail
{
struct TestAccess
{
    decltype(&testing::SetAppMissing) setAppMissing;
    decltype(&testing::SetWorkspaceMissing) setWorkspaceMissing;
};
} // namespace hubra::detail
