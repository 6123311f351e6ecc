// The test controls of the host back-end, reaching the stand-in through the table it hands over
// when it loads (src/TestAccess.h).
#include "HT/testing/HT.h"

#include "TestAccess.h"

namespace
{
HT::detail::TestAccess sAccess;
} // namespace

extern "C" __attribute__((visibility("default"))) void
HT_AttachTestAccess(const HT::detail::TestAccess& inAccess)
{
    sAccess = inAccess;
}

namespace HT::testing
{
void Reset()
{
    sAccess.reset();
}

void SetProperty(PropertyKey inKey, bool inValue)
{
    sAccess.setProperty(inKey, inValue);
}

void RemoveProperty(PropertyKey inKey)
{
    sAccess.removeProperty(inKey);
}

std::optional<bool> GetProperty(PropertyKey inKey)
{
    return sAccess.getProperty(inKey);
}

void SetPropertyReadOnly(PropertyKey inKey, bool inReadOnly)
{
    sAccess.setPropertyReadOnly(inKey, inReadOnly);
}

void QueuePropertyChange(PropertyKey inKey, bool inValue)
{
    sAccess.queuePropertyChange(inKey, inValue);
}

std::size_t SynchronizeCount()
{
    return sAccess.synchronizeCount();
}

void SetHasPropertiesInterface(bool inHas)
{
    sAccess.setHasPropertiesInterface(inHas);
}

void SetHasPreferencesInterface(bool inHas)
{
    sAccess.setHasPreferencesInterface(inHas);
}

vyrcore::UTF16String GetCurrentProjectPath()
{
    return sAccess.getCurrentProjectPath();
}
} // namespace HT::testing
