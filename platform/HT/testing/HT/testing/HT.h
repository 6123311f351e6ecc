// Test controls of the host back-end: its properties, their read-only flags, and which
// interfaces it has.
#pragma once

#include <optional>

#include "HT/HT.h"

namespace HT::testing
{
// A fresh back-end: no properties, none read-only, nothing queued, no project path, both
// interfaces present.
void Reset();

void SetProperty(PropertyKey inKey, bool inValue);
void RemoveProperty(PropertyKey inKey);
// The property's value, or nothing when the back-end does not hold it.
std::optional<bool> GetProperty(PropertyKey inKey);
// A read-only flag stays with the key whether or not the property is held.
void SetPropertyReadOnly(PropertyKey inKey, bool inReadOnly);
// A change made by another part of the back-end; reads see it after the next Synchronize.
void QueuePropertyChange(PropertyKey inKey, bool inValue);
// How often Synchronize has been called.
std::size_t SynchronizeCount();

// false: GetHearth hands out a back-end whose interface query for IProperties gives null.
void SetHasPropertiesInterface(bool inHas);
// false: GetPreferences gives null.
void SetHasPreferencesInterface(bool inHas);

// The last path handed to IPreferences::SetCurrentProjectPath.
vyrcore::UTF16String GetCurrentProjectPath();
} // namespace HT::testing
