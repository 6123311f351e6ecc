#include "HT/HT.h"

#include "TestAccess.h"

#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <utility>
#include <vector>

namespace HT
{
namespace
{
// The back-end's process-wide state. Every access takes the lock; messages are posted after
// it is released.
struct State
{
    std::mutex mutex;
    std::map<std::string, bool, std::less<>> values;
    std::set<std::string, std::less<>> readOnly;
    std::vector<std::pair<std::string, bool>> queued;
    std::size_t synchronizeCount = 0;
    bool hasProperties = true;
    bool hasPreferences = true;
    vyrcore::UTF16String projectPath;
};

State& TheState()
{
    static State* sState = new State; // outlives handles released during exit
    return *sState;
}

class Preferences final : public IPreferences
{
public:
    void SetCurrentProjectPath(const vyrcore::UTF16String& inPath) override
    {
        State& state = TheState();
        std::lock_guard lock(state.mutex);
        state.projectPath = inPath;
    }
    vyrcore::UTF16String GetCurrentProjectPath() const override
    {
        State& state = TheState();
        std::lock_guard lock(state.mutex);
        return state.projectPath;
    }
};

class BareHearth : public IHearth
{
public:
    IPreferencesRef GetPreferences() override
    {
        static const auto sPreferences = std::make_shared<Preferences>();
        State& state = TheState();
        std::lock_guard lock(state.mutex);
        if (!state.hasPreferences)
            return IPreferencesRef();
        return IPreferencesRef(sPreferences);
    }
};

class Hearth final : public BareHearth, public IProperties
{
public:
    std::size_t Synchronize() override
    {
        State& state = TheState();
        std::lock_guard lock(state.mutex);
        ++state.synchronizeCount;
        const std::size_t applied = state.queued.size();
        for (auto& [key, value] : state.queued)
            state.values[key] = value;
        state.queued.clear();
        return applied;
    }

protected:
    bool ReadProperty(PropertyKey inKey, bool& outValue) const override
    {
        State& state = TheState();
        std::lock_guard lock(state.mutex);
        const auto it = state.values.find(inKey);
        if (it == state.values.end())
            return false;
        outValue = it->second;
        return true;
    }

    void WriteProperty(PropertyKey inKey, bool inValue, int /*inPersistence*/,
                       bool inOverrideReadOnly) override
    {
        State& state = TheState();
        {
            std::lock_guard lock(state.mutex);
            if (inOverrideReadOnly || state.readOnly.find(inKey) == state.readOnly.end())
            {
                state.values.insert_or_assign(std::string(inKey), inValue);
                return;
            }
        }
        vyrcore::messaging::PostMessageToUIThread(
            std::make_shared<OverrideReadOnlyPropertyWarningMessage>(inKey));
    }
};
} // namespace

IHearthRef GetHearth()
{
    static const auto sHearth = std::make_shared<Hearth>();
    static const auto sBareHearth = std::make_shared<BareHearth>();
    State& state = TheState();
    std::lock_guard lock(state.mutex);
    if (state.hasProperties)
        return IHearthRef(std::shared_ptr<IHearth>(sHearth));
    return IHearthRef(std::shared_ptr<IHearth>(sBareHearth));
}

namespace detail
{
void Reset()
{
    State& state = TheState();
    std::lock_guard lock(state.mutex);
    state.values.clear();
    state.readOnly.clear();
    state.queued.clear();
    state.synchronizeCount = 0;
    state.hasProperties = true;
    state.hasPreferences = true;
    state.projectPath.clear();
}

void SetProperty(PropertyKey inKey, bool inValue)
{
    State& state = TheState();
    std::lock_guard lock(state.mutex);
    state.values.insert_or_assign(std::string(inKey), inValue);
}

void RemoveProperty(PropertyKey inKey)
{
    State& state = TheState();
    std::lock_guard lock(state.mutex);
    const auto it = state.values.find(inKey);
    if (it != state.values.end())
        state.values.erase(it);
}

std::optional<bool> GetProperty(PropertyKey inKey)
{
    State& state = TheState();
    std::lock_guard lock(state.mutex);
    const auto it = state.values.find(inKey);
    if (it == state.values.end())
        return std::nullopt;
    return it->second;
}

void SetPropertyReadOnly(PropertyKey inKey, bool inReadOnly)
{
    State& state = TheState();
    std::lock_guard lock(state.mutex);
    if (inReadOnly)
        state.readOnly.emplace(inKey);
    else if (const auto it = state.readOnly.find(inKey); it != state.readOnly.end())
        state.readOnly.erase(it);
}

void QueuePropertyChange(PropertyKey inKey, bool inValue)
{
    State& state = TheState();
    std::lock_guard lock(state.mutex);
    state.queued.emplace_back(std::string(inKey), inValue);
}

std::size_t SynchronizeCount()
{
    State& state = TheState();
    std::lock_guard lock(state.mutex);
    return state.synchronizeCount;
}

void SetHasPropertiesInterface(bool inHas)
{
    State& state = TheState();
    std::lock_guard lock(state.mutex);
    state.hasProperties = inHas;
}

void SetHasPreferencesInterface(bool inHas)
{
    State& state = TheState();
    std::lock_guard lock(state.mutex);
    state.hasPreferences = inHas;
}

vyrcore::UTF16String GetCurrentProjectPath()
{
    State& state = TheState();
    std::lock_guard lock(state.mutex);
    return state.projectPath;
}

// The test controls' way in, should the program have them (see TestAccess.h).
ORVO_OFFER_TEST_ACCESS(ORVO_HT_TEST_CONTROLS);
} // namespace detail
} // namespace HT
