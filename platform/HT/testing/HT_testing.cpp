// The test controls of the host back-end, reaching the stand-in through the table it hands over
// when it loads (src/TestAccess.h).
#include "HT/testing/HT.h"

#include "TestAccess.h"

namespace
{
const HT::detail::TestAccess& Access()
{
    return orvo::platform::TestAccessOf<HT::detail::TestAccess>("HT");
}
} // namespace

namespace HT::testing
{
void Reset()
{
    Access().reset();
}

void SetProperty(PropertyKey inKey, bool inValue)
{
    Access().setProperty(inKey, inValue);
}

void RemoveProperty(PropertyKey inKey)
{
    Access().removeProperty(inKey);
}

std::optional<bool> GetProperty(PropertyKey inKey)
{
    return Access().getProperty(inKey);
}

void SetPropertyReadOnly(PropertyKey inKey, bool inReadOnly)
{
    Access().setPropertyReadOnly(inKey, inReadOnly);
}

void QueuePropertyChange(PropertyKey inKey, bool inValue)
{
    Access().queuePropertyChange(inKey, inValue);
}

std::size_t SynchronizeCount()
{
    return Access().synchronizeCount();
}

void SetHasPropertiesInterface(bool inHas)
{
    Access().setHasPropertiesInterface(inHas);
}

void SetHasPreferencesInterface(bool inHas)
{
    Access().setHasPreferencesInterface(inHas);
}

vyrcore::UTF16String GetCurrentProjectPath()
{
    return Access().getCurrentProjectPath();
}
} // namespace HT::testing
