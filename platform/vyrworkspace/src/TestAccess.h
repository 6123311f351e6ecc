// The test controls' way into the stand-in: the table it offers as it loads (see
// platform/common/TestAccessSupport.h), one entry for each control its testing library has.
#pragma once

#include "TestAccessSupport.h"

#include "vyrworkspace/testing/workspace.h"

namespace vyrworkspace::detail
{
// What the test controls do, each defined beside the state it changes (hidden).
decltype(testing::SetDrawSupplier) SetDrawSupplier;
decltype(testing::RestoreDrawSupplier) RestoreDrawSupplier;
decltype(testing::SetMainTopLevelWindowMissing) SetMainTopLevelWindowMissing;
decltype(testing::SaveWindowStateDataCount) SaveWindowStateDataCount;
decltype(testing::RestoreWindowStateDataCount) RestoreWindowStateDataCount;

struct TestAccess
{
    decltype(&testing::SetDrawSupplier) setDrawSupplier;
    decltype(&testing::RestoreDrawSupplier) restoreDrawSupplier;
    decltype(&testing::SetMainTopLevelWindowMissing) setMainTopLevelWindowMissing;
    decltype(&testing::SaveWindowStateDataCount) saveWindowStateDataCount;
    decltype(&testing::RestoreWindowStateDataCount) restoreWindowStateDataCount;
};
} // namespace vyrworkspace::detail
