// Messages between objects: stations, listeners, broadcast, and posting to the UI thread.
//
// A station is named by an ImmutableString. Listeners register with a station and receive the
// messages broadcast on it, synchronously, on the broadcasting thread. No lock of the
// messaging is held while a listener runs: deliveries to different listeners never wait for
// each other, and deliveries to one listener from several threads may run at the same time
// (a listener that several threads broadcast to takes its own lock). A listener may take its
// own locks, and add or remove registrations (its own or others'), while it receives.
//
// Per listener: once RemoveListener has returned, no new delivery to the listener starts on
// that station. RemoveListener does not wait for a delivery already under way, so it may be
// called with any lock held. StopListening (and the Listener destructor) leaves every station
// and then waits until no delivery to the listener is under way on another thread; a listener
// that other threads may deliver to calls StopListening first thing in its own destructor,
// because the base destructor runs after the derived part is gone.
//
// PostMessageToUIThread queues a message on the main thread's executor; it is delivered to the
// listeners of UIThreadStation() when the main thread runs its pending work.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>

#include "utility.h"

#pragma GCC visibility push(default) // the library's interface; the rest is hidden

namespace vyrcore::messaging
{
using MessageID = std::uint32_t;
using StationID = utility::ImmutableString;

// A stable 32-bit hash (FNV-1a) of a message type's name.
MessageID HashMessageTypeNameToMessageID(std::string_view inTypeName);

class Message
{
public:
    virtual ~Message() = default;
    virtual MessageID GetMessageID() const = 0;
};

// A message type that carries its type name; the ID is the name's hash, computed once per type.
template <class Derived> class TypedMessage : public Message
{
public:
    MessageID GetMessageID() const override { return ID(); }
    static MessageID ID()
    {
        static const MessageID sID = HashMessageTypeNameToMessageID(Derived::kTypeName);
        return sID;
    }
};

using MessageRef = std::shared_ptr<const Message>;

class Listener
{
public:
    Listener();
    Listener(const Listener&) = delete;
    Listener& operator=(const Listener&) = delete;
    // Leaves every station, as StopListening does.
    virtual ~Listener();
    virtual void ReceiveMessage(const StationID& inStation, const MessageRef& inMessage) = 0;

    // Leaves every station, then waits until no delivery to this listener is under way on
    // another thread (a delivery on the calling thread is not waited for). Afterwards nothing
    // is delivered to the listener unless it is added to a station again. Must not be called
    // from within deliveries to this listener on two threads at once (each would wait for the
    // other).
    void StopListening();

    struct Slot;

private:
    friend void AddListener(const StationID&, Listener*);
    friend void RemoveListener(const StationID&, Listener*);
    std::shared_ptr<Slot> mSlot;
};

void AddListener(const StationID& inStation, Listener* inListener);
void RemoveListener(const StationID& inStation, Listener* inListener);
// Delivers to the station's listeners on the calling thread, in order of registration. A
// listener removed before its turn (by an earlier listener or by another thread) is skipped.
void BroadcastMessage(const StationID& inStation, const MessageRef& inMessage);

StationID UIThreadStation();
void PostMessageToUIThread(const MessageRef& inMessage);
} // namespace vyrcore::messaging

#pragma GCC visibility pop
