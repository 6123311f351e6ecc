// The test controls' way into the stand-in: the table it offers as it loads (see
// platform/common/TestAccessSupport.h), one entry for each control its testing library has.
#pragma once

#include "TestAccessSupport.h"

#include "HT/testing/HT.h"

namespace HT::detail
{
// What the test controls do, each defined beside the state it changes (hidden).
decltype(testing::Reset) Reset;
decltype(testing::SetProperty) SetProperty;
decltype(testing::RemoveProperty) RemoveProperty;
decltype(testing::GetProperty) GetProperty;
decltype(testing::SetPropertyReadOnly) SetPropertyReadOnly;
decltype(testing::QueuePropertyChange) QueuePropertyChange;
decltype(testing::SynchronizeCount) SynchronizeCount;
decltype(testing::SetHasPropertiesInterface) SetHasPropertiesInterface;
decltype(testing::SetHasPreferencesInterface) SetHasPreferencesInterface;
decltype(testing::GetCurrentProjectPath) GetCurrentProjectPath;

struct TestAccess
{
    decltype(&testing::Reset) reset;
    decltype(&testing::SetProperty) setProperty;
    decltype(&testing::RemoveProperty) removeProperty;
    decltype(&testing::GetProperty) getProperty;
    decltype(&testing::SetPropertyReadOnly) setPropertyReadOnly;
    decltype(&testing::QueuePropertyChange) queuePropertyChange;
    decltype(&testing::SynchronizeCount) synchronizeCount;
    decltype(&testing::SetHasPropertiesInterface) setHasPropertiesInterface;
    decltype(&testing::SetHasPreferencesInterface) setHasPreferencesInterface;
    decltype(&testing::GetCurrentProjectPath) getCurrentProjectPath;
};
} // namespace HT::detail
