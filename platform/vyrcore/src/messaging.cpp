/*
 * Delivers messages to the listeners registered for a station, on the thread that broadcasts. A
 * global table maps stations to slots and each slot lists its own stations, so the two are changed
 * together under both mutexes. A broadcast copies the station's slots under the table's lock and
 * releases it; each delivery then checks the slot again and marks itself there during the call.
 * StopListening removes the registrations first and then waits for the marked deliveries of other
 * threads.
 */
#include "vyrcore/messaging.h"

#include <algorithm>
#include <condition_variable>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

#include "vyrcore/threads.h"

namespace vyrcore::messaging
{
// What the messaging keeps of one listener. It outlives the listener for as long as a
// broadcast still holds it, so a broadcast never touches a destroyed listener to learn that it
// is gone. Lock order: the stations' mutex before a slot's.
struct Listener::Slot
{
    explicit Slot(Listener* inListener) : listener(inListener) {}

    Listener* const listener;
    std::mutex mutex;
    std::condition_variable idle;
    std::vector<StationID> stations;         // where the listener is registered
    std::vector<std::thread::id> delivering; // one entry per delivery under way
};

namespace
{
using SlotRef = std::shared_ptr<Listener::Slot>;

struct Stations
{
    std::mutex mutex;
    std::map<StationID, std::vector<SlotRef>> listeners;
};

Stations& AllStations()
{
    static Stations* sStations = new Stations; // outlives listeners destroyed during exit
    return *sStations;
}

// The caller holds the stations' mutex. A station whose last slot goes is erased, so the map keeps
// no empty lists.
void Unregister(Stations& ioStations, const SlotRef& inSlot, const StationID& inStation)
{
    const auto it = ioStations.listeners.find(inStation);
    if (it == ioStations.listeners.end())
        return;
    auto& list = it->second;
    list.erase(std::remove(list.begin(), list.end(), inSlot), list.end());
    if (list.empty())
        ioStations.listeners.erase(it);
}

// Calls the listener unless it left inStation; the slot counts the delivery meanwhile.
void Deliver(const SlotRef& inSlot, const StationID& inStation, const MessageRef& inMessage)
{
    const auto self = std::this_thread::get_id();
    {
        // Check and mark share one lock: StopListening either clears the stations first and this
        // delivery is skipped, or finds the mark and waits.
        std::lock_guard lock(inSlot->mutex);
        const auto& stations = inSlot->stations;
        if (std::find(stations.begin(), stations.end(), inStation) == stations.end())
            return;
        inSlot->delivering.push_back(self);
    }
    // A destructor removes the mark even if ReceiveMessage throws; a mark left behind would block
    // StopListening on another thread forever.
    struct Done
    {
        const SlotRef& slot;
        std::thread::id self;
        ~Done()
        {
            {
                std::lock_guard lock(slot->mutex);
                auto& delivering = slot->delivering;
                // Erases one entry only: a listener that broadcasts to itself while receiving has
                // two, and its outer delivery is still running.
                delivering.erase(std::find(delivering.begin(), delivering.end(), self));
            }
            slot->idle.notify_all();
        }
    } done{inSlot, self};
    // No mutex is held here, so the listener may add, remove or broadcast from within the call.
    inSlot->listener->ReceiveMessage(inStation, inMessage);
}
} // namespace

MessageID HashMessageTypeNameToMessageID(std::string_view inTypeName)
{
    // 32-bit FNV-1a: xor, then multiply, wrapping modulo 2^32. An empty name gives 2166136261, "a"
    // gives 0xE40C292C.
    std::uint32_t hash = 2166136261u;
    for (const char c : inTypeName)
    {
        hash ^= static_cast<unsigned char>(c);
        hash *= 16777619u;
    }
    return hash;
}

Listener::Listener() : mSlot(std::make_shared<Slot>(this)) {}

Listener::~Listener()
{
    // Derived destructors have already run here, so a derived class that other threads may be
    // calling must stop listening in its own destructor.
    StopListening();
}

void Listener::StopListening()
{
    auto& stations = AllStations();
    {
        std::lock_guard stationsLock(stations.mutex);
        std::lock_guard slotLock(mSlot->mutex);
        for (const StationID& station : mSlot->stations)
            Unregister(stations, mSlot, station);
        mSlot->stations.clear();
    }
    const auto self = std::this_thread::get_id();
    std::unique_lock lock(mSlot->mutex);
    // The stations' mutex is released before this wait, since a running delivery may need it. The
    // thread's own deliveries don't count, or a listener stopping itself while receiving would
    // wait for itself.
    mSlot->idle.wait(lock,
                     [&]
                     {
                         const auto& delivering = mSlot->delivering;
                         return std::all_of(delivering.begin(), delivering.end(),
                                            [&](std::thread::id inID) { return inID == self; });
                     });
}

void AddListener(const StationID& inStation, Listener* inListener)
{
    if (inListener == nullptr)
        return;
    auto& stations = AllStations();
    const SlotRef& slot = inListener->mSlot;
    std::lock_guard stationsLock(stations.mutex);
    std::lock_guard slotLock(slot->mutex);
    if (std::find(slot->stations.begin(), slot->stations.end(), inStation) != slot->stations.end())
        return;
    slot->stations.push_back(inStation);
    stations.listeners[inStation].push_back(slot);
}

void RemoveListener(const StationID& inStation, Listener* inListener)
{
    if (inListener == nullptr)
        return;
    auto& stations = AllStations();
    const SlotRef& slot = inListener->mSlot;
    std::lock_guard stationsLock(stations.mutex);
    std::lock_guard slotLock(slot->mutex);
    auto& registered = slot->stations;
    // Unlike StopListening this does not wait: a delivery already marked on another thread may
    // still be running on return.
    registered.erase(std::remove(registered.begin(), registered.end(), inStation),
                     registered.end());
    Unregister(stations, slot, inStation);
}

void BroadcastMessage(const StationID& inStation, const MessageRef& inMessage)
{
    if (!inMessage)
        return;
    auto& stations = AllStations();
    std::vector<SlotRef> snapshot;
    {
        std::lock_guard lock(stations.mutex);
        const auto it = stations.listeners.find(inStation);
        if (it == stations.listeners.end())
            return;
        snapshot = it->second;
    }
    for (const SlotRef& slot : snapshot)
        Deliver(slot, inStation, inMessage);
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
    // The task holds its own reference to the message, and listeners are looked up when it runs,
    // not when it is posted.
    threads::GetMainThreadExecutor()->Post([inMessage]
                                           { BroadcastMessage(UIThreadStation(), inMessage); });
}
} // namespace vyrcore::messaging
