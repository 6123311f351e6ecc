// The preference defaults, all taken from kPrefKeyTable: what loading fills in, the list of
// them and of every key, and the start-up mirroring of the media-cache preference with the
// host back-end.
#include "Preferences.h"

#include "HT/HT.h"
#include "PreferencesState.h"

namespace Orvo::foundation
{
namespace
{
// The typed access of the store, or of a bare list, to one key of the table.
template <class Prefs, class T> bool HasValueOfType(const Prefs& inPrefs, std::string_view inKey)
{
    T scratch{};
    return inPrefs.GetPref(UTF8String(inKey), scratch);
}

// Writes inKey's default.
template <class Prefs> void WriteDefault(Prefs& ioPrefs, const PrefKeyInfo& inKey)
{
    const UTF8String key(inKey.name);
    std::visit(
        [&](const auto& inDefault)
        {
            using T = std::decay_t<decltype(inDefault)>;
            if constexpr (std::is_same_v<T, std::u16string_view>)
                ioPrefs.SetPref(key, UTF16String(inDefault));
            else if constexpr (std::is_same_v<T, std::uint32_t>)
                ioPrefs.SetPref(key, static_cast<unsigned int>(inDefault));
            else if constexpr (!std::is_same_v<T, std::monostate>)
                ioPrefs.SetPref(key, inDefault);
        },
        inKey.defaultValue);
}

// Whether ioPrefs holds inKey with a value of its default's type.
template <class Prefs> bool HoldsDefaultsType(const Prefs& inPrefs, const PrefKeyInfo& inKey)
{
    switch (inKey.type)
    {
    case PrefType::kBool:
        return HasValueOfType<Prefs, bool>(inPrefs, inKey.name);
    case PrefType::kUnsigned:
        return HasValueOfType<Prefs, unsigned int>(inPrefs, inKey.name);
    case PrefType::kReal:
        return HasValueOfType<Prefs, double>(inPrefs, inKey.name);
    case PrefType::kText:
        return HasValueOfType<Prefs, UTF16String>(inPrefs, inKey.name);
    case PrefType::kAny:
        break;
    }
    return true;
}

// Every key with a default, in the table's order: one that ioPrefs lacks, or holds with a value
// of another type, gets its default, and so do the values that go with it as their switch.
template <class Prefs> void FillInTableDefaults(Prefs& ioPrefs)
{
    for (const PrefKeyInfo& key : kPrefKeyTable)
    {
        if (key.defaultValue.index() == 0 || !key.switchKey.empty() || HoldsDefaultsType(ioPrefs, key))
            continue;
        WriteDefault(ioPrefs, key);
        for (const PrefKeyInfo& linked : kPrefKeyTable)
        {
            if (linked.switchKey == key.name)
                WriteDefault(ioPrefs, linked);
        }
    }
}

// The store's typed access over a bare list, so that the defaults can be filled into any list.
struct ListPrefs
{
    PropList& list;
    template <class T> bool GetPref(const UTF8String& inKey, T& outValue) const
    {
        return list.GetValue(inKey, outValue);
    }
    template <class T> bool SetPref(const UTF8String& inKey, const T& inValue)
    {
        return list.SetValue(inKey, inValue);
    }
};
} // namespace

void store::FillInDefaults(CPreferences& ioPrefs)
{
    FillInTableDefaults(ioPrefs);
}

void store::FillInDefaults(PropList& ioList)
{
    ListPrefs prefs{ioList};
    FillInTableDefaults(prefs);
}

PropList store::TableEntries(const PropList& inList)
{
    PropList entries;
    for (const PrefKeyInfo& key : kPrefKeyTable)
        if (inList.Has(key.name))
            entries.CopyEntry(key.name, inList);
    return entries;
}

PropList CPreferences::GetDefaultPrefs()
{
    PropList defaults;
    store::FillInDefaults(defaults);
    return defaults;
}

const std::vector<UTF8String>& CPreferences::GetKnownKeys()
{
    static const std::vector<UTF8String> sKeys = []
    {
        std::vector<UTF8String> keys;
        for (const PrefKeyInfo& key : kPrefKeyTable)
            keys.emplace_back(key.name);
        return keys;
    }();
    return sKeys;
}

// ---- Mirroring with the host back-end

void LoadPrefs()
{
    const HT::IHearthRef hearth = HT::GetHearth();
    const HT::IPropertiesRef properties(hearth);
    // Pending changes of other parts of the back-end must be visible to the read below.
    properties->Synchronize();

    HT::SerializeableValue<bool> value(false);
    if (!properties->GetValue(HT::kPrefsMediaCacheFilesSideBySide, value))
    {
        bool stored = false;
        CPreferences::GetInstance()->GetPref(kPrefKey_CacheSideBySideKey, stored);
        value = stored;
        properties->SetValue<bool>(HT::kPrefsMediaCacheFilesSideBySide, value, 1, false);
    }
    CPreferences::GetInstance()->SetPref<bool>(kPrefKey_CacheSideBySideKey, value);
}
} // namespace Orvo::foundation
