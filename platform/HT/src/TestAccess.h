// The stand-in's side of its test controls. The controls are built into HT_testing, a library
// of their own that tests link and that is never installed. When a program has that library
// loaded, the stand-in hands it, as it loads, this table of what the controls may change; in
// any other program (every installed one) the weak reference below stays null and the stand-in
// exports nothing for tests.
#pragma once

#include <optional>

#include "HT/HT.h"

namespace HT::detail
{
// What the test controls do, defined beside the state they change (hidden).
void Reset();
void SetProperty(PropertyKey inKey, bool inValue);
void RemoveProperty(PropertyKey inKey);
std::optional<bool> GetProperty(PropertyKey inKey);
void SetPropertyReadOnly(PropertyKey inKey, bool inReadOnly);
void QueuePropertyChange(PropertyKey inKey, bool inValue);
std::size_t SynchronizeCount();
void SetHasPropertiesInterface(bool inHas);
void SetHasPreferencesInterface(bool inHas);
vyrcore::UTF16String GetCurrentProjectPath();

struct TestAccess
{
    void (*reset)();
    void (*setProperty)(PropertyKey inKey, bool inValue);
    void (*removeProperty)(PropertyKey inKey);
    std::optional<bool> (*getProperty)(PropertyKey inKey);
    void (*setPropertyReadOnly)(PropertyKey inKey, bool inReadOnly);
    void (*queuePropertyChange)(PropertyKey inKey, bool inValue);
    std::size_t (*synchronizeCount)();
    void (*setHasPropertiesInterface)(bool inHas);
    void (*setHasPreferencesInterface)(bool inHas);
    vyrcore::UTF16String (*getCurrentProjectPath)();
};
} // namespace HT::detail

extern "C" void HT_AttachTestAccess(const HT::detail::TestAccess& inAccess) __attribute__((weak));
