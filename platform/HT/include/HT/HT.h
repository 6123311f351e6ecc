// The host back-end: application-wide properties and preferences.
//
// GetHearth hands out a counted reference to the back-end, IHearth. Its property interface
// IProperties is reached by interface query (an IPropertiesRef made from the hearth handle);
// its preferences interface IPreferences by GetPreferences. A back-end may lack either: the
// reference is then null, and using it raises vyrcore::classref::NullInterfaceException.
//
// Properties are named values of the back-end that live for the process. A property may be
// read-only: a write that does not ask to override it changes nothing and posts
// OverrideReadOnlyPropertyWarningMessage to the user-interface thread instead, so the user can
// be told. All operations are safe to call from any thread.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "../vyrcore/Types.h"
#include "../vyrcore/classref.h"
#include "../vyrcore/messaging.h"

#pragma GCC visibility push(default) // the library's interface; the rest is hidden

namespace HT
{
using PropertyKey = std::string_view;

// Whether media-cache files are written beside their media (bool).
inline constexpr PropertyKey kPrefsMediaCacheFilesSideBySide = "Prefs.MediaCache.FilesSideBySide";
// Whether caption tracks are looked for while media are imported (bool).
inline constexpr PropertyKey kPrefsCaptioningEnableScanningOnImport =
    "Prefs.Captioning.EnableScanningOnImport";

// A value as the back-end reads and writes it. Converts from and to T.
template <class T> class SerializeableValue
{
public:
    SerializeableValue() = default;
    SerializeableValue(const T& inValue) : mValue(inValue) {}

    const T& Get() const { return mValue; }
    void Set(const T& inValue) { mValue = inValue; }
    operator const T&() const { return mValue; }

private:
    T mValue{};
};

// Posted to the user-interface thread when a write to a read-only property was refused.
class OverrideReadOnlyPropertyWarningMessage
    : public vyrcore::messaging::TypedMessage<OverrideReadOnlyPropertyWarningMessage>
{
public:
    static constexpr std::string_view kTypeName = "HT::OverrideReadOnlyPropertyWarningMessage";

    explicit OverrideReadOnlyPropertyWarningMessage(PropertyKey inKey) : mKey(inKey) {}
    // The property whose write was refused.
    const std::string& GetPropertyKey() const { return mKey; }

private:
    std::string mKey;
};

class IProperties
{
public:
    virtual ~IProperties() = default;

    // Typed read: true with ioValue set when the back-end holds the property with a value of
    // type T; otherwise false and ioValue unchanged. T is bool.
    template <class T> bool GetValue(PropertyKey inKey, SerializeableValue<T>& ioValue) const
    {
        T value = ioValue.Get();
        if (!ReadProperty(inKey, value))
            return false;
        ioValue.Set(value);
        return true;
    }

    // Writes the property. inPersistence says how long the value should last (0 this session,
    // 1 beyond it); this back-end keeps every value for the life of the process. A read-only
    // property is written only with inOverrideReadOnly; otherwise it keeps its value and the
    // warning message is posted to the user-interface thread. T is bool.
    template <class T>
    void SetValue(PropertyKey inKey, const SerializeableValue<T>& inValue, int inPersistence,
                  bool inOverrideReadOnly)
    {
        WriteProperty(inKey, inValue.Get(), inPersistence, inOverrideReadOnly);
    }

    // Makes property changes that other parts of the back-end have queued visible to the
    // reads that follow. Returns how many changes it applied.
    virtual std::size_t Synchronize() = 0;

protected:
    virtual bool ReadProperty(PropertyKey inKey, bool& outValue) const = 0;
    virtual void WriteProperty(PropertyKey inKey, bool inValue, int inPersistence,
                               bool inOverrideReadOnly) = 0;
};

class IPreferences
{
public:
    virtual ~IPreferences() = default;
    // The back-end takes the path of the project the user works on over; an empty path means
    // no project.
    virtual void SetCurrentProjectPath(const vyrcore::UTF16String& inPath) = 0;
    // The path last taken over; empty before the first.
    virtual vyrcore::UTF16String GetCurrentProjectPath() const = 0;
};

using IPropertiesRef = vyrcore::classref::InterfaceRef<IProperties>;
using IPreferencesRef = vyrcore::classref::InterfaceRef<IPreferences>;

class IHearth
{
public:
    virtual ~IHearth() = default;
    // The back-end's preferences interface; null when the back-end has none.
    virtual IPreferencesRef GetPreferences() = 0;
};

using IHearthRef = vyrcore::classref::InterfaceRef<IHearth>;

// The back-end of this process; never null.
IHearthRef GetHearth();
} // namespace HT

#pragma GCC visibility pop
