#include "vyrcore/messaging.h"

#include <algorithm>
#include <map>
#include <mutex>
#include <vector>

#include "vyrcore/threads.h"

namespace vyrcore::messaging
{
namespace
{
struct Stations
{
    std::mutex mutex;
    std::map<StationID, std::vector<Listener*>> listeners;
    // Held while a listener is called, and by every removal: once RemoveListener returns, no
    // delivery to that listener is under way on any thread. Recursive, so a listener may
    // remove itself or others while it receives.
    std::recursive_mutex delivery;
};

Stations& AllStations()
{
    static Stations* sStations = new Stations; // outlives listeners destroyed during exit
    return *sStations;
}
} // namespace

MessageID HashMessageTypeNameToMessageID(std::string_view inTypeName)
{
    std::uint32_t hash = 2166136261u;
    for (const char c : inTypeName)
    {
        hash ^= static_cast<unsigned char>(c);
        hash *= 16777619u;
    }
    return hash;
}

Listener::~Listener()
{
    auto& stations = AllStations();
    std::lock_guard delivering(stations.delivery);
    std::lock_guard lock(stations.mutex);
    for (auto& [station, list] : stations.listeners)
        list.erase(std::remove(list.begin(), list.end(), this), list.end());
}

void AddListener(const StationID& inStation, Listener* inListener)
{
    if (inListener == nullptr)
        return;
    auto& stations = AllStations();
    std::lock_guard lock(stations.mutex);
    auto& list = stations.listeners[inStation];
    if (std::find(list.begin(), list.end(), inListener) == list.end())
        list.push_back(inListener);
}

void RemoveListener(const StationID& inStation, Listener* inListener)
{
    auto& stations = AllStations();
    std::lock_guard delivering(stations.delivery);
    std::lock_guard lock(stations.mutex);
    const auto it = stations.listeners.find(inStation);
    if (it != stations.listeners.end())
        it->second.erase(std::remove(it->second.begin(), it->second.end(), inListener),
                         it->second.end());
}

void BroadcastMessage(const StationID& inStation, const MessageRef& inMessage)
{
    if (!inMessage)
        return;
    auto& stations = AllStations();
    std::vector<Listener*> snapshot;
    {
        std::lock_guard lock(stations.mutex);
        const auto it = stations.listeners.find(inStation);
        if (it == stations.listeners.end())
            return;
        snapshot = it->second;
    }
    for (Listener* listener : snapshot)
    {
        // A listener removed (or destroyed) before its turn, by an earlier one in this
        // broadcast or by another thread, is skipped; one being removed waits for this call.
        std::lock_guard delivering(stations.delivery);
        bool stillThere = false;
        {
            std::lock_guard lock(stations.mutex);
            const auto& list = stations.listeners[inStation];
            stillThere = std::find(list.begin(), list.end(), listener) != list.end();
        }
        if (stillThere)
            listener->ReceiveMessage(inStation, inMessage);
    }
}

StationID UIThreadStation()
{
    static const StationID sStation("vyrcore.ui-thread");
    return sStation;
}

void PostMessageToUIThread(const MessageRef& inMessage)
{
    if (!inMessage)
        return;
    threads::GetMainThreadExecutor()->Post([inMessage]
                                           { BroadcastMessage(UIThreadStation(), inMessage); });
}
} // namespace vyrcore::messaging
