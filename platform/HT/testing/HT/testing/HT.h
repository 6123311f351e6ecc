// Test controls of the host back-end: its properties, their read-only flags, and which
// interfaces it has.
#pragma once

#include <cstddef>
#include <optional>

#include "HT/HT.h"
#include "TestControls.h"

// The controls, one X(result, Name, (parameters), (arguments)) each (see TestControls.h).
#define ORVO_HT_TEST_CONTROLS(X)                                                                   \
    /* A fresh back-end: no properties, none read-only, nothing queued, no project path, both   */ \
    /* interfaces present.                                                                      */ \
    X(void, Reset, (), ())                                                                         \
                                                                                                   \
    X(void, SetProperty, (PropertyKey inKey, bool inValue), (inKey, inValue))                      \
    X(void, RemoveProperty, (PropertyKey inKey), (inKey))                                          \
    /* The property's value, or nothing when the back-end does not hold it. */                     \
    X(std::optional<bool>, GetProperty, (PropertyKey inKey), (inKey))                              \
    /* A read-only flag stays with the key whether or not the property is held. */                 \
    X(void, SetPropertyReadOnly, (PropertyKey inKey, bool inReadOnly), (inKey, inReadOnly))        \
    /* A change made by another part of the back-end; reads see it after the next Synchronize. */  \
    X(void, QueuePropertyChange, (PropertyKey inKey, bool inValue), (inKey, inValue))              \
    /* How often Synchronize has been called. */                                                   \
    X(std::size_t, SynchronizeCount, (), ())                                                       \
                                                                                                   \
    /* false: GetHearth hands out a back-end whose interface query for IProperties gives null. */  \
    X(void, SetHasPropertiesInterface, (bool inHas), (inHas))                                      \
    /* false: GetPreferences gives null. */                                                        \
    X(void, SetHasPreferencesInterface, (bool inHas), (inHas))                                     \
                                                                                                   \
    /* The last path handed to IPreferences::SetCurrentProjectPath. */                             \
    X(vyrcore::UTF16String, GetCurrentProjectPath, (), ())

namespace HT::testing
{
ORVO_DECLARE_TEST_CONTROLS(ORVO_HT_TEST_CONTROLS)
} // namespace HT::testing
